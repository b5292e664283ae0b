/*
 * Collects moves, lines, arcs and rectangles in a QPainterPath and hands it to a QPainter when it
 * is drawn. Line style and colours wait in m_state and reach the painter as a brush or pen in
 * drawPath, while the clip lives in the painter itself, so saveGState and restoreGState move both
 * stacks in step. The path and its current point belong to neither stack and survive a restore.
 */
#include "toolkit/CGContext.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tollmeter::ui {

namespace {

constexpr double kTurn = 2 * std::numbers::pi;
constexpr double kDegreesPerRadian = 180 / std::numbers::pi;
// The phone's miter limit of 10 is a ratio of the miter's whole length to
// the line width; Qt measures the miter from the join point, half as far.
constexpr double kMiterLimit = 10.0 / 2;

Qt::PenCapStyle qtCap(CGLineCap cap) {
    switch (cap) {
        case CGLineCap::Round:
            return Qt::RoundCap;
        case CGLineCap::Square:
            return Qt::SquareCap;
        case CGLineCap::Butt:
            break;
    }
    return Qt::FlatCap;
}

Qt::PenJoinStyle qtJoin(CGLineJoin join) {
    switch (join) {
        case CGLineJoin::Round:
            return Qt::RoundJoin;
        case CGLineJoin::Bevel:
            return Qt::BevelJoin;
        case CGLineJoin::Miter:
            break;
    }
    return Qt::MiterJoin;
}

// The signed angle the arc turns through: positive through growing angles.
double arcSweep(double startAngle, double endAngle, int clockwise) {
    const double difference = clockwise == 0 ? endAngle - startAngle : startAngle - endAngle;
    double sweep = kTurn;
    if (difference < kTurn) {
        // fmod keeps the sign of its first operand, so a negative difference is lifted by one
        // turn. From 0 to -pi/2 with clockwise 0 the difference is -pi/2 and the sweep 3 pi/2;
        // with clockwise 1 the difference is pi/2 and the result -pi/2.
        sweep = std::fmod(difference, kTurn);
        if (sweep < 0) {
            sweep += kTurn;
        }
    }
    return clockwise == 0 ? sweep : -sweep;
}

}  // namespace

CGContext::CGContext(QPainter& painter) : m_painter(painter) {
    m_painter.save();
}

CGContext::~CGContext() {
    // Saves the caller left open are undone first, so that the last restore pairs with the
    // constructor's save and the painter gets back its own state.
    while (!m_saved.empty()) {
        restoreGState();
    }
    m_painter.restore();
}

void CGContext::saveGState() {
    m_painter.save();
    m_saved.push_back(m_state);
}

void CGContext::restoreGState() {
    // A restore without a save is ignored; passing it on would use up the constructor's save and
    // expose the caller's painter state.
    if (m_saved.empty()) {
        return;
    }
    m_painter.restore();
    m_state = m_saved.back();
    m_saved.pop_back();
}

void CGContext::setLineWidth(double width) {
    m_state.lineWidth = std::max(0.0, width);
}

void CGContext::setLineCap(CGLineCap cap) {
    m_state.cap = cap;
}

void CGContext::setLineJoin(CGLineJoin join) {
    m_state.join = join;
}

void CGContext::setStrokeColor(const UIColor& color) {
    m_state.stroke = color;
}

void CGContext::setFillColor(const UIColor& color) {
    m_state.fill = color;
}

void CGContext::beginPath() {
    m_path = QPainterPath();
    m_hasCurrentPoint = false;
    m_current = {};
    m_subpathStart = {};
}

void CGContext::moveToPoint(double x, double y) {
    m_path.moveTo(x, y);
    m_hasCurrentPoint = true;
    m_current = {x, y};
    m_subpathStart = m_current;
}

void CGContext::lineTo(double x, double y) {
    m_path.lineTo(x, y);
    m_current = {x, y};
}

void CGContext::addLineToPoint(double x, double y) {
    // On an empty path QPainterPath would start the line at (0, 0).
    if (m_hasCurrentPoint) {
        lineTo(x, y);
    }
}

void CGContext::addArc(double x, double y, double radius, double startAngle, double endAngle,
                       int clockwise) {
    const double r = std::abs(radius);
    const double sweep = arcSweep(startAngle, endAngle, clockwise);
    const double startX = x + r * std::cos(startAngle);
    const double startY = y + r * std::sin(startAngle);
    if (m_hasCurrentPoint) {
        lineTo(startX, startY);
    } else {
        moveToPoint(startX, startY);
    }
    // The start point and any joining line stay in the path even when no arc follows.
    if (sweep == 0 || r == 0) {
        return;
    }
    // Qt counts its angles in degrees the other way round (growing
    // counter-clockwise on the screen).
    m_path.arcTo(QRectF(x - r, y - r, 2 * r, 2 * r), -startAngle * kDegreesPerRadian,
                 -sweep * kDegreesPerRadian);
    // The end follows from the sweep and not from endAngle, since a longer turn is cut to one
    // circle: from 0 to 5 pi/2 around (50, 50) with radius 10 it is (60, 50).
    m_current = {x + r * std::cos(startAngle + sweep), y + r * std::sin(startAngle + sweep)};
}

void CGContext::addRect(const CGRect& rect) {
    m_path.addRect(QRectF(rect.x, rect.y, rect.width, rect.height));
    m_hasCurrentPoint = true;
    m_current = rect.origin();
    m_subpathStart = m_current;
}

void CGContext::closePath() {
    if (!m_hasCurrentPoint) {
        return;
    }
    m_path.closeSubpath();
    m_current = m_subpathStart;
}

void CGContext::fillPath() {
    drawPath(CGPathDrawingMode::Fill);
}

void CGContext::strokePath() {
    drawPath(CGPathDrawingMode::Stroke);
}

void CGContext::drawPath(CGPathDrawingMode mode) {
    const bool evenOdd =
        mode == CGPathDrawingMode::EOFill || mode == CGPathDrawingMode::EOFillStroke;
    const bool fills = mode != CGPathDrawingMode::Stroke;
    const bool strokes = mode == CGPathDrawingMode::Stroke ||
                         mode == CGPathDrawingMode::FillStroke ||
                         mode == CGPathDrawingMode::EOFillStroke;
    if (m_hasCurrentPoint) {
        m_path.setFillRule(evenOdd ? Qt::OddEvenFill : Qt::WindingFill);
        if (fills && !m_state.fill.isClear()) {
            m_painter.fillPath(m_path, m_state.fill.brush());
        }
        // Stroked after the fill, so the inner half of the line lies on top of it.
        if (strokes && !m_state.stroke.isClear()) {
            QPen pen(m_state.stroke.brush(), m_state.lineWidth, Qt::SolidLine, qtCap(m_state.cap),
                     qtJoin(m_state.join));
            pen.setMiterLimit(kMiterLimit);
            m_painter.strokePath(m_path, pen);
        }
    }
    beginPath();
}

void CGContext::clipToRect(const CGRect& rect) {
    // Intersecting means a further rectangle can only shrink the clip; restoreGState brings back
    // the larger one.
    m_painter.setClipRect(QRectF(rect.x, rect.y, rect.width, rect.height), Qt::IntersectClip);
}

}  // namespace tollmeter::ui
