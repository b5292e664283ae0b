/*
 * Draws one slice of the pie and moves it between lying at rest and being lifted. expand and
 * shrink set the state and start the scaling through scaleTo, whose completion puts a lowered
 * slice back to rest. The chart is told when a slice leaves or regains rest, because slices at
 * rest are painted together through the chart while the others paint themselves. A slice without a
 * chart works too: it draws itself and skips the notices.
 */
#include "reports/PieView.h"

#include <algorithm>
#include <cmath>

#include "reports/FullPieView.h"
#include "toolkit/CGAffineTransform.h"
#include "toolkit/CGContext.h"

namespace tollmeter {

PieView::PieView(double startAngle, double endAngle, const ui::UIColor& color)
    : ui::UIView(kFrame), m_sAngle(startAngle), m_eAngle(endAngle), m_c(color) {}

PieView::~PieView() = default;

void PieView::setC(const ui::UIColor& color) {
    m_c = color;
    setNeedsDisplay();
}

void PieView::drawWedge(ui::CGContext& context, double startAngle, double endAngle,
                        const ui::UIColor& color) {
    context.setLineWidth(1);
    context.setStrokeColor(ui::UIColor::whiteColor());
    context.setFillColor(color);
    const double middle = kRadius;
    // The arc runs along the rim, the line goes to the centre and closing the path returns to the
    // arc's start, so both straight edges get the white outline.
    context.addArc(middle, middle, kRadius, radians(startAngle), radians(endAngle), 0);
    context.addLineToPoint(middle, middle);
    context.closePath();
    context.drawPath(ui::CGPathDrawingMode::FillStroke);
}

void PieView::drawRect(QPainter& painter, const ui::CGRect&) {
    ui::CGContext context(painter);
    if (m_parentView != nullptr && m_resting) {
        // The lowest slice at rest draws every slice at rest.
        m_parentView->drawRestingSlices(context);
        return;
    }
    drawWedge(context, m_sAngle, m_eAngle, m_c);
}

void PieView::scaleTo(double scale) {
    const std::weak_ptr<ui::UIView> self = weak_from_this();
    ui::UIView::animateWithDuration(
        kLiftSeconds, [this, scale] { setTransform(ui::CGAffineTransformMakeScale(scale, scale)); },
        [self, scale](bool) {
            const auto view = std::static_pointer_cast<PieView>(self.lock());
            // A slice lifted again while it was sinking must not be marked as resting by the older
            // animation's end, so the state is checked anew here. The weak pointer covers a slice
            // that is gone by then.
            if (view && scale == 1 && !view->m_lifted && !view->m_resting &&
                view->transform().isIdentity()) {
                view->m_resting = true;
                if (view->m_parentView != nullptr) {
                    view->m_parentView->restingChanged();
                }
            }
        });
}

void PieView::expand() {
    // Set before the animation starts, so that a shrink still finishing sees the slice as lifted.
    m_lifted = true;
    if (m_resting) {
        // Cleared before the notice, so that a chart asking isResting() during the call gets the
        // new state.
        m_resting = false;
        if (m_parentView != nullptr) {
            m_parentView->restingChanged();
        }
    }
    scaleTo(kLiftedScale);
    if (m_parentView != nullptr) {
        m_parentView->updateLabel(m_caption);
    }
}

ui::CGRect PieView::accessibilityFrame() const {
    // The wedge's corners: the centre, its two ends on the rim, and every
    // quarter of the circle it passes.
    const double middle = kRadius;
    double left = middle;
    double top = middle;
    double right = middle;
    double bottom = middle;
    auto take = [&](double degrees) {
        const double x = middle + kRadius * std::cos(radians(degrees));
        const double y = middle + kRadius * std::sin(radians(degrees));
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
    };
    const double start = std::min(m_sAngle, m_eAngle);
    const double end = std::max(m_sAngle, m_eAngle);
    // Infinite angles would keep the loop below from ending; when this check fails the frame stays
    // empty at the centre.
    if (std::isfinite(start) && std::isfinite(end)) {
        take(start);
        take(end);
        // From 30 to 200 degrees the loop takes quarters 1 and 2, that is 90 and 180 degrees, so
        // the frame reaches the bottom and left of the circle. The limit of start's quarter plus 4
        // stops after one full turn.
        const double lastQuarter = std::min(std::floor(end / 90), std::floor(start / 90) + 4);
        for (double quarter = std::floor(start / 90) + 1; quarter <= lastQuarter; ++quarter) {
            take(quarter * 90);
        }
    }
    return {left, top, right - left, bottom - top};
}

bool PieView::isAccessibilitySelected() const {
    return m_parentView != nullptr && m_parentView->selectedView() == this;
}

bool PieView::accessibilityActivate() {
    if (m_parentView == nullptr) {
        return false;
    }
    m_parentView->selectSlice(this);
    return true;
}

// m_resting stays false until the animation ends, so the slice goes on drawing itself on its way
// down.
void PieView::shrink() {
    m_lifted = false;
    scaleTo(1);
    if (m_parentView != nullptr) {
        m_parentView->updateLabel(QString());
    }
}

}  // namespace tollmeter
