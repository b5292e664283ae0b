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

void PieView::drawRect(QPainter& painter, const ui::CGRect&) {
    ui::CGContext context(painter);
    context.setLineWidth(1);
    context.setStrokeColor(ui::UIColor::whiteColor());
    context.setFillColor(m_c);
    const double middle = kRadius;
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
    if (std::isfinite(start) && std::isfinite(end)) {
        take(start);
        take(end);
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

void PieView::shrink() {
    scaleTo(1);
    if (m_parentView != nullptr) {
        m_parentView->updateLabel(QString());
    }
}

}  // namespace tollmeter
