/*
 * Shows the settings as table rows and writes each change straight into the shared MeterState;
 * there is no separate save step. Rows are drawn from that state, so a change follows one path: a
 * picker or the quota field stores its value, then the table is reloaded where a row's text
 * depends on it. The billing day and the badge type are chosen on two pickers in a dock, the plan
 * on a pushed list, and the quota in a text field inside its own row. The row handlers close
 * whichever of these inputs the tapped row does not use. The dock, the table and the pickers exist
 * only once the view is loaded.
 */
#include "preferences/PreferencesViewController.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include <unicode/locid.h>
#include <unicode/rbnf.h>
#include <unicode/unistr.h>

#include "engine/BillingPlan.h"
#include "platform/DeviceLocale.h"
#include "preferences/EditableDetailCell.h"
#include "preferences/PlanViewController.h"
#include "settings/BillingCycle.h"
#include "toolkit/DelayedCall.h"
#include "toolkit/LocalizedString.h"
#include "toolkit/UIAlertView.h"
#include "toolkit/UINavigationController.h"
#include "toolkit/UIPickerDock.h"
#include "toolkit/UIPickerView.h"
#include "toolkit/UITableView.h"
#include "toolkit/UITableViewCell.h"
#include "toolkit/UITextField.h"

namespace tollmeter {

namespace {

using ui::tr_;

const QString kCellIdentifier = QStringLiteral("Cell");

constexpr double kPickerHeight = 216;
// Delay before selectPlan redraws the table.
constexpr double kRedrawAfterPlanList = 0.2;

// Badge picker rows in order: the badge type, the direction and the measure
// ("" for the "OFF" row, which reads its direction alone).
struct BadgeRow {
    BadgeType badgeType;
    const char* direction;
    const char* measure;
};
// The position in this table is the picker row, so the order fixes both the titles and the stored
// types. A larger kBadgeRows without a matching entry here would leave a null measure, which
// badgeRowTitle dereferences.
constexpr BadgeRow kBadgeRowTable[PreferencesViewController::kBadgeRows] = {
    {BadgeType::BothTotal, "Both", "Total"},
    {BadgeType::BothLeft, "Both", "Min Left"},
    {BadgeType::IncomingTotal, "Incoming", "Total"},
    {BadgeType::IncomingLeft, "Incoming", "Min Left"},
    {BadgeType::OutgoingTotal, "Outgoing", "Total"},
    {BadgeType::OutgoingLeft, "Outgoing", "Min Left"},
    {BadgeType::Off, "OFF", ""},
};

// Both string types hold UTF-16, so the buffer can be read as QChar. The length is passed because
// getBuffer does not promise a terminating zero.
QString fromIcu(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

}  // namespace

PreferencesViewController::PreferencesViewController(MeterState& rv,
                                                     std::function<void()> confirmClear)
    : ui::UIViewController(QStringLiteral("PreferencesViewController")),
      m_rv(rv),
      m_confirmClear(std::move(confirmClear)),
      m_backgroundColor(ui::UIColor::groupTableViewBackgroundColor()) {}

// These views hold plain pointers to this controller and are shared, so they may outlive it. The
// quota cell is made in viewDidLoad and may be missing, as may the others if the view was never
// loaded.
PreferencesViewController::~PreferencesViewController() {
    if (m_tableView) {
        m_tableView->setDataSource(nullptr);
        m_tableView->setDelegate(nullptr);
    }
    for (const auto& picker : {m_daySelector, m_badgeSelector}) {
        if (picker) {
            picker->setDataSource(nullptr);
            picker->setDelegate(nullptr);
        }
    }
    if (m_dataCell) {
        m_dataCell->textField()->setDelegate(nullptr);
    }
}

// Before the view is loaded the colour is just kept, and loadView applies it; the check avoids
// loading the view for a colour alone.
void PreferencesViewController::setBackgroundColor(const ui::UIColor& color) {
    m_backgroundColor = color;
    if (isViewLoaded()) {
        view()->setBackgroundColor(color);
    }
}

// --- Texts -------------------------------------------------------------------------------

QString PreferencesViewController::badgeText(BadgeType badgeType) {
    // The runs of blanks belong to the texts. A code of a damaged file that
    // names no type reads as the outgoing row, as it always did.
    switch (badgeType) {
        // A total and a minutes-left type share one text here, since badgeDetailText supplies the
        // measure on the second line. The blanks are part of the string handed to tr_, so changing
        // their number changes the text that is looked up.
        case BadgeType::BothTotal:
        case BadgeType::BothLeft:
            return tr_("Badge type                        Both");
        case BadgeType::IncomingTotal:
        case BadgeType::IncomingLeft:
            return tr_("Badge type                Incoming");
        case BadgeType::Off:
            return tr_("Badge type                         OFF");
        default:
            return tr_("Badge type                Outgoing");
    }
}

QString PreferencesViewController::badgeDetailText(BadgeType badgeType) {
    switch (badgeType) {
        case BadgeType::BothTotal:
        case BadgeType::IncomingTotal:
        case BadgeType::OutgoingTotal:
            return tr_("Total");
        default:
            // A type that is neither a total nor counts minutes left gets an empty second line.
            return countsMinutesLeft(badgeType) ? tr_("Min Left") : QString();
    }
}

// Day 0 stands for no billing day, the same meaning as row 0 of the day picker.
QString PreferencesViewController::billingDayText(std::int32_t cycleDay) {
    if (cycleDay == 0) {
        return tr_("Billing day of mth       Not Used");
    }
    return tr_("Billing day of mth                ") + ordinalText(cycleDay);
}

QString PreferencesViewController::ordinalText(int day) {
    // One formatter per date locale; the rules are read once.
    static std::string locale;
    static std::unique_ptr<icu::RuleBasedNumberFormat> format;
    const icu::Locale dates = DeviceLocale::dates();
    // The formatter is rebuilt when the date locale's name changes. The two statics have no lock,
    // so calls must stay on one thread.
    if (!format || locale != dates.getName()) {
        UErrorCode status = U_ZERO_ERROR;
        format = std::make_unique<icu::RuleBasedNumberFormat>(icu::URBNF_ORDINAL, dates, status);
        // The constructor returns an object even when it fails, so it is dropped here. The empty
        // pointer makes the next call try again, and until one succeeds the day appears as a plain
        // number: "3" where English rules give "3rd".
        if (U_FAILURE(status)) {
            format.reset();
        }
        locale = dates.getName();
    }
    if (!format) {
        return QString::number(day);
    }
    icu::UnicodeString text;
    format->format(static_cast<int32_t>(day), text);
    return fromIcu(text);
}

// Row 1 reads "Both (Min Left)" and row 6 just "OFF", because its measure is empty. A row outside
// the table gives an empty title.
QString PreferencesViewController::badgeRowTitle(int row) {
    if (row < 0 || row >= kBadgeRows) {
        return {};
    }
    const BadgeRow& badge = kBadgeRowTable[row];
    if (*badge.measure == '\0') {
        return tr_(badge.direction);
    }
    return QStringLiteral("%1 (%2)").arg(tr_(badge.direction), tr_(badge.measure));
}

BadgeType PreferencesViewController::badgeTypeForRow(int row) {
    return row >= 0 && row < kBadgeRows ? kBadgeRowTable[row].badgeType : BadgeType::BothTotal;
}

// The inverse of badgeTypeForRow: OutgoingLeft gives row 5, and row 5 gives OutgoingLeft back. A
// type that is not in the table falls back to row 0, the same fallback badgeTypeForRow uses for a
// bad row.
int PreferencesViewController::rowForBadgeType(BadgeType badgeType) {
    for (int row = 0; row < kBadgeRows; ++row) {
        if (kBadgeRowTable[row].badgeType == badgeType) {
            return row;
        }
    }
    return 0;
}

bool PreferencesViewController::badgeRowNeedsQuota(int row) {
    return countsMinutesLeft(badgeTypeForRow(row));
}

// Reads leading blanks, one optional sign, then digits up to the first other character. " 12a"
// gives 12, "-5" gives -5, and text without leading digits gives 0. It does not fail on any input.
std::int32_t PreferencesViewController::quotaValue(const QString& text) {
    constexpr std::int64_t kLargest = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t kSmallest = std::numeric_limits<std::int32_t>::min();
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace()) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        // Past the 32-bit range the digits no longer matter: the value is
        // clamped to it.
        if (value <= kLargest + 1) {
            // The check above lets value be at most 2147483648 before this step, so the result
            // stays near 21 billion, far inside 64 bits. "3000000000" is read in full and then
            // clamped to 2147483647.
            value = value * 10 + (text[i].unicode() - u'0');
        }
    }
    if (negative) {
        value = -value;
    }
    return static_cast<std::int32_t>(std::clamp(value, kSmallest, kLargest));
}

// --- The screen --------------------------------------------------------------------------

void PreferencesViewController::loadView() {
    auto root = std::make_shared<ui::UIView>(ui::CGRect{0, 0, 320, 416});
    root->setBackgroundColor(m_backgroundColor);
    root->setAutoresizingMask(ui::UIViewAutoresizingFlexibleWidth |
                              ui::UIViewAutoresizingFlexibleHeight);
    m_tableView = std::make_shared<ui::UITableView>(ui::CGRect{0, 0, 320, 416},
                                                    ui::UITableViewStyle::Grouped);
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    m_tableView->setAutoresizingMask(ui::UIViewAutoresizingFlexibleWidth |
                                     ui::UIViewAutoresizingFlexibleHeight);
    root->addSubview(m_tableView);
    setView(root);

    // The dock is given plain pointers to the root and the table, so both must exist first; the
    // pickers are added to it next.
    m_pickerDock = std::make_unique<ui::UIPickerDock>(root.get(), m_tableView.get());
    // The loop goes over the addresses of the members, because it creates the pickers and has to
    // assign the members themselves.
    for (auto* picker : {&m_daySelector, &m_badgeSelector}) {
        *picker = std::make_shared<ui::UIPickerView>(ui::CGRect{0, 0, 320, kPickerHeight});
        (*picker)->setDataSource(this);
        (*picker)->setDelegate(this);
        m_pickerDock->addPicker(*picker);
    }
}

void PreferencesViewController::viewDidLoad() {
    ui::UIViewController::viewDidLoad();
    setTitle(tr_("Preferences"));

    // This one cell serves the quota row for the life of the screen, so text being typed is not
    // lost when the table reloads.
    m_dataCell = EditableDetailCell::initWithStyle1(ui::UITableViewCellStyle::Subtitle, QString());
    m_dataCell->textLabel()->setText(tr_("Call Quota"));
    m_dataCell->detailTextLabel()->setText(tr_("0 or blank for unlimited (mins)"));
    ui::UITextField* field = m_dataCell->textField();
    field->setPlaceholder(QStringLiteral("e.g 100"));
    field->setReturnKeyType(ui::UIReturnKeyType::Done);
    field->setDelegate(this);
    showQuota();
}

void PreferencesViewController::viewWillAppear(bool animated) {
    ui::UIViewController::viewWillAppear(animated);
    showQuota();
}

// Leaves the field alone while it is being edited, so a refresh cannot overwrite half-typed text.
// A quota of 0 or below is shown as a blank field, which lets the placeholder appear.
void PreferencesViewController::showQuota() {
    ui::UITextField* field = m_dataCell ? m_dataCell->textField() : nullptr;
    if (field == nullptr || field->isEditing()) {
        return;
    }
    const std::int32_t quota = m_rv.callquota;
    field->setText(quota > 0 ? QString::number(quota) : QString());
}

// Needs a loaded view, since the dock is used without a check.
void PreferencesViewController::hidePickers(bool animated) {
    m_pickerDock->hidePicker(m_daySelector.get(), animated);
    m_pickerDock->hidePicker(m_badgeSelector.get(), animated);
}

// Giving up the keyboard ends the edit, and textFieldDidEndEditing then stores the text. Leaving
// the field through another row therefore keeps what was typed.
void PreferencesViewController::endQuotaEditing() {
    if (m_dataCell) {
        m_dataCell->textField()->resignFirstResponder();
    }
}

void PreferencesViewController::hideSelection() {
    // Asking for the view loads it if needed, which creates the dock and the pickers used next.
    // The two setters below rely on the same step.
    view();
    m_pickerDock->hidePicker(m_daySelector.get(), false);
}

// Moves the wheel without changing m_rv.cycleDay. The table's billing-day row is drawn from m_rv,
// so the caller has to keep the two in step.
void PreferencesViewController::setSelectionDay(int day) {
    view();
    m_daySelector->selectRow(day, 0, false);
    if (day != 0) {
        m_tableView->reloadData();
    }
}

// Sets the wheel alone, as setSelectionDay does; the badge row still shows m_rv.badgeType.
void PreferencesViewController::setBadgeType(BadgeType type) {
    view();
    m_badgeSelector->selectRow(rowForBadgeType(type), 0, false);
    m_tableView->reloadData();
}

// Can be called before the view is loaded, when there is no table to redraw.
void PreferencesViewController::reload() {
    if (m_tableView) {
        m_tableView->reloadData();
    }
}

void PreferencesViewController::selectDay() {
    m_pickerDock->showPicker(m_daySelector.get(), true);
    m_pickerDock->hidePicker(m_badgeSelector.get(), true);
    endQuotaEditing();
}

// The plan list is made on first use and kept for later visits. It gets a plain pointer to this
// screen, through which it asks for a reload once a plan is chosen.
void PreferencesViewController::selectPlan() {
    if (!m_pvc) {
        m_pvc = std::make_shared<PlanViewController>(m_rv, this);
    }
    if (ui::UINavigationController* navigation = navigationController()) {
        navigation->pushViewController(m_pvc, true);
    }
    // Redraws whether or not a plan is chosen. The weak reference means the pending call does not
    // keep this screen alive.
    ui::DelayedCall::after(kRedrawAfterPlanList, weak_from_this(), [this] { reload(); });
}

void PreferencesViewController::clearDBEvent() {
    m_pickerDock->hidePicker(m_daySelector.get(), true);
    // Nothing is cleared here: the callback given at construction takes over. Calling an empty
    // std::function would throw, hence the check.
    if (m_confirmClear) {
        m_confirmClear();
    }
}

// Reminds the user when minutes left are to be shown but no positive quota is set. The alert is
// built once and shown again on later calls; the badge type already chosen stays stored.
void PreferencesViewController::checkQuota() {
    if (m_rv.callquota > 0) {
        return;
    }
    if (!m_quotaAlert) {
        m_quotaAlert = std::make_shared<ui::UIAlertView>(
            tr_("Voxtally"),
            tr_("Please remember to fill in the call quota to make this feature work properly."),
            nullptr, tr_("OK"));
    }
    m_quotaAlert->show();
}

// --- Table -------------------------------------------------------------------------------

int PreferencesViewController::numberOfSectionsInTableView(ui::UITableView*) {
    return 1;
}

int PreferencesViewController::numberOfRowsInSection(ui::UITableView*, int) {
    return kRowCount;
}

std::shared_ptr<ui::UITableViewCell> PreferencesViewController::cellForRowAtIndexPath(
    ui::UITableView* tableView, const ui::NSIndexPath& indexPath) {
    // The quota row bypasses the reuse queue, because its cell holds the live text field.
    if (indexPath.row == kQuotaRow) {
        return m_dataCell;
    }
    auto cell = tableView->dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) {
        cell = std::make_shared<ui::UITableViewCell>(ui::UITableViewCellStyle::Subtitle,
                                                     kCellIdentifier);
    }
    cell->setBackgroundColor(ui::UIColor::whiteColor());
    // Cells are reused across rows, so the second line and the arrow are set afresh each time.
    // Otherwise the badge row's detail or the clear row's missing arrow could turn up on another
    // row.
    cell->detailTextLabel()->setText(QString());
    cell->setAccessoryType(ui::UITableViewCellAccessoryType::DisclosureIndicator);
    const BadgeType badgeType = m_rv.badgeType;
    switch (indexPath.row) {
        case kClearRow:
            cell->textLabel()->setText(tr_("Clear database"));
            cell->setAccessoryType(ui::UITableViewCellAccessoryType::None);
            break;
        case kPlanRow:
            cell->textLabel()->setText(tr_(BillingPlan::label(m_rv.billingPlan)));
            break;
        case kBadgeRow:
            cell->textLabel()->setText(badgeText(badgeType));
            cell->detailTextLabel()->setText(badgeDetailText(badgeType));
            break;
        default:
            cell->textLabel()->setText(billingDayText(m_rv.cycleDay));
            break;
    }
    return cell;
}

double PreferencesViewController::heightForRowAtIndexPath(ui::UITableView*,
                                                          const ui::NSIndexPath& indexPath) {
    // The badge and quota rows are taller because they have a second line of text.
    return indexPath.row == kBadgeRow || indexPath.row == kQuotaRow ? 45 : 40;
}

void PreferencesViewController::didSelectRowAtIndexPath(ui::UITableView* tableView,
                                                        const ui::NSIndexPath& indexPath) {
    // The handlers call out to a callback and the navigation controller, which may release this
    // screen; it is still needed until the row is deselected below.
    const auto keep = shared_from_this();
    switch (indexPath.row) {
        case kClearRow:
            hidePickers(true);
            endQuotaEditing();
            clearDBEvent();
            break;
        case kPlanRow:
            hidePickers(true);
            endQuotaEditing();
            selectPlan();
            break;
        case kBadgeRow:
            m_pickerDock->showPicker(m_badgeSelector.get(), true);
            m_pickerDock->hidePicker(m_daySelector.get(), true);
            endQuotaEditing();
            break;
        case kQuotaRow:
            // The row's own selection has given its field the keyboard.
            hidePickers(true);
            break;
        case kBillingDayRow:
            selectDay();
            break;
        default:
            break;
    }
    tableView->deselectRowAtIndexPath(indexPath, true);
}

// --- Pickers -----------------------------------------------------------------------------

int PreferencesViewController::numberOfComponentsInPickerView(ui::UIPickerView*) {
    return 1;
}

// One controller serves both pickers and tells them apart by pointer; a picker other than the day
// selector is treated as the badge picker.
int PreferencesViewController::numberOfRowsInComponent(ui::UIPickerView* pickerView, int) {
    return pickerView == m_daySelector.get() ? kDayRows : kBadgeRows;
}

std::optional<QString> PreferencesViewController::titleForRow(ui::UIPickerView* pickerView, int row,
                                                              int) {
    if (pickerView == m_daySelector.get()) {
        // The row number is itself the day of the month, so row 15 is the fifteenth and no offset
        // is needed.
        return row == 0 ? tr_("Not Used (Fixed initial date)") : ordinalText(row);
    }
    return badgeRowTitle(row);
}

QString PreferencesViewController::accessibilityLabelForComponent(ui::UIPickerView* pickerView,
                                                                  int) {
    return pickerView == m_daySelector.get() ? tr_("Billing Day") : tr_("Badge Type");
}

void PreferencesViewController::didSelectRow(ui::UIPickerView* pickerView, int row, int) {
    if (pickerView == m_daySelector.get()) {
        // The day and the range mode have to change together. Row 15 stores day 15 with
        // BillingCycle; row 0 stores 0 with FixedStartDate. The rows do not show the mode, so the
        // reload may come before it is set.
        m_rv.cycleDay = row;
        m_tableView->reloadData();
        m_rv.saveFromDate = row != 0 ? RangeMode::BillingCycle : RangeMode::FixedStartDate;
        return;
    }
    m_rv.badgeType = badgeTypeForRow(row);
    // Opening the badge picker has already ended any quota edit, so checkQuota sees the number
    // last typed.
    if (badgeRowNeedsQuota(row)) {
        checkQuota();
    }
    m_tableView->reloadData();
}

// --- The quota field ---------------------------------------------------------------------

bool PreferencesViewController::textFieldShouldReturn(ui::UITextField* textField) {
    // Stored before the keyboard is given up. Ending the edit then stores the same text again
    // through textFieldDidEndEditing.
    storeQuota(textField->text());
    textField->resignFirstResponder();
    hidePickers(true);
    return true;
}

// Covers edits that end without the Done key, such as a tap on another row.
void PreferencesViewController::textFieldDidEndEditing(ui::UITextField* textField) {
    storeQuota(textField->text());
}

// The field's text is not rewritten: "250 min" stores 250 and stays as typed until showQuota next
// runs. A negative number is stored as it is, and both showQuota and checkQuota treat it like no
// quota.
void PreferencesViewController::storeQuota(const QString& text) {
    m_rv.callquota = quotaValue(text);
}

}  // namespace tollmeter
