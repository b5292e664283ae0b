/*
 * Draws one wedge as a closed path and animates its lift and lowering; the chart in m_parentView
 * is handed the caption to show, and a screen reader's press goes through that chart instead of
 * calling expand directly.
 */
#include "PieView.h"

#include "CGAffineTransform.h"
#include "CGContext.h"
#include "FullPieView.h"

namespace tollmeter {

PieView::PieView(double startAngle, double endAngle, const ui::UIColor& color)
    : ui::UIView(kFrame), m_sAngle(startAngle), m_eAngle(endAngle), m_c(color) {}

PieView::~PieView() = default;

void PieView::setC(const ui::UIColor& color) {
    m_c = color;
    // drawRect reads the colour, so a change shows only after a redraw.
    setNeedsDisplay();
}

void PieView::drawRect(QPainter& painter, const ui::CGRect&) {
    ui::CGContext context(painter);
    context.setLineWidth(1);
    context.setStrokeColor(ui::UIColor::whiteColor());
    context.setFillColor(m_c);
    const double middle = kRadius;
    // The arc opens the path, so the line to the middle and the closing line become the wedge's
    // straight edges; 0 to 90 degrees gives a quarter.
    context.addArc(middle, middle, kRadius, radians(m_sAngle), radians(m_eAngle), 0);
    context.addLineToPoint(middle, middle);
    context.closePath();
    context.drawPath(ui::CGPathDrawingMode::FillStroke);
}

void PieView::scaleTo(double scale) {
    ui::UIView::animateWithDuration(kLiftSeconds, [this, scale] {
        setTransform(ui::CGAffineTransformMakeScale(scale, scale));
    });
}

void PieView::expand() {
    scaleTo(kLiftedScale);
    if (m_parentView != nullptr) {
        m_parentView->updateLabel(m_caption);
    }
}

bool PieView::accessibilityActivate() {
    if (m_parentView == nullptr) {
        return false;
    }
    m_parentView->selectSlice(this);
    return true;
}

void PieView::shrink() {
    scaleTo(1);
    if (m_parentView != nullptr) {
        m_parentView->updateLabel(QString());
    }
}

}  // namespace tollmeter
