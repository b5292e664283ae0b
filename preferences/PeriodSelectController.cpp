/*
 * Edits the two ends of one period through a two-row table and three wheels that work as a pair.
 * The table's selected row is the only record of which end is being edited: a tap loads that end
 * into the wheels, and a wheel change is written back to that end, after which the table is
 * redrawn and the row selected again. The chosen times stay in m_from and m_to until Save builds a
 * Period from them and hands it to its target. Whoever opens the screen therefore sets the ends,
 * the edit index and one target before it appears.
 */
#include "preferences/PeriodSelectController.h"

#include <algorithm>
#include <string>

#include "engine/Period.h"
#include "preferences/CircularPickerView.h"
#include "preferences/ExcludedPersonSelectViewController.h"
#include "settings/MeterState.h"
#include "toolkit/LocalizedString.h"
#include "toolkit/UIBarButtonItem.h"
#include "toolkit/UIColor.h"
#include "toolkit/UIFont.h"
#include "toolkit/UILabel.h"
#include "toolkit/UINavigationController.h"
#include "toolkit/UITableView.h"
#include "toolkit/UITableViewCell.h"

namespace tollmeter {

namespace {

using ui::tr_;

// Indexed by component, so the order must match kDayWheel, kHourWheel and kMinuteWheel.
constexpr int kWheelRows[] = {7, 24, 60};
const char* const kDayNames[] = {"Mon", "Tue", "Wed", "Thur", "Fri", "Sat", "Sun"};

// Highlighted text turns white because the selected row stays highlighted for as long as its end
// is being edited.
std::shared_ptr<ui::UILabel> rowLabel(const ui::CGRect& frame, const QString& text, bool bold) {
    auto label = std::make_shared<ui::UILabel>(frame);
    label->setFont(bold ? ui::UIFont::boldSystemFontOfSize(14) : ui::UIFont::systemFontOfSize(14));
    label->setBackgroundColor(ui::UIColor::clearColor());
    label->setHighlightedTextColor(ui::UIColor::whiteColor());
    label->setText(text);
    return label;
}

}  // namespace

PeriodSelectController::PeriodSelectController()
    : ui::UIViewController(QStringLiteral("PeriodSelectController")) {}

// The table and the wheels hold plain pointers to this controller and are shared with the view
// tree, which may outlive it. Clearing the pointers keeps a late callback from reaching a
// destroyed object.
PeriodSelectController::~PeriodSelectController() {
    if (m_tableView) {
        m_tableView->setDataSource(nullptr);
        m_tableView->setDelegate(nullptr);
    }
    if (m_datePicker) {
        m_datePicker->setDataSource(nullptr);
        m_datePicker->setDelegate(nullptr);
    }
}

// Minutes are padded to two digits and hours are not: row 5 reads "05" on the minute wheel and "5"
// on the hour wheel. A day row outside 0 to 6 gives an empty title instead of reading past
// kDayNames.
QString PeriodSelectController::rowTitle(int row, int component) {
    switch (component) {
        case kDayWheel:
            return row >= 0 && row < 7 ? tr_(kDayNames[row]) : QString();
        case kHourWheel:
            return QString::number(row);
        default:
            return row > 9 ? QString::number(row) : QStringLiteral("0%1").arg(row);
    }
}

// The frames fill the 416-point root exactly: 200 for the table and 216 for the wheels. The root's
// width of 320 is also the starting value of m_rowsWidth, so a first layout at that width does not
// reload the rows.
void PeriodSelectController::loadView() {
    auto root = std::make_shared<ui::UIView>(ui::CGRect{0, 0, 320, 416});
    root->setBackgroundColor(ui::UIColor::groupTableViewBackgroundColor());
    m_tableView = std::make_shared<ui::UITableView>(ui::CGRect{0, 0, 320, 200},
                                                    ui::UITableViewStyle::Grouped);
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    m_tableView->setScrollEnabled(false);
    // The two rows across the width; the wheels across it at the foot.
    m_tableView->setAutoresizingMask(ui::UIViewAutoresizingFlexibleWidth |
                                     ui::UIViewAutoresizingFlexibleHeight);
    root->addSubview(m_tableView);
    m_datePicker = std::make_shared<CircularPickerView>(ui::CGRect{0, 200, 320, 216});
    m_datePicker->setDataSource(this);
    m_datePicker->setAutoresizingMask(ui::UIViewAutoresizingFlexibleWidth |
                                      ui::UIViewAutoresizingFlexibleTopMargin);
    m_datePicker->setDelegate(this);
    root->addSubview(m_datePicker);
    setView(root);
}

void PeriodSelectController::viewDidLoad() {
    ui::UIViewController::viewDidLoad();
    setTitle(tr_("Call Period"));
    // Both buttons capture this without owning it; Cancel and Save take their own reference before
    // they close the screen.
    navigationItem()->setLeftBarButtonItem(std::make_shared<ui::UIBarButtonItem>(
        ui::UIBarButtonSystemItem::Cancel, [this] { Cancel(); }));
    navigationItem()->setRightBarButtonItem(
        std::make_shared<ui::UIBarButtonItem>(ui::UIBarButtonSystemItem::Done, [this] { Save(); }));
}

// Each appearance starts on the "From" end, wheels and selected row together, whichever end was
// edited last. The two must agree, since didSelectRow writes the wheels into the selected row's
// end.
void PeriodSelectController::viewWillAppear(bool animated) {
    ui::UIViewController::viewWillAppear(animated);
    setWheels(m_from, false);
    selectTableRow(kFromRow);
}

// An end that is not set yet shows a default DayTime on the wheels, while its table row stays
// blank. Showing it does not set the end here.
void PeriodSelectController::setWheels(const std::optional<DayTime>& time, bool animated) {
    const DayTime shown = time.value_or(DayTime());
    m_datePicker->selectRow(shown.day(), kDayWheel, animated);
    m_datePicker->selectRow(shown.hour(), kHourWheel, animated);
    m_datePicker->selectRow(shown.min(), kMinuteWheel, animated);
}

void PeriodSelectController::viewDidLayoutSubviews() {
    // The rows are laid out for the table's width: a window of another width
    // lays them out again, the chosen row still chosen.
    const double width = m_tableView->bounds().width;
    if (width != m_rowsWidth) {
        m_rowsWidth = width;
        const std::optional<ui::NSIndexPath> selected = m_tableView->indexPathForSelectedRow();
        selectTableRow(selected ? selected->row : kFromRow);
    }
}

// The row is selected after the reload, so the selection does not depend on surviving it. Callers
// that want to keep the current row read it before they call.
void PeriodSelectController::selectTableRow(int row) {
    m_tableView->reloadData();
    m_tableView->selectRowAtIndexPath(ui::NSIndexPath{0, row}, false,
                                      ui::UITableViewScrollPosition::Middle);
}

// An end never chosen is stored as a default DayTime. An edit index below 0 means a new entry; an
// index past the end of the list changes nothing in that list, yet the screen still closes.
void PeriodSelectController::Save() {
    // The pop may drop the last other reference to this controller; keep holds it until the method
    // returns.
    const auto keep = shared_from_this();
    const Period period(m_from.value_or(DayTime()), m_to.value_or(DayTime()));
    // The main list takes precedence: with m_rv set, m_epsv is not looked at.
    if (m_rv != nullptr) {
        std::vector<Period>& periods = m_rv->periodArray;
        if (m_editIndex < 0) {
            periods.push_back(period);
        } else if (static_cast<std::size_t>(m_editIndex) < periods.size()) {
            periods[static_cast<std::size_t>(m_editIndex)] = period;
        }
    } else if (m_epsv != nullptr) {
        // The number editor gets the period in any case. For an existing entry the list is written
        // here as well, so that change does not wait for the number editor's own saving; for a new
        // entry there is nothing in the list to update yet.
        m_epsv->setPeriod(period);
        MeterState* rv = m_epsv->rv();
        if (m_editIndex >= 0 && rv != nullptr &&
            static_cast<std::size_t>(m_editIndex) < rv->excludedPersonArray.size()) {
            rv->excludedPersonArray[static_cast<std::size_t>(m_editIndex)].setPeriod(period);
        }
    }
    if (ui::UINavigationController* navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
}

void PeriodSelectController::Cancel() {
    const auto keep = shared_from_this();
    if (ui::UINavigationController* navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
}

// --- Table -------------------------------------------------------------------------------

int PeriodSelectController::numberOfSectionsInTableView(ui::UITableView*) {
    return 1;
}

int PeriodSelectController::numberOfRowsInSection(ui::UITableView*, int) {
    return 2;
}

QString PeriodSelectController::titleForHeaderInSection(ui::UITableView*, int) {
    return tr_("Period");
}

std::shared_ptr<ui::UITableViewCell> PeriodSelectController::cellForRowAtIndexPath(
    ui::UITableView* tableView, const ui::NSIndexPath& indexPath) {
    static const QString kIdentifier = QStringLiteral("Cell");
    auto cell = tableView->dequeueReusableCellWithIdentifier(kIdentifier);
    if (!cell) {
        cell =
            std::make_shared<ui::UITableViewCell>(ui::UITableViewCellStyle::Default, kIdentifier);
    }
    // A reused cell still carries the labels of its last use; without this the new ones would be
    // drawn over them.
    for (const auto& view : cell->contentView()->subviews()) {
        view->removeFromSuperview();
    }
    cell->setBackgroundColor(ui::UIColor::whiteColor());
    const bool fromRow = indexPath.row == kFromRow;
    const std::optional<DayTime>& time = fromRow ? m_from : m_to;
    auto name = rowLabel({20, 10, 120, 20}, fromRow ? tr_("From") : tr_("To"), true);
    // The time ends at the same place from the row's right edge at any
    // width.
    const double extra = std::max(0.0, m_tableView->bounds().width - 320);
    // At width 320 the label ends at 120 + 150 = 270; at width 400 extra is 80 and it ends at 350.
    // Both leave 50 points to the table's right edge. Below 320 the label keeps its 150 points.
    auto value = rowLabel({120, 10, 150 + extra, 20},
                          time ? QString::fromStdString(time->description()) : QString(), false);
    value->setTextAlignment(ui::UITextAlignment::Right);
    value->setTextColor(ui::UIColor::tableValueColor());
    cell->contentView()->addSubview(name);
    cell->contentView()->addSubview(value);
    return cell;
}

void PeriodSelectController::didSelectRowAtIndexPath(ui::UITableView*,
                                                     const ui::NSIndexPath& indexPath) {
    // The tapped row stays selected: it says which end the wheels edit.
    setWheels(indexPath.row == kToRow ? m_to : m_from, true);
}

// --- Wheels ------------------------------------------------------------------------------

int PeriodSelectController::numberOfComponentsInPickerView(ui::UIPickerView*) {
    return 3;
}

int PeriodSelectController::numberOfRowsInComponent(ui::UIPickerView*, int component) {
    return component >= 0 && component < 3 ? kWheelRows[component] : 1;
}

std::optional<QString> PeriodSelectController::titleForRow(ui::UIPickerView*, int row,
                                                           int component) {
    return rowTitle(row, component);
}

QString PeriodSelectController::accessibilityLabelForComponent(ui::UIPickerView*, int component) {
    switch (component) {
        case kDayWheel:
            return ui::tr_("Day");
        case kHourWheel:
            return ui::tr_("Hour");
        default:
            return ui::tr_("Minute");
    }
}

int PeriodSelectController::accessibilityFirstValueForComponent(ui::UIPickerView*, int component) {
    return component == kDayWheel ? 1 : 0;
}

// The arguments are ignored and all three wheels are read, because an end is stored as a whole.
// Wheels at rows 2, 9 and 5 give DayTime(2, 9, 5), shown as "Wed", "9" and "05". With no row
// selected the change goes to "From".
void PeriodSelectController::didSelectRow(ui::UIPickerView*, int, int) {
    const DayTime time(m_datePicker->selectedRowInComponent(kDayWheel),
                       m_datePicker->selectedRowInComponent(kHourWheel),
                       m_datePicker->selectedRowInComponent(kMinuteWheel));
    const auto selected = m_tableView->indexPathForSelectedRow();
    const int row = selected ? selected->row : kFromRow;
    if (row == kToRow) {
        m_to = time;
    } else {
        m_from = time;
    }
    selectTableRow(row);
}

}  // namespace tollmeter
