/*
 * Draws one bar of the chart as a single blue stroke across its view.
 */
#include "reports/BarLine.h"

#include "toolkit/CGContext.h"
#include "toolkit/UIColor.h"

namespace tollmeter {

BarLine::BarLine(const ui::CGRect& frame) : ui::UIView(frame) {}

BarLine::~BarLine() = default;

void BarLine::drawRect(QPainter& painter, const ui::CGRect&) {
    ui::CGContext context(painter);
    context.setLineWidth(kLineWidth);
    context.setStrokeColor(ui::UIColor::blueColor());
    context.moveToPoint(0, 0);
    // Longer than the longest bar (210), so the view's own width sets the visible length.
    context.addLineToPoint(320, 0);
    context.strokePath();
}

}  // namespace tollmeter
