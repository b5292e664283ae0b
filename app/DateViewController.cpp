/*
 * Edits both ends of a date range with one picker. setDates() fills the working copy, and each
 * showing starts at the From row. A tap on a row loads that row's date into the picker, and a
 * change of the picker goes through changedDate() into m_from or m_to. The table's selection is
 * the only record of which end is being edited, so selectRow() sets it again after its reload.
 * save() copies both ends to the shared state, while cancel() only closes the screen.
 */
#include "app/DateViewController.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "engine/LocalDay.h"
#include "toolkit/LocalizedString.h"
#include "toolkit/MediumDateFormat.h"
#include "toolkit/UIBarButtonItem.h"
#include "toolkit/UIColor.h"
#include "toolkit/UIDatePicker.h"
#include "toolkit/UIFont.h"
#include "toolkit/UILabel.h"
#include "toolkit/UINavigationController.h"
#include "toolkit/UITableView.h"
#include "toolkit/UITableViewCell.h"

namespace tollmeter {

namespace {

constexpr int kFromRow = 0;
constexpr int kToRow = 1;

// The picked day of `time` in local time: its first instant, and its last
// second, the one before the next day starts (LocalDay), whatever the day's
// length and where the clocks skip or repeat midnight.
TimePoint dayStart(TimePoint time) {
    LocalDay days;
    // Falls back to the instant itself when no start of the day is found.
    return days.startOf(time).value_or(time);
}

TimePoint dayEnd(TimePoint time) {
    LocalDay days;
    const std::optional<TimePoint> next = days.nextStart(time);
    // A pick at 15:30 on an ordinary day has its next start at 00:00:00, and one second less is
    // 23:59:59. Without a next start the instant stays as it is.
    return next ? *next - 1 : time;
}

std::shared_ptr<ui::UILabel> makeLabel(const ui::CGRect& frame, const QString& text, bool bold) {
    auto label = std::make_shared<ui::UILabel>(frame);
    label->setFont(bold ? ui::UIFont::boldSystemFontOfSize(14) : ui::UIFont::systemFontOfSize(14));
    // A clear background lets the cell's own colour, and its highlight when selected, show behind
    // the text.
    label->setBackgroundColor(ui::UIColor::clearColor());
    label->setText(text);
    return label;
}

}  // namespace

// The state is held by reference and must outlive this screen.
DateViewController::DateViewController(MeterState& rv, std::function<void()> rangeChanged)
    : ui::UIViewController(QStringLiteral("DateViewController")),
      m_rv(rv),
      m_rangeChanged(std::move(rangeChanged)),
      m_dateFormatter(&MediumDateFormat::mediumDateText) {}

DateViewController::~DateViewController() = default;

void DateViewController::setDateFormatter(DateFormatter formatter) {
    // An empty formatter selects the default, so cellForRowAtIndexPath() can call m_dateFormatter
    // without a check.
    m_dateFormatter =
        formatter ? std::move(formatter) : DateFormatter(&MediumDateFormat::mediumDateText);
    if (m_tableView) {
        m_tableView->reloadData();
    }
}

// Nothing is redrawn here: the rows and the picker take the new range in viewWillAppear(). Either
// end may be empty, and its row then shows no date.
void DateViewController::setDates(std::optional<TimePoint> from, std::optional<TimePoint> to) {
    m_from = from;
    m_to = to;
}

void DateViewController::loadView() {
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
    // The table's 200 and the picker's 216 fill the height of 416. In a taller view the flexible
    // top margin keeps the picker at the foot, and the table takes the extra height.
    m_datePicker = std::make_shared<ui::UIDatePicker>(ui::CGRect{0, 200, 320, 216});
    m_datePicker->setDatePickerMode(ui::UIDatePickerMode::Date);
    m_datePicker->setAutoresizingMask(ui::UIViewAutoresizingFlexibleWidth |
                                      ui::UIViewAutoresizingFlexibleTopMargin);
    m_datePicker->addTarget([this] { changedDate(); }, ui::UIControlEventValueChanged);
    root->addSubview(m_datePicker);
    setView(root);
}

void DateViewController::viewDidLoad() {
    navigationItem()->setLeftBarButtonItem(std::make_shared<ui::UIBarButtonItem>(
        ui::UIBarButtonSystemItem::Cancel, [this] { cancel(); }));
    navigationItem()->setRightBarButtonItem(
        std::make_shared<ui::UIBarButtonItem>(ui::UIBarButtonSystemItem::Done, [this] { save(); }));
    setTitle(ui::tr_("Call Period"));
    m_tableView->reloadData();
    m_tableView->selectRowAtIndexPath(ui::NSIndexPath{0, kFromRow}, false,
                                      ui::UITableViewScrollPosition::Middle);
    m_datePicker->setDate(rowDate(kFromRow), false);
}

void DateViewController::viewWillAppear(bool animated) {
    ui::UIViewController::viewWillAppear(animated);
    // The screen can be shown again with a new range after viewDidLoad() has run, so the rows and
    // the picker start over at From each time.
    selectRow(kFromRow);
    preparePicker();
    m_datePicker->setDate(rowDate(kFromRow), true);
}

void DateViewController::save() {
    // Written before the callback, so that what it redraws or counts reads the new range.
    m_rv.from = m_from;
    m_rv.to = m_to;
    if (m_rangeChanged) {
        m_rangeChanged();
    }
    if (ui::UINavigationController* navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
}

void DateViewController::cancel() {
    if (ui::UINavigationController* navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
}

void DateViewController::changedDate() {
    // Guards a call made before loadView().
    if (!m_tableView || !m_datePicker) {
        return;
    }
    const auto selected = m_tableView->indexPathForSelectedRow();
    // Without a selected row there is no telling which end the pick belongs to, so it is dropped.
    if (!selected) {
        return;
    }
    const TimePoint picked = m_datePicker->date();
    if (selected->row == kFromRow) {
        m_from = dayStart(picked);
    } else if (selected->row == kToRow) {
        m_to = dayEnd(picked);
    } else {
        return;
    }
    // Redraws the row with its new date and keeps it selected, so that the next turn of the wheels
    // changes the same end.
    selectRow(selected->row);
}

int DateViewController::numberOfSectionsInTableView(ui::UITableView*) {
    return 1;
}

int DateViewController::numberOfRowsInSection(ui::UITableView*, int) {
    return 2;
}

QString DateViewController::titleForHeaderInSection(ui::UITableView*, int) {
    return ui::tr_("Period");
}

std::shared_ptr<ui::UITableViewCell> DateViewController::cellForRowAtIndexPath(
    ui::UITableView* tableView, const ui::NSIndexPath& indexPath) {
    static const QString kIdentifier = QStringLiteral("Cell");
    auto cell = tableView->dequeueReusableCellWithIdentifier(kIdentifier);
    if (!cell) {
        cell =
            std::make_shared<ui::UITableViewCell>(ui::UITableViewCellStyle::Default, kIdentifier);
    }
    // The labels are made anew at each use, so those of the cell's last use go first; otherwise
    // the old texts would lie under the new ones.
    for (const auto& view : cell->contentView()->subviews()) {
        view->removeFromSuperview();
    }
    cell->setBackgroundColor(ui::UIColor::whiteColor());
    cell->setAccessoryType(ui::UITableViewCellAccessoryType::None);
    cell->setSelectionStyle(ui::UITableViewCellSelectionStyle::Blue);

    const bool fromRow = indexPath.row == kFromRow;
    const std::optional<TimePoint>& date = fromRow ? m_from : m_to;
    auto name =
        makeLabel(ui::CGRect{10, 11, 100, 22}, fromRow ? ui::tr_("From") : ui::tr_("To"), true);
    // The date ends at the row's right edge at any width (280 in a table
    // 320 wide).
    const double extra = std::max(0.0, tableView->bounds().width - 320);
    // In a table 400 wide extra is 80, and the label runs from 100 to 360. Below 320 extra stays
    // 0, so the label is not made narrower than 180.
    auto value = makeLabel(ui::CGRect{100, 11, 180 + extra, 22},
                           date ? m_dateFormatter(*date) : QString(), false);
    value->setTextAlignment(ui::UITextAlignment::Right);
    value->setTextColor(ui::UIColor::tableValueColor());
    value->setHighlightedTextColor(ui::UIColor::whiteColor());
    name->setHighlightedTextColor(ui::UIColor::whiteColor());
    cell->contentView()->addSubview(name);
    cell->contentView()->addSubview(value);
    return cell;
}

// Only moves the picker to the tapped row's date. The range itself changes when the picker reports
// a new value.
void DateViewController::didSelectRowAtIndexPath(ui::UITableView*,
                                                 const ui::NSIndexPath& indexPath) {
    preparePicker();
    m_datePicker->setDate(rowDate(indexPath.row), true);
}

// An empty end gives the current time, as a starting point for the picker only. m_from or m_to
// stays empty, so Done without a pick hands on an empty end.
TimePoint DateViewController::rowDate(int row) const {
    const std::optional<TimePoint>& date = row == kFromRow ? m_from : m_to;
    return date.value_or(Clock::now());
}

void DateViewController::preparePicker() {
    // The picker reads the zone, locale and calendar of the process at each use.
    m_datePicker->setDatePickerMode(ui::UIDatePickerMode::Date);
}

void DateViewController::viewDidLayoutSubviews() {
    // The rows are laid out for the table's width: a window of another width
    // lays them out again, the chosen row still chosen.
    const double width = m_tableView->bounds().width;
    // Layout can run often, so the rows are rebuilt only when the width differs from the last one.
    // The starting value of 320 matches the table's frame in loadView().
    if (width != m_rowsWidth) {
        m_rowsWidth = width;
        // Read before selectRow() reloads the table, and From is taken when nothing is selected.
        const std::optional<ui::NSIndexPath> selected = m_tableView->indexPathForSelectedRow();
        selectRow(selected ? selected->row : kFromRow);
    }
}

void DateViewController::selectRow(int row) {
    m_tableView->reloadData();
    m_tableView->selectRowAtIndexPath(ui::NSIndexPath{0, row}, false,
                                      ui::UITableViewScrollPosition::None);
}

}  // namespace tollmeter
