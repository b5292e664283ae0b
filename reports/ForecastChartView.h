#pragma once

#include <optional>
#include <vector>

#include "toolkit/UIView.h"

namespace tollmeter {

// The small chart of the forecast: the billed minutes of the billing cycle
// added up day by day (a blue bar per day gone by, today's included), the
// projection from today's total to the cycle's last day (a grey line) and
// the quota (a red line across), on a white ground with a grey frame. The
// minutes axis runs from 0 at the bottom to a tenth above the largest of
// the three. Main thread only.
class ForecastChartView : public ui::UIView {
public:
    explicit ForecastChartView(const ui::CGRect& frame);
    ~ForecastChartView() override;

    // Minutes added up to the end of each day so far, the cycle's length in
    // days, the projection at its end, the quota (none without one).
    void setFigures(std::vector<double> cumulativeMinutes, int daysInCycle, double projectedMinutes,
                    std::optional<double> quotaMinutes);

    const std::vector<double>& cumulativeMinutes() const { return m_cumulative; }
    int daysInCycle() const { return m_days; }
    double projectedMinutes() const { return m_projected; }
    const std::optional<double>& quotaMinutes() const { return m_quota; }
    // The top of the minutes axis.
    double scaleMinutes() const;

    // Where the chart draws: the bounds inside the frame's line, the height
    // of a number of minutes above the bottom, the left edge of a day's bar.
    ui::CGRect plotArea() const;
    double yOf(double minutes) const;
    double xOfDay(double day) const;

    void drawRect(QPainter& painter, const ui::CGRect& rect) override;

protected:
    // A chart named "Forecast" whose description states its figures: "used
    // 293 min by day 3 of 31, projected 3751 min, quota none" (whole minutes
    // used and of the quota, the projection rounded, as the screen's lines).
    ui::UIAccessibilityRole ownAccessibilityRole() const override;
    QString ownAccessibilityLabel() const override;
    QString ownAccessibilityHint() const override;

private:
    std::vector<double> m_cumulative;
    int m_days = 1;
    double m_projected = 0;
    std::optional<double> m_quota;
};

}  // namespace tollmeter
