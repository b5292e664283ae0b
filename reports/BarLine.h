#pragma once

#include "toolkit/UIView.h"

namespace tollmeter {

// One bar of the bar chart: a 15-point blue line along the top edge of the
// view, of which the view shows the lower half, a solid band 7.5 points
// high and as long as the view. Main thread only.
class BarLine : public ui::UIView {
public:
    static constexpr double kLineWidth = 15;

    explicit BarLine(const ui::CGRect& frame);
    ~BarLine() override;

    void drawRect(QPainter& painter, const ui::CGRect& rect) override;
};

}  // namespace tollmeter
