/*
 * Lays out the monthly report as rows of labels in a scroll view and opens the plan comparison for
 * the same range. initWithData drives the build: it resets the figures and m_yVal, adds the range
 * and the column headers, copies each month of the MonthlyReport result into the month fields for
 * its row, and ends with the total. All rows pass through addRow, which places its labels at
 * m_yVal and then moves m_yVal down by one row. The range must therefore be set before
 * initWithData, and rows must be added from top to bottom.
 */
#include "reports/ReportViewController.h"

#include <utility>

#include "engine/DurationText.h"
#include "engine/MonthlyReport.h"
#include "toolkit/LocalizedString.h"
#include "toolkit/MediumDateFormat.h"
#include "toolkit/NSString.h"
#include "toolkit/UIAccessibilityElement.h"
#include "toolkit/UIBarButtonItem.h"
#include "toolkit/UIColor.h"
#include "toolkit/UIFont.h"
#include "toolkit/UILabel.h"
#include "toolkit/UINavigationController.h"
#include "toolkit/UIScrollView.h"

namespace tollmeter {

namespace {

using ui::tr_;

// The columns fit together: the caption ends at 10 + 75 = 85, where the first value starts; that
// one ends at 190, 5 points before the second, which ends at 300 of the 320 points of content.
constexpr double kLabelX = 10;
constexpr double kLabelWidth = 75;
constexpr double kFirstValueX = 85;
constexpr double kSecondValueX = 195;
constexpr double kValueWidth = 105;
// Holds only until initWithData sets the height from the rows.
constexpr double kInitialContentHeight = 800;

// The format calls take their values as text, so a 64-bit figure goes in whole.
QString number(std::int64_t value) {
    return QString::number(value);
}

// An unset end of the range gives an empty text, so its row shows the caption alone.
QString dateText(const std::optional<TimePoint>& date) {
    return date ? MediumDateFormat::mediumDateText(*date) : QString();
}

}  // namespace

// `rv` is kept by reference and must outlive this screen; readFailed is held until showPlans hands
// it to the comparison.
ReportViewController::ReportViewController(const MeterState& rv,
                                           PlanComparisonViewController::ReadFailed readFailed)
    : ui::UIViewController(QStringLiteral("ReportViewController")),
      m_rv(rv),
      m_readFailed(std::move(readFailed)) {}

ReportViewController::~ReportViewController() = default;

// Creates m_scrollView, which is null until then; the methods that add rows call view() first for
// this reason.
void ReportViewController::loadView() {
    auto root = std::make_shared<ui::UIView>(ui::CGRect{0, 0, 320, 416});
    root->setAutoresizingMask(ui::UIViewAutoresizingFlexibleWidth |
                              ui::UIViewAutoresizingFlexibleHeight);
    m_scrollView = std::make_shared<ui::UIScrollView>(ui::CGRect{0, 0, 320, 416});
    m_scrollView->setAccessibilityRole(ui::UIAccessibilityRole::Table);
    root->addSubview(m_scrollView);
    setView(root);
}

void ReportViewController::viewDidLoad() {
    setTitle(tr_("Report"));
    m_scrollView->setPagingEnabled(false);
    m_scrollView->setShowsHorizontalScrollIndicator(false);
    m_scrollView->setShowsVerticalScrollIndicator(true);
    m_scrollView->setAutoresizingMask(ui::UIViewAutoresizingFlexibleHeight);
    m_scrollView->setBackgroundColor(ui::UIColor::clearColor());
    m_scrollView->setContentSize({kContentWidth, kInitialContentHeight});
    navigationItem()->setRightBarButtonItem(std::make_shared<ui::UIBarButtonItem>(
        tr_("Plans"), ui::UIBarButtonItemStyle::Bordered, [this] { showPlans(); }));
}

void ReportViewController::showPlans() {
    ui::UINavigationController* navigation = navigationController();
    if (navigation == nullptr) {
        return;
    }
    if (!m_plansController) {
        m_plansController = std::make_shared<PlanComparisonViewController>(m_rv, m_readFailed);
    }
    // The comparison is kept between openings, so it gets the current range each time, and before
    // reload counts with it.
    m_plansController->setRange(m_from, m_to);
    // Counted before it is shown: when the call store cannot be read, the
    // report stays on screen under the notice that says why.
    if (!m_plansController->reload()) {
        return;
    }
    // If the comparison is already on top, the reload has refreshed it and it must not be pushed
    // again.
    if (navigation->topViewController() != m_plansController.get()) {
        navigation->pushViewController(m_plansController, true);
    }
}

// A part that is zero is left out: 125 seconds gives 2 and 5 and takes the first form, 45 takes
// the second and 120 the last. Zero seconds also falls through to the last form, so an empty
// figure reads in minutes.
QString ReportViewController::figureText(std::int64_t seconds, std::int64_t calls) {
    const DurationText::Parts parts = DurationText::split(seconds);
    if (parts.seconds > 0 && parts.minutes > 0) {
        return ui::NSString::stringWithFormat(
            tr_("%dm %ds (%d)"), {number(parts.minutes), number(parts.seconds), number(calls)});
    }
    if (parts.seconds > 0) {
        return ui::NSString::stringWithFormat(tr_("%ds (%d)"),
                                              {number(parts.seconds), number(calls)});
    }
    return ui::NSString::stringWithFormat(tr_("%dm (%d)"), {number(parts.minutes), number(calls)});
}

// Places one label at the current m_yVal without moving it, so the cells of a row share one
// height. The label is also kept in m_rowLabels, through which removeRows finds it again.
std::shared_ptr<ui::UILabel> ReportViewController::addCell(const QString& text, double x,
                                                           double width) {
    auto label = std::make_shared<ui::UILabel>(
        ui::CGRect{x, static_cast<double>(m_yVal), width, static_cast<double>(kRowHeight)});
    label->setFont(ui::UIFont::boldSystemFontOfSize(12));
    label->setBackgroundColor(ui::UIColor::clearColor());
    label->setText(text);
    m_scrollView->addSubview(label);
    m_rowLabels.push_back(label);
    return label;
}

void ReportViewController::addScrollItemWithLabel(const QString& label, const QString& durationStr,
                                                  const std::optional<QString>& durationStr1) {
    addRow(label, durationStr, durationStr1, ui::UIAccessibilityRole::ListItem);
}

void ReportViewController::addRow(const QString& label, const QString& durationStr,
                                  const std::optional<QString>& durationStr1,
                                  ui::UIAccessibilityRole role) {
    // Called for its effect: the view must be loaded before labels can go into m_scrollView.
    view();
    const auto caption = addCell(label, kLabelX, kLabelWidth);
    QStringList figures{durationStr};
    std::vector<std::shared_ptr<ui::UILabel>> others{
        addCell(durationStr, kFirstValueX, kValueWidth)};
    // No value and an empty value differ: nullopt adds no second label, while an empty text would
    // add a blank one.
    if (durationStr1) {
        others.push_back(addCell(*durationStr1, kSecondValueX, kValueWidth));
        figures.push_back(*durationStr1);
    }
    if (role == ui::UIAccessibilityRole::ListItem) {
        // One item over the whole row, which the keyboard reaches: its
        // caption, then its figures.
        if (!label.isEmpty()) {
            // A row without a caption, such as the blank one below the range, gets no item, so the
            // keyboard does not stop on it.
            auto item = std::make_shared<ui::UIAccessibilityElement>(ui::CGRect{
                0, static_cast<double>(m_yVal), kContentWidth, static_cast<double>(kRowHeight)});
            item->setAccessibilityLabel(label);
            item->setAccessibilityValue(figures.join(QStringLiteral(", ")));
            // Index 0 puts the item behind the labels, which stay visible in front of it.
            m_scrollView->insertSubviewAtIndex(item, 0);
            m_rowItems.push_back(item);
            // The item already speaks for the whole row; labels left in the accessible tree would
            // be read a second time.
            caption->setAccessibilityElementsHidden(true);
            for (const auto& other : others) {
                other->setAccessibilityElementsHidden(true);
            }
        }
    } else {
        // In the table the caption is a cell like the figures, so it joins them to receive the
        // role. Empty cells are passed over.
        others.insert(others.begin(), caption);
        for (const auto& cell : others) {
            if (!cell->text().isEmpty()) {
                cell->setAccessibilityRole(role);
            }
        }
    }
    // Moved once per row, after the labels and the item have used the old value.
    m_yVal += kRowHeight;
}

// Takes its figures from the month fields, not from arguments, so they must be set before the
// call.
void ReportViewController::addScrollItemWithMonth(const QString& month) {
    addRow(month, figureText(m_durationIncoming, m_incomingCount),
           figureText(m_durationOutgoing, m_outgoingCount), ui::UIAccessibilityRole::Cell);
}

// Clears labels and accessibility items alike, since both are subviews of the scroll view. m_yVal
// and the figures stay as they are; initWithData resets those.
void ReportViewController::removeRows() {
    for (const auto& label : m_rowLabels) {
        label->removeFromSuperview();
    }
    m_rowLabels.clear();
    for (const auto& item : m_rowItems) {
        item->removeFromSuperview();
    }
    m_rowItems.clear();
}

void ReportViewController::initWithData(std::span<const CallRecord> records, CallType messageType,
                                        std::int32_t billingPlan) {
    view();
    m_messageType = messageType;
    // Must precede the first row. The From, To and blank rows then stand at 10, 40 and 70, and the
    // column headers at 100.
    m_yVal = kFirstRowTop;
    m_durationIncoming = m_durationOutgoing = m_incomingCount = m_outgoingCount = 0;
    m_totalDurationIncoming = m_totalDurationOutgoing = 0;
    m_totalIncomingCount = m_totalOutgoingCount = 0;

    addScrollItemWithLabel(tr_("From"), dateText(m_from), std::nullopt);
    addScrollItemWithLabel(tr_("To"), dateText(m_to), std::nullopt);
    addScrollItemWithLabel(QString(), QString(), std::nullopt);
    // The directions of the column headers are entries of their own: a
    // language may need shorter words in a column of 105 points.
    const QString pair = tr_("%@ (%@)");
    addRow(tr_("Month"),
           ui::NSString::stringWithFormat(pair, {tr_("report column", "Incoming"), tr_("count")}),
           ui::NSString::stringWithFormat(pair, {tr_("report column", "Outgoing"), tr_("count")}),
           ui::UIAccessibilityRole::ColumnHeader);

    // The month texts come from "MMM yyyy" in the phone's locale and zone;
    // a row starts where the text changes between two consecutive records.
    MonthlyReport report;
    const MonthlyReport::Result result = report.build(records, billingPlan);
    // The month fields are overwritten on each pass, so after the loop they hold the last month's
    // figures, or zeros when there was no month.
    for (const MonthlyReport::Month& month : result.months) {
        m_durationIncoming = month.figures.durationIncoming;
        m_incomingCount = month.figures.incomingCount;
        m_durationOutgoing = month.figures.durationOutgoing;
        m_outgoingCount = month.figures.outgoingCount;
        addScrollItemWithMonth(QString::fromStdString(month.text));
    }
    // Taken from the result instead of being added up here, so the total is the one MonthlyReport
    // counted.
    m_totalDurationIncoming = result.total.durationIncoming;
    m_totalIncomingCount = result.total.incomingCount;
    m_totalDurationOutgoing = result.total.durationOutgoing;
    m_totalOutgoingCount = result.total.outgoingCount;
    // Without records the report ends at the column headers, and the totals stay in their fields
    // without a row.
    if (!records.empty()) {
        addRow(tr_("Total"), figureText(m_totalDurationIncoming, m_totalIncomingCount),
               figureText(m_totalDurationOutgoing, m_totalOutgoingCount),
               ui::UIAccessibilityRole::Cell);
    }
    // m_yVal is now the bottom of the last row. With two months, the rows stand at 130 and 160 and
    // the total at 190, so the content is 220 points high.
    m_scrollView->setContentSize({kContentWidth, static_cast<double>(m_yVal)});
}

}  // namespace tollmeter
