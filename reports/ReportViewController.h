#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <QString>

#include "engine/CallRecord.h"
#include "engine/CallType.h"
#include "platform/Clock.h"
#include "reports/PlanComparisonViewController.h"
#include "settings/MeterState.h"
#include "toolkit/UIAccessibilityRole.h"
#include "toolkit/UIViewController.h"

namespace tollmeter::ui {
class UILabel;
class UIScrollView;
}  // namespace tollmeter::ui

namespace tollmeter {

// The report: month by month, the billed call time and the number of calls,
// incoming and outgoing side by side, then a total line. Rows are fixed
// labels in a vertically scrolling view, which a screen reader reads as a
// table from the column headers down (the range above it as two items);
// the screen is built anew by each initWithData. Figures are 64-bit and stop at the largest value
// instead of wrapping. Main thread only.
class ReportViewController : public ui::UIViewController {
public:
    // Row layout, in points.
    static constexpr std::int32_t kFirstRowTop = 10;
    static constexpr std::int32_t kRowHeight = 30;
    static constexpr double kContentWidth = 320;

    // The plan comparison it opens counts with the exclusions, the plan and
    // the quota of `rv` and tells readFailed of a store it cannot read.
    ReportViewController(const MeterState& rv, PlanComparisonViewController::ReadFailed readFailed);
    ~ReportViewController() override;

    void loadView() override;
    void viewDidLoad() override;

    // Builds every row from the records (oldest first), after setFrom and
    // setTo. `messageType` is kept (always both directions).
    void initWithData(std::span<const CallRecord> records, CallType messageType,
                      std::int32_t billingPlan);
    // One row: the label at x 10 (75 wide), the first value at 85 and the
    // second, when given, at 195 (105 wide each), all 30 high, at yVal.
    void addScrollItemWithLabel(const QString& label, const QString& durationStr,
                                const std::optional<QString>& durationStr1);
    // The row of one month from the month fields.
    void addScrollItemWithMonth(const QString& month);
    // Takes the rows of the previous report off the screen (and out of the
    // accessible tree).
    void removeRows();

    std::optional<TimePoint> from() const { return m_from; }
    void setFrom(std::optional<TimePoint> from) { m_from = from; }
    std::optional<TimePoint> to() const { return m_to; }
    void setTo(std::optional<TimePoint> to) { m_to = to; }

    // The "Plans" button of the navigation bar: the plan comparison of the
    // report's range with the cycle's forecast, made once and kept.
    void showPlans();
    PlanComparisonViewController* plansController() const { return m_plansController.get(); }

    // "2m 5s (3)", "45s (1)", "2m (2)", "0m (0)".
    static QString figureText(std::int64_t seconds, std::int64_t calls);

    ui::UIScrollView* scrollView() const { return m_scrollView.get(); }
    CallType messageType() const { return m_messageType; }
    std::int32_t yVal() const { return m_yVal; }
    // The labels of the rows, in the order they were added.
    const std::vector<std::shared_ptr<ui::UILabel>>& rowLabels() const { return m_rowLabels; }

    std::int64_t durationIncoming() const { return m_durationIncoming; }
    std::int64_t durationOutgoing() const { return m_durationOutgoing; }
    std::int64_t incomingCount() const { return m_incomingCount; }
    std::int64_t outgoingCount() const { return m_outgoingCount; }
    std::int64_t totalDurationIncoming() const { return m_totalDurationIncoming; }
    std::int64_t totalDurationOutgoing() const { return m_totalDurationOutgoing; }
    std::int64_t totalIncomingCount() const { return m_totalIncomingCount; }
    std::int64_t totalOutgoingCount() const { return m_totalOutgoingCount; }

private:
    std::shared_ptr<ui::UILabel> addCell(const QString& text, double x, double width);
    // A row as addScrollItemWithLabel lays it out. A screen reader reads a
    // row of ListItem as one item (its caption, its figures as the value);
    // the rows of the months' table are cells (or column headers) each.
    void addRow(const QString& label, const QString& durationStr,
                const std::optional<QString>& durationStr1, ui::UIAccessibilityRole role);

    std::shared_ptr<ui::UIScrollView> m_scrollView;
    std::vector<std::shared_ptr<ui::UILabel>> m_rowLabels;
    // What a screen reader reads of the rows above the table (one item a
    // row, over the whole row).
    std::vector<std::shared_ptr<ui::UIView>> m_rowItems;
    CallType m_messageType = CallType::Both;
    std::int32_t m_yVal = kFirstRowTop;
    std::int64_t m_durationIncoming = 0;
    std::int64_t m_durationOutgoing = 0;
    std::int64_t m_incomingCount = 0;
    std::int64_t m_outgoingCount = 0;
    std::int64_t m_totalDurationIncoming = 0;
    std::int64_t m_totalDurationOutgoing = 0;
    std::int64_t m_totalIncomingCount = 0;
    std::int64_t m_totalOutgoingCount = 0;
    std::optional<TimePoint> m_from;
    std::optional<TimePoint> m_to;
    const MeterState& m_rv;
    PlanComparisonViewController::ReadFailed m_readFailed;
    std::shared_ptr<PlanComparisonViewController> m_plansController;
};

}  // namespace tollmeter
