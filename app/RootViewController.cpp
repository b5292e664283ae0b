/*
 * Drives the app's main screen, where a table of filters and totals and two buttons all read one
 * shared state, m_state. A changed filter or a return to the screen leads to updateMessageCount,
 * which counts the calls and replaces the total and the call list only once the read has
 * succeeded. The chart and report buttons first put up a progress display and do their counting a
 * moment later, each into lists of its own. Notices share one alert box, with two flags that tell
 * which kind of failure it is showing. setUpComponents has to run before any sync, count or
 * notice, because it makes that alert box and loads the state.
 */
#include "app/RootViewController.h"

#include <algorithm>
#include <limits>
#include <string>

#include "app/AboutViewController.h"
#include "app/DateSelectCustomCell.h"
#include "app/DateViewController.h"
#include "app/PersonSelectViewController.h"
#include "engine/CallCounter.h"
#include "engine/CallHelper.h"
#include "platform/AddressBook.h"
#include "platform/DevicePaths.h"
#include "platform/SystemLog.h"
#include "preferences/ExcludedViewController.h"
#include "preferences/PreferencesViewController.h"
#include "reports/BarChartController.h"
#include "reports/ChartViewController.h"
#include "reports/FullPieView.h"
#include "reports/RecordViewController.h"
#include "reports/ReportViewController.h"
#include "settings/BillingCycle.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsKeys.h"
#include "settings/SyncCycle.h"
#include "toolkit/DelayedCall.h"
#include "toolkit/DisplayText.h"
#include "toolkit/LocalizedString.h"
#include "toolkit/NSString.h"
#include "toolkit/UIActionSheet.h"
#include "toolkit/UIAlertView.h"
#include "toolkit/UIApplication.h"
#include "toolkit/UIBarButtonItem.h"
#include "toolkit/UIButton.h"
#include "toolkit/UIColor.h"
#include "toolkit/UIFont.h"
#include "toolkit/UIImage.h"
#include "toolkit/UILabel.h"
#include "toolkit/UINavigationController.h"
#include "toolkit/UIProgressHUD.h"
#include "toolkit/UITableView.h"
#include "toolkit/UITableViewCell.h"

namespace tollmeter {

namespace {

using ui::tr_;

// The section numbers are the table's order from top to bottom and have to agree with
// numberOfSectionsInTableView and numberOfRowsInSection.
constexpr int kDateSection = 0;
constexpr int kFilterSection = 1;
constexpr int kTotalsSection = 2;

// Row numbers start again in each section, so kCallTypeRow and kDurationRow are both 0. The
// section has to be tested before the row: row 0 opens the call type menu in section 1 and the
// call list in section 2.
constexpr int kCallTypeRow = 0;
constexpr int kPersonRow = 1;
constexpr int kExclusionsRow = 2;
constexpr int kDurationRow = 0;

// The call type menu's buttons, in order.
constexpr CallType kCallTypeOfButton[] = {CallType::Both, CallType::Incoming, CallType::Outgoing};
// The wait between the progress display and the work it stands for.
constexpr double kSheetDelay = 0.1;

const QString kTitle = QStringLiteral("Voxtally");
const QString kPlainCellIdentifier = QStringLiteral("Cell");

QString fromUtf8(const std::string& text) {
    // QString::fromStdString reads the bytes as UTF-8, so names with letters outside ASCII come
    // through whole.
    return QString::fromStdString(text);
}

// A caption (left, bold) or its value (right) in a row of sections 1 and 2;
// a text a little too long for its share of the row shrinks a little before
// it is cut off.
std::shared_ptr<ui::UILabel> rowLabel(const QString& text, bool left) {
    auto label = std::make_shared<ui::UILabel>();
    label->setAdjustsFontSizeToFitWidth(true);
    // The factor is a lower limit on the shrinking: the 14 point text may go down to 11.2 points
    // (14 * 0.8).
    label->setMinimumScaleFactor(0.8);
    if (left) {
        label->setFont(ui::UIFont::boldSystemFontOfSize(14));
    } else {
        label->setFont(ui::UIFont::systemFontOfSize(14));
        label->setTextAlignment(ui::UITextAlignment::Right);
        label->setTextColor(ui::UIColor::tableValueColor());
    }
    label->setText(text);
    return label;
}

}  // namespace

RootViewController::RootViewController()
    : ui::UIViewController(QStringLiteral("RootViewController")) {}

RootViewController::~RootViewController() {
    // The table, the alerts and the sheet are held by shared pointers and were given a plain
    // `this`. Another holder could keep one of them longer than this screen lives, so each is told
    // to forget it. The pointers are null if loadView, setUpComponents or the menu never ran,
    // hence the tests.
    if (m_filterTableView) {
        m_filterTableView->setDataSource(nullptr);
        m_filterTableView->setDelegate(nullptr);
    }
    for (const auto& alert : {m_alertBox, m_confirmEmptyDBBox}) {
        if (alert) {
            alert->setDelegate(nullptr);
        }
    }
    if (m_callTypeSheet) {
        m_callTypeSheet->setDelegate(nullptr);
    }
}

// --- Set-up ---------------------------------------------------------------------

void RootViewController::setUpComponents() {
    m_tmpData.clear();

    auto gears = std::make_shared<ui::UIButton>(ui::UIButtonType::Custom, ui::CGRect{0, 0, 30, 30});
    gears->setImage(ui::UIImage::imageNamed(QStringLiteral("gears.png")));
    gears->setShowsTouchWhenHighlighted(true);
    gears->setAccessibilityLabel(tr_("Settings"));
    gears->addTarget([this] { showPreferencesView(); }, ui::UIControlEventTouchUpInside);
    navigationItem()->setLeftBarButtonItem(std::make_shared<ui::UIBarButtonItem>(gears));
    auto info = ui::UIButton::buttonWithType(ui::UIButtonType::InfoLight);
    info->addTarget([this] { showAboutView(); }, ui::UIControlEventTouchUpInside);
    navigationItem()->setRightBarButtonItem(std::make_shared<ui::UIBarButtonItem>(info));
    setTitle(kTitle);

    // Both alerts are made before anything is read: rebuildPersonArray at the end of this method
    // may fail, and its notice goes through m_alertBox.
    m_confirmEmptyDBBox = std::make_shared<ui::UIAlertView>(
        tr_("Confirm Action"),
        tr_("Do you want to clear the database maintained by Voxtally?\n\nTake note that this "
            "will not clear the default iPhone Recent Call database"),
        this, tr_("Cancel"), QStringList{tr_("OK")});
    // This screen is the delegate of both alerts, and the tag is how alertViewClickedButtonAtIndex
    // tells the question from a mere notice.
    m_confirmEmptyDBBox->setTag(kConfirmClearTag);
    m_alertBox = std::make_shared<ui::UIAlertView>(tr_("Clear DB"), tr_("Database cleared"), this,
                                                   tr_("OK"));
    m_alertBox->setTag(kNoticeAlertTag);

    const SettingsFile settings = SettingsFile::load();
    // An unreadable file does not stop the start: it is logged and the loading goes on.
    // saveLastDate relies on this entry and does not log its own failed save when the file could
    // not be read.
    if (!settings.readable() && !settings.failure().empty()) {
        SystemLog::log("cannot read the settings file " + DevicePaths::settingsFile().string() +
                       ": " + settings.failure() + "; the defaults apply and none are saved");
    }
    AddressBook& book = CallHelper::initAddressBook();
    m_state.load(settings, book);

    m_dates.reload();

    // The first build is unconditional and also records the sync mark, which later lets
    // rebuildPersonArrayIfCallsCopied skip the work when no sync has moved it.
    rebuildPersonArray();
}

void RootViewController::loadView() {
    // The frames are for a view of 320 by 416. The table takes the top 340 points, and the buttons
    // stand from 350 to 394, one from 20 to 150 across and the other from 170 to 300, which leaves
    // 20 points at either side and between them.
    auto root = std::make_shared<ui::UIView>(ui::CGRect{0, 0, 320, 416});
    root->setBackgroundColor(ui::UIColor::groupTableViewBackgroundColor());
    m_filterTableView = std::make_shared<ui::UITableView>(ui::CGRect{0, 0, 320, 340},
                                                          ui::UITableViewStyle::Grouped);
    m_filterTableView->setDataSource(this);
    m_filterTableView->setDelegate(this);
    // With scrolling off, all rows have to fit in the 340 points. By the heights given below, the
    // sections take 47 + 60 + 5 = 112, 1 + 3 * 40 + 5 = 126 and 1 + 2 * 40 + 5 = 86, together 324.
    // Another row of 40 would no longer fit.
    m_filterTableView->setScrollEnabled(false);
    // The filters across the whole width; a taller window gives the
    // buttons' row the room below them.
    m_filterTableView->setAutoresizingMask(ui::UIViewAutoresizingFlexibleWidth |
                                           ui::UIViewAutoresizingFlexibleHeight);
    root->addSubview(m_filterTableView);
    // The buttons keep their size, side by side in the middle, at the foot.
    const unsigned button = ui::UIViewAutoresizingFlexibleLeftMargin |
                            ui::UIViewAutoresizingFlexibleRightMargin |
                            ui::UIViewAutoresizingFlexibleTopMargin;

    m_btnGenerateChart =
        std::make_shared<ui::UIButton>(ui::UIButtonType::RoundedRect, ui::CGRect{20, 350, 130, 44});
    m_btnGenerateChart->addTarget([this] { showChart(); }, ui::UIControlEventTouchUpInside);
    m_btnGenerateChart->setAutoresizingMask(button);
    root->addSubview(m_btnGenerateChart);
    m_btnReport = std::make_shared<ui::UIButton>(ui::UIButtonType::RoundedRect,
                                                 ui::CGRect{170, 350, 130, 44});
    m_btnReport->addTarget([this] { showReport(); }, ui::UIControlEventTouchUpInside);
    m_btnReport->setAutoresizingMask(button);
    root->addSubview(m_btnReport);
    setView(root);
}

void RootViewController::viewDidLayoutSubviews() {
    // The rows' labels are placed for the table's width: a wider or narrower
    // window lays them out again.
    const double width = m_filterTableView->bounds().width;
    // The comparison limits the reload to real changes of width. The new width is stored before
    // the reload, so a layout pass that the reload itself sets off finds the widths equal and
    // stops here.
    if (width != m_filterRowsWidth) {
        m_filterRowsWidth = width;
        m_filterTableView->reloadData();
    }
}

void RootViewController::viewWillAppear(bool animated) {
    ui::UIViewController::viewWillAppear(animated);
    // The count comes before the redraw so that the totals rows are drawn from the new m_msgCount.
    // This recount also picks up changes made on screens that have no callback to this one, such
    // as the exclusions, and puts back the call list filtered by person after a chart has replaced
    // it.
    updateMessageCount();
    refreshFilterTable();
    // loadView makes the two buttons without titles; they get them here, each time the screen is
    // about to show.
    for (const unsigned state : {ui::UIControlStateNormal, ui::UIControlStateHighlighted}) {
        m_btnGenerateChart->setTitle(tr_("Chart"), state);
        m_btnReport->setTitle(tr_("Report"), state);
    }
}

// --- Foreground refresh and departure ----------------------------------------------

void RootViewController::loadUpContent() {
    // The time is taken before the sync, so that however long the sync lasts, the range is worked
    // out for the moment this refresh began.
    const TimePoint now = Clock::now();
    syncDB();
    // This follows the sync because it compares the sync dates in the settings file with those of
    // the last build.
    rebuildPersonArrayIfCallsCopied();
    updateMessageCount();
    refreshFilterTable();

    // The file is loaded again here because syncDB worked on a SettingsFile object of its own. The
    // range may differ after this line, so the table and the count are both done a second time for
    // it.
    m_state.loadRange(SettingsFile::load(), now);

    refreshFilterTable();
    updateMessageCount();
}

void RootViewController::saveLastDate() {
    ui::UIApplication* application = ui::UIApplication::sharedApplication();
    if (m_state.badgeType == BadgeType::Off) {
        application->setApplicationIconBadgeNumber(0);
    } else {
        // The badge has its own start, taken from badgeFrom, and does not use the range or the
        // person chosen on this screen. An empty result means that the read failed.
        const std::optional<std::int64_t> seconds =
            CallHelper::countBadgeFrom(m_state.badgeFrom(Clock::now()), m_state.countFilter(),
                                       m_state.billingPlan, m_state.badgeType, m_state.callquota);
        // A figure of a part of the calls would be a wrong badge: without a
        // count the badge set last stays.
        if (seconds) {
            application->setApplicationIconBadgeNumber(0);
            const std::int64_t badge = CallHelper::badgeNumber(*seconds, m_state.badgeType);
            // The figure is brought into the range of an int before the cast, which would
            // otherwise change its value: 3000000000 becomes 2147483647, and a negative figure
            // becomes 0.
            application->setApplicationIconBadgeNumber(static_cast<int>(
                std::clamp<std::int64_t>(badge, 0, std::numeric_limits<int>::max())));
        }
    }

    // The state is written onto a freshly loaded file and not onto an old copy, so that what a
    // sync or a clear has saved in between is not overwritten with earlier values.
    SettingsFile settings = SettingsFile::load();
    m_state.store(settings);
    if (!settings.save() && settings.readable()) {
        SystemLog::log("cannot save the settings file " + DevicePaths::settingsFile().string() +
                       ": " + settings.failure());
    }
}

// --- Counting and the table ------------------------------------------------------

void RootViewController::updateMessageCount() {
    // Counted into a list of its own, the size of the last one: a failed
    // read leaves the shown list as it was.
    std::vector<CallRecord> records;
    records.reserve(m_tmpData.size());
    SqliteFailure failure;
    // This count applies every filter of the screen, the person and the call type included. The
    // report leaves out both of them, and the chart leaves out the person.
    const std::optional<CallCounter::Totals> totals = CallHelper::countCallsFrom(
        m_state.messageType, m_state.from, m_state.to, m_state.personFilter(),
        m_state.countFilter(), m_state.billingPlan, &records, &failure);
    if (!totals) {
        // The figures and the call list stay those of the last count.
        showReadFailure(failure);
        return;
    }
    // From here on the read has succeeded, so the total, the list and the end of an earlier
    // failure notice go together. m_msgCount is in seconds: the Duration Left row subtracts it
    // from the quota times 60.
    m_msgCount = totals->total();
    publishRecords(std::move(records));
    dropReadFailure();
}

void RootViewController::publishRecords(std::vector<CallRecord> records) {
    // Sorted while still a separate list, so that m_tmpData goes from one sorted list to the next.
    sortRecords(records);
    // The contents are replaced but the vector object stays the same, so the pointer to m_tmpData
    // that the call list holds remains good. Elements of the old list do not, which is why a
    // loaded call list has to be redrawn below.
    m_tmpData = std::move(records);
    // The call list shows this very list: while it is loaded it is drawn
    // anew, so that its rows, its taps and its export are of the same list.
    if (m_recordController && m_recordController->isViewLoaded() &&
        m_recordController->data() == &m_tmpData) {
        m_recordController->tableView()->reloadData();
    }
}

void RootViewController::showReadFailure(const SqliteFailure& failure) {
    // showNotice clears both flags, so the flag has to be set after it. In the other order
    // dropReadFailure would never close this alert.
    showNotice(tr_("ERROR!"), DisplayText::readFailureText(failure));
    m_noticeShowsReadFailure = true;
}

void RootViewController::filtersChanged() {
    refreshFilterTable();
    updateMessageCount();
}

void RootViewController::refreshFilterTable() {
    // There is no table before loadView, while the refresh methods may be called earlier; the
    // first drawing then shows the current state anyway.
    if (m_filterTableView) {
        m_filterTableView->reloadData();
    }
}

int RootViewController::numberOfSectionsInTableView(ui::UITableView*) {
    return 3;
}

int RootViewController::numberOfRowsInSection(ui::UITableView*, int section) {
    switch (section) {
        case kDateSection:
            return 1;
        case kFilterSection:
            return 3;
        case kTotalsSection:
            return 2;
        default:
            return 0;
    }
}

std::shared_ptr<ui::UITableViewCell> RootViewController::cellForRowAtIndexPath(
    ui::UITableView* tableView, const ui::NSIndexPath& indexPath) {
    if (indexPath.section == kDateSection) {
        auto cell = std::dynamic_pointer_cast<DateSelectCustomCell>(
            tableView->dequeueReusableCellWithIdentifier(
                QString::fromUtf8(DateSelectCustomCell::kReuseIdentifier)));
        if (!cell) {
            cell = std::make_shared<DateSelectCustomCell>();
        }
        // The dates end where the other rows' values do, at any width.
        const double extra = std::max(0.0, tableView->bounds().width - 320);
        cell->fromDateString()->setFrame({100, 8, 165 + extra, 20});
        cell->toDateString()->setFrame({100, 30, 165 + extra, 20});
        // An end of the range that is not set gives an empty text, which also clears what a reused
        // cell showed before.
        cell->fromDateString()->setText(m_state.from ? m_dates.text(*m_state.from) : QString());
        cell->toDateString()->setText(m_state.to ? m_dates.text(*m_state.to) : QString());
        return cell;
    }

    auto cell = tableView->dequeueReusableCellWithIdentifier(kPlainCellIdentifier);
    if (!cell) {
        cell = std::make_shared<ui::UITableViewCell>(ui::UITableViewCellStyle::Default,
                                                     kPlainCellIdentifier);
    }
    // A reused cell still carries the two labels of the row it served last. Without their removal
    // the new texts would be drawn over the old ones.
    for (const auto& view : cell->contentView()->subviews()) {
        view->removeFromSuperview();
    }
    cell->setBackgroundColor(ui::UIColor::whiteColor());
    // Arrow and selection style are set on every pass, not just for new cells, because the
    // Duration Left row turns them off and its cell may come back for another row.
    cell->setAccessoryType(ui::UITableViewCellAccessoryType::DisclosureIndicator);
    cell->setSelectionStyle(ui::UITableViewCellSelectionStyle::Blue);

    QString left;
    QString right;
    if (indexPath.section == kFilterSection) {
        switch (indexPath.row) {
            case kCallTypeRow:
                left = tr_("Call Type");
                right = m_state.messageType == CallType::Both       ? tr_("Both")
                        : m_state.messageType == CallType::Incoming ? tr_("Incoming")
                                                                    : tr_("Outgoing");
                break;
            case kPersonRow:
                left = tr_("Person");
                right = m_state.selectedPerson ? DisplayText::displayName(*m_state.selectedPerson)
                                               : tr_("All");
                break;
            default:
                left = tr_("Exclusions");
                // The row has room for one entry: the first excluded period if there is one, else
                // the first excluded person. With two periods and three persons only the first
                // period is named.
                if (!m_state.periodArray.empty()) {
                    right = fromUtf8(m_state.periodArray.front().description());
                } else if (!m_state.excludedPersonArray.empty()) {
                    right = fromUtf8(m_state.excludedPersonArray.front().name());
                } else {
                    right = tr_("None");
                }
                break;
        }
    } else if (indexPath.row == kDurationRow) {
        left = tr_("Call Duration");
        right = DisplayText::durationText(m_msgCount);
    } else {
        left = tr_("Duration Left");
        // A quota of 0 or less means that none is set, so there is nothing to be left over and a
        // dash stands in the row.
        if (m_state.callquota <= 0) {
            right = QStringLiteral("-");
        } else {
            // The quota is in minutes and the count in seconds: a quota of 100 with 4500 seconds
            // used leaves 6000 - 4500 = 1500. Usage beyond the quota shows as 0, not as a negative
            // time. The quota is widened before it is multiplied, so a large one cannot overflow
            // an int.
            const std::int64_t left_seconds =
                std::max<std::int64_t>(0, std::int64_t{m_state.callquota} * 60 - m_msgCount);
            right = DisplayText::durationText(left_seconds);
        }
        cell->setAccessoryType(ui::UITableViewCellAccessoryType::None);
        cell->setSelectionStyle(ui::UITableViewCellSelectionStyle::None);
    }
    auto leftLabel = rowLabel(left, true);
    auto rightLabel = rowLabel(right, false);
    // The row's width less its margins and disclosure: 255 points in a
    // table 320 wide.
    const double width = 255 + std::max(0.0, tableView->bounds().width - 320);
    ui::UILabel::layoutSideBySide(*leftLabel, *rightLabel, {10, 10, width, 20}, 6);
    cell->contentView()->addSubview(leftLabel);
    cell->contentView()->addSubview(rightLabel);
    return cell;
}

double RootViewController::heightForRowAtIndexPath(ui::UITableView*,
                                                   const ui::NSIndexPath& indexPath) {
    // These heights, with those of the headers and footers, have to add up to no more than the
    // table's own height, as the table does not scroll.
    return indexPath.section == kDateSection ? 60 : 40;
}

double RootViewController::heightForHeaderInSection(ui::UITableView*, int section) {
    return section == kDateSection ? 47 : 1;
}

double RootViewController::heightForFooterInSection(ui::UITableView*, int) {
    return 5;
}

std::shared_ptr<ui::UIView> RootViewController::viewForHeaderInSection(ui::UITableView* tableView,
                                                                       int section) {
    const double width = tableView->bounds().width;
    if (section != kDateSection) {
        return std::make_shared<ui::UIView>(ui::CGRect{0, 0, width, 1});
    }
    auto header = std::make_shared<ui::UIView>(ui::CGRect{0, 0, width, 47});
    auto label = std::make_shared<ui::UILabel>(ui::CGRect{20, 17, width - 40, 24});
    label->setText(tr_("Filter By"));
    label->setFont(ui::UIFont::boldSystemFontOfSize(17));
    label->setTextColor(QColor(76, 86, 108));
    label->setShadowColor(ui::UIColor::whiteColor());
    label->setShadowOffset({0, 1});
    header->addSubview(label);
    return header;
}

std::shared_ptr<ui::UIView> RootViewController::viewForFooterInSection(ui::UITableView* tableView,
                                                                       int) {
    return std::make_shared<ui::UIView>(ui::CGRect{0, 0, tableView->bounds().width, 5});
}

void RootViewController::didSelectRowAtIndexPath(ui::UITableView* tableView,
                                                 const ui::NSIndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (indexPath.section == kDateSection) {
        datePickView();
    } else if (indexPath.section == kFilterSection) {
        switch (indexPath.row) {
            case kCallTypeRow:
                showMessageTypeMenu();
                break;
            case kPersonRow:
                showPersonSelectView();
                break;
            case kExclusionsRow:
                showExcludedView();
                break;
            default:
                // The Duration Left row has no branch of its own: a tap there only clears the
                // selection, which fits its missing arrow.
                break;
        }
    } else if (indexPath.section == kTotalsSection && indexPath.row == kDurationRow) {
        showDetails();
    }
}

// --- Call type menu -----------------------------------------------------------------

void RootViewController::showMessageTypeMenu() {
    // The sheet is kept in a member so that the destructor can take this screen off it as
    // delegate. The three titles have to stay in the order of kCallTypeOfButton, which turns the
    // tapped index into a type.
    m_callTypeSheet = std::make_shared<ui::UIActionSheet>(
        tr_("Call Type"), this, tr_("Cancel"), QString(),
        QStringList{tr_("Both"), tr_("Incoming"), tr_("Outgoing")});
    m_callTypeSheet->showInView(view());
}

void RootViewController::actionSheetClickedButtonAtIndex(ui::UIActionSheet*, int buttonIndex) {
    // The test keeps the index inside kCallTypeOfButton, so that any button other than the three
    // types changes nothing. Index 1, for example, gives Incoming.
    if (buttonIndex < 0 || buttonIndex > 2) {
        return;
    }
    m_state.messageType = kCallTypeOfButton[buttonIndex];
    refreshFilterTable();
    updateMessageCount();
}

// --- The other screens ---------------------------------------------------------------

namespace {

void pushOnto(ui::UINavigationController* navigation,
              const std::shared_ptr<ui::UIViewController>& screen) {
    if (navigation != nullptr && screen) {
        navigation->pushViewController(screen, true);
    }
}

}  // namespace

void RootViewController::datePickView() {
    if (!m_dvController) {
        m_dvController =
            std::make_shared<DateViewController>(m_state, [this] { filtersChanged(); });
        m_dvController->setDateFormatter([this](TimePoint time) { return m_dates.text(time); });
    }
    // The date screen is made once and kept, so it has to be given the current range at each
    // opening or it would show that of its last visit.
    m_dvController->setDates(m_state.from, m_state.to);
    pushOnto(navigationController(), m_dvController);
}

void RootViewController::showPersonSelectView() {
    if (!m_psController) {
        m_psController =
            std::make_shared<PersonSelectViewController>(m_state, [this] { filtersChanged(); });
    }
    pushOnto(navigationController(), m_psController);
}

void RootViewController::showExcludedView() {
    if (!m_evController) {
        m_evController = std::make_shared<ExcludedViewController>(m_state);
    }
    // It always opens out of editing mode.
    m_evController->leaveEditAction();
    pushOnto(navigationController(), m_evController);
}

void RootViewController::showPreferencesView() {
    if (!m_pvController) {
        m_pvController =
            std::make_shared<PreferencesViewController>(m_state, [this] { confirmClearDB(); });
        m_pvController->setBackgroundColor(ui::UIColor::groupTableViewBackgroundColor());
    }
    // Its view is loaded before it is told the current values.
    m_pvController->view();
    m_pvController->hideSelection();
    // Day 0 tells the settings screen that no cycle day is in force. With cycleDay 15 it gets 15
    // in billing cycle mode and 0 in any other mode, although the state keeps the 15.
    m_pvController->setSelectionDay(
        m_state.saveFromDate == RangeMode::BillingCycle ? m_state.cycleDay : 0);
    m_pvController->setBadgeType(m_state.badgeType);
    pushOnto(navigationController(), m_pvController);
}

void RootViewController::showAboutView() {
    if (!m_aboutController) {
        m_aboutController = std::make_shared<AboutViewController>();
        m_aboutController->setBackgroundColor(ui::UIColor::groupTableViewBackgroundColor());
    }
    pushOnto(navigationController(), m_aboutController);
}

bool RootViewController::showHelp() {
    ui::UINavigationController* navigation = navigationController();
    // Help is refused while a progress display is up, since its delayed work pushes a screen of
    // its own, and while the top screen has a modal one over it.
    if (navigation == nullptr || m_aHUD || navigation->topViewController() == nullptr ||
        navigation->topViewController()->modalViewController() != nullptr) {
        return false;
    }
    if (m_aboutController) {
        const auto& stack = navigation->viewControllers();
        // The About screen is a single kept object and may be on the stack already. It is not
        // pushed a second time then, and the answer is whether it is the one on top.
        if (std::find(stack.begin(), stack.end(), m_aboutController) != stack.end()) {
            return navigation->topViewController() == m_aboutController.get();
        }
    }
    showAboutView();
    // The stack is asked again, so true means that the About screen really is on top after the
    // push.
    return navigation->topViewController() == m_aboutController.get();
}

void RootViewController::showChart() {
    // The progress display is drawn before the chart's counts block the loop.
    constexpr double kChartDelay = 0.1;
    // The display stays up until generateChart takes it down, which it does on success and on
    // failure alike.
    presentSheet(0);
    ui::DelayedCall::after(kChartDelay, weak_from_this(), [this] { generateChart(); });
}

// --- Reports and charts -------------------------------------------------------------

void RootViewController::presentSheet(int kind) {
    // An earlier display is hidden first. Replacing the pointer alone would let go of it without
    // the call that hides it.
    killHUD();
    // Over the window that holds this screen (the key window before it has one).
    m_aHUD = std::make_shared<ui::UIProgressHUD>(view()->window());
    m_aHUD->setText(kind != 0 ? tr_("Generating Report. Please wait.")
                              : tr_("Generating Chart. Please wait."));
    m_aHUD->show(true);
}

void RootViewController::killHUD() {
    if (m_aHUD) {
        m_aHUD->show(false);
        m_aHUD.reset();
    }
}

// --- Report and call list ---------------------------------------------------------

void RootViewController::sortRecords(std::vector<CallRecord>& records) {
    CallRecord::sortByDate(records.begin(), records.end());
}

void RootViewController::showReport() {
    // Both conditions count: if a report is marked as pending but its display has gone, a new
    // press starts again and is not ignored.
    if (m_reportPending && m_aHUD && m_aHUD->isShowing()) {
        return;  // one report at a time: the first press is still being answered
    }
    m_reportPending = true;
    presentSheet(1);
    // Later, so that the progress display is drawn before the counting blocks
    // the event loop.
    ui::DelayedCall::after(kSheetDelay, weak_from_this(), [this] { generateReport(); });
}

void RootViewController::generateReport() {
    // Cleared before anything can fail, so that the early return below leaves the button ready for
    // another press.
    m_reportPending = false;
    std::vector<CallRecord> records;
    SqliteFailure failure;
    // The report takes both call types and, with the null person filter, every person, whatever
    // the table has chosen. Only the dates, the exclusions in countFilter and the billing plan
    // carry over.
    if (!CallHelper::countCallsFrom(CallType::Both, m_state.from, m_state.to, nullptr,
                                    m_state.countFilter(), m_state.billingPlan, &records,
                                    &failure)) {
        // No report of a part of the calls: the screen stays as it was.
        killHUD();
        showReadFailure(failure);
        return;
    }
    if (!m_rvController) {
        m_rvController = std::make_shared<ReportViewController>(
            m_state, [this](const SqliteFailure& why) { showReadFailure(why); });
    } else {
        // The report screen is used again, so the rows of the last report have to go before new
        // ones are added.
        m_rvController->removeRows();
    }
    m_rvController->view()->setBackgroundColor(ui::UIColor::groupTableViewBackgroundColor());
    m_rvController->setFrom(m_state.from);
    m_rvController->setTo(m_state.to);
    sortRecords(records);
    m_rvController->initWithData(records, CallType::Both, m_state.billingPlan);
    records = {};

    killHUD();
    ui::UINavigationController* navigation = navigationController();
    // The report may be on top already, when it has been filled anew in place; pushing the same
    // screen twice is avoided.
    if (navigation != nullptr && navigation->topViewController() != m_rvController.get()) {
        navigation->pushViewController(m_rvController, true);
    }
}

void RootViewController::showDetails() {
    sortRecords(m_tmpData);
    if (!m_recordController) {
        // The call list gets a pointer to m_tmpData, not a list of its own. publishRecords
        // compares this pointer to decide whether the open list needs a redraw.
        m_recordController = std::make_shared<RecordViewController>(&m_tmpData, m_state);
    }
    m_recordController->setData(&m_tmpData);
    m_recordController->setTitle1(m_state.messageType == CallType::Incoming   ? tr_("Incoming")
                                  : m_state.messageType == CallType::Outgoing ? tr_("Outgoing")
                                                                              : tr_("Details"));
    pushOnto(navigationController(), m_recordController);
}

// --- The pie and bar charts ------------------------------------------------------------

void RootViewController::generateChart() {
    // Counted first, into lists of their own: a failed read leaves the
    // chart lists, the call list and the screen as they were.
    std::vector<Person> persons;
    std::vector<std::int64_t> counts;
    std::vector<CallRecord> records;
    records.reserve(m_tmpData.size());
    SqliteFailure failure;
    std::optional<CallCounter::Totals> totals;
    QString kind;
    bool grouped = false;
    if (m_state.messageType == CallType::Incoming) {
        grouped = CallHelper::countIncomingGroupFrom(m_state.from, m_state.to, persons, counts,
                                                     m_state.countFilter(), m_state.billingPlan,
                                                     &failure);
        kind = tr_("Received Calls");
    } else if (m_state.messageType == CallType::Outgoing) {
        grouped = CallHelper::countOutgoingGroupFrom(m_state.from, m_state.to, persons, counts,
                                                     m_state.countFilter(), m_state.billingPlan,
                                                     &failure);
        kind = tr_("Sent Calls");
    } else {
        grouped = CallHelper::countGroupFrom(m_state.from, m_state.to, persons, counts,
                                             m_state.countFilter(), m_state.billingPlan, &failure);
        kind = tr_("All Calls");
    }
    // The second read runs only if the first succeeded. totals is therefore empty if either
    // failed, and the one test below covers both, with failure filled by the read that went wrong.
    if (grouped) {
        totals = CallHelper::countCallsFrom(m_state.messageType, m_state.from, m_state.to, nullptr,
                                            m_state.countFilter(), m_state.billingPlan, &records,
                                            &failure);
    }
    if (!totals) {
        killHUD();
        showReadFailure(failure);
        return;
    }
    if (!m_cvController) {
        m_cvController = std::make_shared<ChartViewController>();
    } else {
        // The chart screen is kept between charts, so the earlier pie is taken off before a new
        // one is added.
        for (const auto& previous : m_cvController->view()->subviews()) {
            previous->removeFromSuperview();
        }
    }
    ui::UIView* screen = m_cvController->view();
    // The lists are kept in members because the Bar Chart button uses them later, when this method
    // has long returned.
    m_pArray = std::move(persons);
    m_cArray = std::move(counts);
    m_max = totals->total();
    // These records are of all persons, so for now m_tmpData may hold more than the person filter
    // allows. The next successful updateMessageCount, as from viewWillAppear, brings the filtered
    // list back.
    publishRecords(std::move(records));

    // Contacts with no call time do not count: for 120, 0 and 45 seconds the title says 2.
    const auto contacts = std::count_if(m_cArray.begin(), m_cArray.end(),
                                        [](std::int64_t seconds) { return seconds > 0; });
    const QString title =
        QStringLiteral("%1\n%2 : %3\n%4 : %5\n%6 : %7")
            .arg(kind, tr_("From"), m_state.from ? m_dates.text(*m_state.from) : QString(),
                 tr_("To"), m_state.to ? m_dates.text(*m_state.to) : QString(), tr_("count", "Num"),
                 QString::number(contacts));

    auto chart =
        std::make_shared<FullPieView>(m_cArray, m_pArray, ChartViewController::kChartFrame, m_max);
    screen->addSubview(chart);
    chart->setBackgroundColor(ui::UIColor::clearColor());
    chart->updateTitle(title);

    screen->setBackgroundColor(ui::UIColor::groupTableViewBackgroundColor());
    m_cvController->navigationItem()->setRightBarButtonItem(std::make_shared<ui::UIBarButtonItem>(
        tr_("Bar Chart"), ui::UIBarButtonItemStyle::Plain, [this] { showBarChart(); }));

    killHUD();
    pushOnto(navigationController(), m_cvController);
}

void RootViewController::showBarChart() {
    // A new screen for each opening, unlike the others, so there are no bars of an earlier chart
    // to remove.
    auto barChart = std::make_shared<BarChartController>();
    barChart->view()->setBackgroundColor(ui::UIColor::groupTableViewBackgroundColor());
    barChart->init(m_cArray, m_pArray);
    pushOnto(navigationController(), barChart);
}

// --- Sync and clear -------------------------------------------------------------------

void RootViewController::showNotice(const QString& title, const QString& message) {
    // One alert box serves all notices, so new text means that an earlier failure is no longer on
    // show. Both flags are cleared here, and a caller that shows a failure sets its own
    // afterwards.
    m_noticeShowsSyncError = false;
    m_noticeShowsReadFailure = false;
    m_alertBox->setTitle(title);
    m_alertBox->setMessage(message);
    m_alertBox->show();
}

void RootViewController::syncDB() {
    SettingsFile settings = SettingsFile::load();
    std::string reason;
    std::string saveFailure;
    // The result comes in three parts: the code decides what the user sees, while reason and
    // saveFailure are only logged. A failed save of the settings by itself thus raises no alert.
    const int code = SyncCycle::syncCallStore(settings, &reason, &saveFailure);
    if (!saveFailure.empty()) {
        SystemLog::log(saveFailure);
    }
    // The alert gives the code; why it failed goes to the log.
    if (code != CallHelper::kSyncOK) {
        SystemLog::log("sync failed: error code " + std::to_string(code) + " (" + reason + ")");
    } else if (!reason.empty()) {
        SystemLog::log("sync kept nothing: " + reason);
    }
    if (code != CallHelper::kSyncOK) {
        showNotice(tr_("ERROR!"), QStringLiteral("%1 : %2").arg(tr_("error code")).arg(code));
        // Set after showNotice, which has just cleared it. It lets the next good sync close this
        // alert and no other.
        m_noticeShowsSyncError = true;
    } else {
        dropSyncError();
    }
}

void RootViewController::dropSyncError() {
    // The alert is closed only if it still shows the sync error; a notice that has since taken its
    // place has cleared the flag and stays open.
    if (m_noticeShowsSyncError && m_alertBox->isVisible()) {
        m_alertBox->dismissWithClickedButtonIndex(0, false);
    }
    m_noticeShowsSyncError = false;
}

void RootViewController::dropReadFailure() {
    if (m_noticeShowsReadFailure && m_alertBox->isVisible()) {
        m_alertBox->dismissWithClickedButtonIndex(0, false);
    }
    m_noticeShowsReadFailure = false;
}

void RootViewController::confirmClearDB() {
    m_confirmEmptyDBBox->show();
}

void RootViewController::alertViewClickedButtonAtIndex(ui::UIAlertView* alert, int buttonIndex) {
    // In the question Cancel is button 0 and OK is button 1, so only OK clears the store. Taps on
    // the notice alert arrive here too and end at the tag test.
    if (alert != nullptr && alert->tag() == kConfirmClearTag && buttonIndex == 1) {
        clearDB();
    }
}

void RootViewController::clearDB() {
    {
        SettingsFile settings = SettingsFile::load();
        std::string reason;
        std::string saveFailure;
        // This block has its own settings object, which is gone before saveLastDate and syncDB
        // load the file again. On failure the method returns before the state, the chosen person
        // and the lists are touched.
        const bool cleared = SyncCycle::clearCallStore(settings, &reason, &saveFailure);
        if (!saveFailure.empty()) {
            SystemLog::log(saveFailure);
        }
        if (!cleared) {
            SystemLog::log(reason);
            showNotice(tr_("Clear DB"),
                       tr_("Some problems have occurred.\nClear DB is not successful"));
            return;
        }
    }
    showNotice(tr_("Clear DB"), tr_("Clear DB is successful"));
    // The chosen person goes before the recount, as the cleared store may no longer hold any call
    // with that contact and the filter would then leave nothing to show.
    m_state.selectedPerson.reset();
    refreshFilterTable();
    saveLastDate();
    // This replaces the success text in the same alert box. If the sync that follows fails, its
    // error takes the place of this text in turn; if it succeeds, the text stays, because neither
    // flag is set for it.
    showNotice(kTitle, tr_("Resyncing with default recent call history database"));
    syncDB();
    // Rebuilt without comparing marks, since the old list is of the store before it was cleared.
    // The count and the redraw follow, so that they show what the sync has copied.
    rebuildPersonArray();
    updateMessageCount();
    refreshFilterTable();
}

// --- The contact list -----------------------------------------------------------------

std::pair<std::int64_t, std::int64_t> RootViewController::callStoreMark() {
    // The mark is the pair of last sync dates in the settings file, with 0 for a key that is
    // missing. A file that has never seen a sync gives {0, 0}.
    const SettingsFile settings = SettingsFile::load();
    return {settings.integerValue(SettingsKeys::kLastSyncRDate, 0),
            settings.integerValue(SettingsKeys::kLastSyncSDate, 0)};
}

void RootViewController::rebuildPersonArray() {
    std::vector<Person> persons;
    SqliteFailure failure;
    if (!CallHelper::getUniquePerson(persons, &failure)) {
        // The list stays as it was, and is built again after the next sync.
        m_personArrayMark = {-1, -1};
        showReadFailure(failure);
        return;
    }
    m_personArrayMark = callStoreMark();
    m_state.personArray = std::move(persons);
    // An open contact screen reads personArray directly. Its rows have to be drawn again, or a tap
    // could choose by position from a list other than the one shown.
    if (m_psController && m_psController->isViewLoaded()) {
        m_psController->tableView()->reloadData();
    }
}

void RootViewController::rebuildPersonArrayIfCallsCopied() {
    // Any difference counts, not just a later date, so the list is also rebuilt when a mark has
    // gone back or was set to {-1, -1} by a failed build.
    if (callStoreMark() != m_personArrayMark) {
        rebuildPersonArray();
    }
}

}  // namespace tollmeter
