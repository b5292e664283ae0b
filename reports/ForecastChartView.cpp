/*
 * Draws a cycle's running minutes as bars, with a projection line and an optional quota line, and
 * puts the same figures into words for a screen reader. New figures are stored together, then a
 * redraw and a text notice are requested. Drawing turns days and minutes into points through the
 * plot area and a scale worked out afresh from the stored figures, so nothing derived from them
 * can go stale.
 */
#include "reports/ForecastChartView.h"

#include <algorithm>
#include <cmath>

#include "toolkit/CGContext.h"
#include "toolkit/LocalizedString.h"
#include "toolkit/NSString.h"
#include "toolkit/UIAccessibility.h"
#include "toolkit/UIColor.h"

namespace tollmeter {

namespace {

constexpr double kInset = 3;
constexpr double kHeadroom = 1.1;

}  // namespace

ForecastChartView::ForecastChartView(const ui::CGRect& frame) : ui::UIView(frame) {
    setBackgroundColor(ui::UIColor::clearColor());
}

ForecastChartView::~ForecastChartView() = default;

void ForecastChartView::setFigures(std::vector<double> cumulativeMinutes, int daysInCycle,
                                   double projectedMinutes, std::optional<double> quotaMinutes) {
    m_cumulative = std::move(cumulativeMinutes);
    // At least one day, because the bar width and xOfDay divide by this number.
    m_days = std::max(1, daysInCycle);
    m_projected = projectedMinutes;
    m_quota = quotaMinutes;
    setNeedsDisplay();
    ui::UIAccessibility::postTextChanged(this);
}

ui::UIAccessibilityRole ForecastChartView::ownAccessibilityRole() const {
    return ui::UIAccessibilityRole::Chart;
}

QString ForecastChartView::ownAccessibilityLabel() const {
    return ui::tr_("Forecast");
}

QString ForecastChartView::ownAccessibilityHint() const {
    const auto whole = [](double minutes) {
        // Used minutes and quota are cut to whole minutes while the projection is rounded: 293.7
        // used reads 293, but 293.7 projected reads 294.
        return QString::number(static_cast<long long>(std::floor(minutes)));
    };
    const QString used = whole(m_cumulative.empty() ? 0 : m_cumulative.back());
    const QString day = QString::number(m_cumulative.size());
    const QString days = QString::number(m_days);
    const QString projected = QString::number(static_cast<long long>(std::llround(m_projected)));
    if (!m_quota) {
        return ui::NSString::stringWithFormat(
            ui::tr_("used %@ min by day %@ of %@, projected %@ min, quota none"),
            {used, day, days, projected});
    }
    return ui::NSString::stringWithFormat(
        ui::tr_("used %@ min by day %@ of %@, projected %@ min, quota %@ min"),
        {used, day, days, projected, whole(*m_quota)});
}

// The largest figure decides: a projection of 300, a quota of 200 and 100 minutes used give 330.
// With nothing above 0 the result is 1, which keeps the division in yOf valid.
double ForecastChartView::scaleMinutes() const {
    double top = std::max(m_projected, m_quota.value_or(0));
    for (const double minutes : m_cumulative) {
        top = std::max(top, minutes);
    }
    return top > 0 ? top * kHeadroom : 1;
}

ui::CGRect ForecastChartView::plotArea() const {
    const ui::CGRect b = bounds();
    return {b.x + kInset, b.y + kInset, std::max(0.0, b.width - 2 * kInset),
            std::max(0.0, b.height - 2 * kInset)};
}

double ForecastChartView::yOf(double minutes) const {
    const ui::CGRect area = plotArea();
    // Screen y grows downward, so the height is taken off the bottom edge. On a scale of 330, 165
    // minutes lie halfway up; a figure below 0 stays on the bottom edge.
    return area.y + area.height - std::clamp(minutes / scaleMinutes(), 0.0, 1.0) * area.height;
}

double ForecastChartView::xOfDay(double day) const {
    const ui::CGRect area = plotArea();
    // Days count from 0 here: day 0 is the left edge of the plot, and m_days its right edge.
    return area.x + day * area.width / m_days;
}

void ForecastChartView::drawRect(QPainter& painter, const ui::CGRect&) {
    ui::CGContext context(painter);
    const ui::CGRect area = plotArea();
    const ui::CGRect frame = bounds();
    context.setFillColor(ui::UIColor::whiteColor());
    context.addRect(frame);
    context.fillPath();
    context.setStrokeColor(ui::UIColor::lightGrayColor());
    context.setLineWidth(1);
    // Half a point inward keeps the one-point line, which straddles its path, wholly within the
    // bounds.
    context.addRect({frame.x + 0.5, frame.y + 0.5, frame.width - 1, frame.height - 1});
    context.strokePath();

    // A bar per day so far, a point apart.
    const double barWidth = std::max(1.0, area.width / m_days - 1);
    context.setFillColor(ui::UIColor::tableValueColor());
    for (std::size_t day = 0; day < m_cumulative.size(); ++day) {
        const double top = yOf(m_cumulative[day]);
        const double bottom = area.y + area.height;
        if (bottom - top > 0) {
            context.addRect({xOfDay(static_cast<double>(day)), top, barWidth, bottom - top});
        }
    }
    context.fillPath();

    // The projection, from the end of today to the end of the cycle.
    if (!m_cumulative.empty()) {
        // As a position on the axis, the number of bars is the right edge of today's slot: with
        // three bars the line starts at xOfDay(3).
        const auto today = static_cast<double>(m_cumulative.size());
        context.setStrokeColor(ui::UIColor::grayColor());
        context.setLineWidth(2);
        context.moveToPoint(xOfDay(today), yOf(m_cumulative.back()));
        context.addLineToPoint(xOfDay(m_days), yOf(m_projected));
        context.strokePath();
    }

    // Tests whether a quota is set, not its size: a quota of 0 still draws its line, along the
    // bottom.
    if (m_quota) {
        context.setStrokeColor(ui::UIColor::redColor());
        context.setLineWidth(1.5);
        context.moveToPoint(area.x, yOf(*m_quota));
        context.addLineToPoint(area.x + area.width, yOf(*m_quota));
        context.strokePath();
    }
}

}  // namespace tollmeter
