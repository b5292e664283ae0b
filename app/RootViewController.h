#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/CallRecord.h"
#include "engine/Person.h"
#include "platform/Clock.h"
#include "platform/SqliteFailure.h"
#include "settings/MeterState.h"
#include "toolkit/MediumDateFormat.h"
#include "toolkit/UIActionSheetDelegate.h"
#include "toolkit/UIAlertViewDelegate.h"
#include "toolkit/UITableViewDataSource.h"
#include "toolkit/UITableViewDelegate.h"
#include "toolkit/UIViewController.h"

namespace tollmeter::ui {
class UIActionSheet;
class UIAlertView;
class UIButton;
class UIProgressHUD;
class UITableView;
}  // namespace tollmeter::ui

namespace tollmeter {

class AboutViewController;
class ChartViewController;
class DateViewController;
class PersonSelectViewController;
class ExcludedViewController;
class PreferencesViewController;
class RecordViewController;
class ReportViewController;

// The main screen: it owns the application's filter and preference state
// (MeterState) and hands each screen it opens the state that screen reads
// or edits, with its own commands (recount, confirm the clear, tell of a
// failed read) as callbacks. It keeps the results of its counts, the filter
// table and the openers. Main thread only.
class RootViewController : public ui::UIViewController,
                           public ui::UITableViewDataSource,
                           public ui::UITableViewDelegate,
                           public ui::UIAlertViewDelegate,
                           public ui::UIActionSheetDelegate {
public:
    // Tags of the two alerts.
    static constexpr int kNoticeAlertTag = 0;
    static constexpr int kConfirmClearTag = 1;

    RootViewController();
    ~RootViewController() override;

    // --- Called by the shell -------------------------------------------------
    void setUpComponents();
    void loadUpContent();  // the foreground refresh
    void saveLastDate();   // writes the state to the settings file, sets the badge

    // The filters and preferences every screen shares, changed in place.
    MeterState& state() { return m_state; }
    const MeterState& state() const { return m_state; }

    // --- Commands (the other screens reach them through the callbacks the
    // openers hand them) ------------------------------------------------------
    // Recounts into msgCount and tmpData (sorted oldest first), both
    // directions in one read of the call store. When the store cannot be
    // read, both stay as they were and the notice says why.
    void updateMessageCount();
    void refreshFilterTable();  // reload the filter table (deferred redraw)
    // A filter changed in place: redraws the filter table and recounts.
    void filtersChanged();
    void syncDB();
    void confirmClearDB();
    void clearDB();

    // --- The results of the counts ---------------------------------------------
    std::vector<CallRecord>& tmpData() { return m_tmpData; }
    std::int64_t msgCount() const { return m_msgCount; }
    // Chart data, filled and read by the chart screens.
    std::vector<Person>& pArray() { return m_pArray; }
    std::vector<std::int64_t>& cArray() { return m_cArray; }
    std::int64_t& max() { return m_max; }

    ui::UITableView* filterTableView() const { return m_filterTableView.get(); }
    ui::UIAlertView* alertBox() const { return m_alertBox.get(); }
    ui::UIAlertView* confirmEmptyDBBox() const { return m_confirmEmptyDBBox.get(); }
    ui::UIButton* btnGenerateChart() const { return m_btnGenerateChart.get(); }
    ui::UIButton* btnReport() const { return m_btnReport.get(); }

    // --- Bound to the controls ------------------------------------------------
    void datePickView();
    void showMessageTypeMenu();
    void showPersonSelectView();
    void showExcludedView();
    void showDetails();
    void showPreferencesView();
    void showAboutView();
    // The desktop's Help key: the About screen over whatever screen is on
    // top, back to it with Back; not while a report or chart is being made
    // or a mail is being written. True when About is shown.
    bool showHelp();
    void showChart();
    void showReport();

    // --- Reports and charts ---------------------------------------------------
    // Shows the progress display over the window: "Generating Report. Please
    // wait." for a nonzero kind, "Generating Chart. Please wait." for 0.
    void presentSheet(int kind);
    // Hides and releases the progress display, if one is shown.
    void killHUD();
    ui::UIProgressHUD* aHUD() const { return m_aHUD.get(); }

    // --- Report and call list -------------------------------------------------
    // Counts every contact's calls of both directions over [from, to] (the
    // contact and call type filters do not apply), builds the report's month
    // rows, takes the progress display down and pushes the report.
    void generateReport();
    ReportViewController* rvController() const { return m_rvController.get(); }
    RecordViewController* recordController() const { return m_recordController.get(); }
    // Sorts a record list by date, oldest first (CallRecord::compare); calls
    // of the same second keep their order.
    static void sortRecords(std::vector<CallRecord>& records);

    // --- The pie and bar charts -----------------------------------------------
    // Builds the pie chart of the range and call type (all contacts) into
    // the chart screen and pushes it: pArray and cArray receive the
    // per-person billed seconds, max their total, tmpData the counted calls.
    void generateChart();
    // Opens a new bar chart screen over pArray and cArray (the "Bar Chart"
    // button of the pie chart screen); the lists are left sorted by seconds.
    void showBarChart();
    ChartViewController* cvController() const { return m_cvController.get(); }

    // The dates as this screen shows them (made at set-up for the phone's
    // date locale).
    const MediumDateFormat& dates() const { return m_dates; }
    // The call type menu while it is shown or after it was shown.
    ui::UIActionSheet* callTypeSheet() const { return m_callTypeSheet.get(); }

    // --- Preferences and exclusions -------------------------------------------
    // The preferences and exclusion screens once they were opened, else null.
    PreferencesViewController* pvController() const { return m_pvController.get(); }
    ExcludedViewController* evController() const { return m_evController.get(); }

    // --- UIViewController -----------------------------------------------------
    void loadView() override;
    void viewDidLayoutSubviews() override;
    void viewWillAppear(bool animated) override;

    // --- Table, alerts, action sheet ----------------------------------------
    int numberOfSectionsInTableView(ui::UITableView* tableView) override;
    int numberOfRowsInSection(ui::UITableView* tableView, int section) override;
    std::shared_ptr<ui::UITableViewCell> cellForRowAtIndexPath(
        ui::UITableView* tableView, const ui::NSIndexPath& indexPath) override;
    double heightForRowAtIndexPath(ui::UITableView* tableView,
                                   const ui::NSIndexPath& indexPath) override;
    double heightForHeaderInSection(ui::UITableView* tableView, int section) override;
    double heightForFooterInSection(ui::UITableView* tableView, int section) override;
    std::shared_ptr<ui::UIView> viewForHeaderInSection(ui::UITableView* tableView,
                                                       int section) override;
    std::shared_ptr<ui::UIView> viewForFooterInSection(ui::UITableView* tableView,
                                                       int section) override;
    void didSelectRowAtIndexPath(ui::UITableView* tableView,
                                 const ui::NSIndexPath& indexPath) override;
    void alertViewClickedButtonAtIndex(ui::UIAlertView* alert, int buttonIndex) override;
    void actionSheetClickedButtonAtIndex(ui::UIActionSheet* sheet, int buttonIndex) override;

    // Puts the notice up with why the call store could not be read (the
    // figures shown stay those of the last count; DisplayText::readFailureText).
    void showReadFailure(const SqliteFailure& failure);

protected:
    // Puts the one notice alert up (or updates it while it is up) with a new
    // title and message.
    virtual void showNotice(const QString& title, const QString& message);

private:
    // Makes `records` the call list (tmpData), sorted oldest first, and
    // draws the call list anew while it shows it.
    void publishRecords(std::vector<CallRecord> records);
    // The contact list from the call store (getUniquePerson), and again after
    // a sync whenever calls were copied since it was built.
    void rebuildPersonArray();
    void rebuildPersonArrayIfCallsCopied();
    // What changes whenever calls are copied into the call store, by this
    // program or the daemon: the two sync watermarks, which move only past a
    // copied call.
    static std::pair<std::int64_t, std::int64_t> callStoreMark();
    // Takes the notice down when it still shows a sync error that a later
    // sync has overtaken.
    void dropSyncError();
    // Takes the notice down when it still tells of a failed read that a
    // later count has overtaken.
    void dropReadFailure();

    MeterState m_state;
    std::pair<std::int64_t, std::int64_t> m_personArrayMark{-1, -1};
    bool m_noticeShowsSyncError = false;
    bool m_noticeShowsReadFailure = false;
    std::vector<CallRecord> m_tmpData;
    std::int64_t m_msgCount = 0;
    std::vector<Person> m_pArray;
    std::vector<std::int64_t> m_cArray;
    std::int64_t m_max = 0;

    // The filter table's width its rows were laid out for.
    double m_filterRowsWidth = 320;
    std::shared_ptr<ui::UITableView> m_filterTableView;
    std::shared_ptr<ui::UIButton> m_btnGenerateChart;
    std::shared_ptr<ui::UIButton> m_btnReport;
    std::shared_ptr<ui::UIAlertView> m_alertBox;
    std::shared_ptr<ui::UIAlertView> m_confirmEmptyDBBox;
    std::shared_ptr<ui::UIProgressHUD> m_aHUD;
    std::shared_ptr<ui::UIActionSheet> m_callTypeSheet;
    MediumDateFormat m_dates;

    std::shared_ptr<DateViewController> m_dvController;
    std::shared_ptr<PersonSelectViewController> m_psController;
    std::shared_ptr<AboutViewController> m_aboutController;
    // The chart screen.
    std::shared_ptr<ChartViewController> m_cvController;
    // The report and the call list.
    std::shared_ptr<ReportViewController> m_rvController;
    std::shared_ptr<RecordViewController> m_recordController;
    bool m_reportPending = false;

    // --- Preferences and exclusions -------------------------------------------
    std::shared_ptr<PreferencesViewController> m_pvController;
    std::shared_ptr<ExcludedViewController> m_evController;
};

}  // namespace tollmeter
