#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QString>

#include "engine/CycleForecast.h"
#include "engine/PlanComparison.h"
#include "platform/Clock.h"
#include "platform/SqliteFailure.h"
#include "settings/MeterState.h"
#include "toolkit/UITableViewController.h"

namespace tollmeter::ui {
class UILabel;
class UIView;
}  // namespace tollmeter::ui

namespace tollmeter {

class ForecastChartView;

// "Plans", opened from the report: what each of the 13 billing plans would
// have billed for the report's range (every contact, both directions, with
// the owner's exclusions), the owner's plan and the cheapest marked; above
// the table the forecast of the billing cycle (projected minutes, the quota
// line, minutes per remaining day) with its chart. Figures are counted
// anew at each appearance from the shared state's fields. Main thread only.
class PlanComparisonViewController : public ui::UITableViewController {
public:
    static constexpr double kHeaderHeight = 204;
    static constexpr double kRowHeight = 50;

    // What the screen does with a call store it cannot read: the main
    // screen's notice.
    using ReadFailed = std::function<void(const SqliteFailure&)>;

    PlanComparisonViewController(const MeterState& rv, ReadFailed readFailed);
    ~PlanComparisonViewController() override;

    // The report's range, set by the report before each opening.
    void setRange(std::optional<TimePoint> from, std::optional<TimePoint> to);
    // Counts the plans and the forecast and shows them. False when the call
    // store cannot be read: the screen keeps what it showed and readFailed
    // is told why.
    bool reload();

    const PlanComparison::Result& comparison() const { return m_comparison; }
    const CycleForecast::Result& forecast() const { return m_forecast; }
    ForecastChartView* chartView() const { return m_chart.get(); }
    ui::UILabel* cycleLabel() const { return m_cycleLabel.get(); }
    ui::UILabel* projectedLabel() const { return m_projectedLabel.get(); }
    ui::UILabel* quotaLabel() const { return m_quotaLabel.get(); }
    ui::UILabel* perDayLabel() const { return m_perDayLabel.get(); }
    ui::UILabel* runOutLabel() const { return m_runOutLabel.get(); }

    // "12m 5s · your plan · cheapest": a plan's total with its marks.
    QString planDetail(std::int32_t plan) const;

    void viewDidLoad() override;

    int numberOfSectionsInTableView(ui::UITableView* tableView) override;
    int numberOfRowsInSection(ui::UITableView* tableView, int section) override;
    std::shared_ptr<ui::UITableViewCell> cellForRowAtIndexPath(
        ui::UITableView* tableView, const ui::NSIndexPath& indexPath) override;
    double heightForRowAtIndexPath(ui::UITableView* tableView,
                                   const ui::NSIndexPath& indexPath) override;
    QString titleForHeaderInSection(ui::UITableView* tableView, int section) override;
    QString titleForFooterInSection(ui::UITableView* tableView, int section) override;
    std::optional<ui::NSIndexPath> willSelectRowAtIndexPath(
        ui::UITableView* tableView, const ui::NSIndexPath& indexPath) override;

private:
    template <typename Status>
    static bool isReadFailure(Status status);
    void buildHeader();
    void showForecast();

    const MeterState& m_rv;
    ReadFailed m_readFailed;
    std::optional<TimePoint> m_from;
    std::optional<TimePoint> m_to;
    PlanComparison::Result m_comparison;
    CycleForecast::Result m_forecast;
    std::shared_ptr<ui::UIView> m_header;
    std::shared_ptr<ui::UILabel> m_cycleLabel;
    std::shared_ptr<ui::UILabel> m_projectedLabel;
    std::shared_ptr<ui::UILabel> m_quotaLabel;
    std::shared_ptr<ui::UILabel> m_perDayLabel;
    std::shared_ptr<ui::UILabel> m_runOutLabel;
    std::shared_ptr<ForecastChartView> m_chart;
    std::shared_ptr<ui::UILabel> m_startLabel;
    std::shared_ptr<ui::UILabel> m_endLabel;
};

}  // namespace tollmeter
