/*
 * Drives a RootViewController against a simulated device and checks what syncing the call history
 * and clearing the call store do to the stored rows, the two sync watermarks, the contact filter
 * and the notices on screen. The fixture fixes the time zone and the clock; a test then puts
 * calls, settings or a fault on the device and calls show(), whose content load performs the first
 * sync. RecordingRoot notes the device's condition at the moment of each notice, so the tests can
 * check the order of steps inside one button press as well as the end result. CapturedErrors does
 * the same job for the log text.
 */
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/RootViewController.h"
#include "platform/Clock.h"
#include "settings/SettingsFile.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestDevice.h"
#include "toolkit/UIAlertView.h"
#include "toolkit/UINavigationController.h"
#include "toolkit/UITableView.h"
#include "toolkit/UITestSupport.h"
#include "toolkit/UIWindow.h"

namespace tollmeter {
namespace {

using test::localTime;
using test::ScopedTimeZone;
using test::TestDevice;
using ui::UITestSupport;

// Loads the settings afresh on each call, so it sees what has been saved and not a cached value. A
// missing key reads as 0, just like a stored 0; tests that must tell the two apart use contains()
// instead.
std::int64_t watermark(const char* key) {
    return SettingsFile::load().integerValue(key, 0);
}

// Everything the process writes to its standard error while the object
// lives: the copy of each line the system log gets (outside a systemd
// service).
class CapturedErrors {
public:
    CapturedErrors() : m_environment({{"JOURNAL_STREAM", std::nullopt}}) {
        // Text still buffered from before goes to the real standard error; without this flush it
        // would land in the capture.
        std::fflush(stderr);
        m_file = std::tmpfile();
        // This duplicate is the only way back to the original standard error once dup2 has
        // replaced the descriptor.
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(::fileno(m_file), STDERR_FILENO);
    }
    ~CapturedErrors() {
        // The flush has to come before the descriptor is restored, or the last buffered text would
        // go to the real standard error.
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        std::fclose(m_file);
    }
    // A copy would restore and close the same descriptor and file a second time.
    CapturedErrors(const CapturedErrors&) = delete;
    CapturedErrors& operator=(const CapturedErrors&) = delete;

    std::string text() {
        std::fflush(stderr);
        std::string all;
        // Descriptor 2 shares its file offset with m_file after dup2. Rewinding moves both, and
        // reading up to the end leaves both at the end, so later error output is appended and
        // text() can be called again.
        std::rewind(m_file);
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, m_file)) > 0;) {
            all.append(buffer, n);
        }
        return all;
    }

private:
    // Declared first, so it is set before the redirection starts and undone after the destructor
    // body has put standard error back.
    test::ScopedEnvironment m_environment;
    std::FILE* m_file = nullptr;
    int m_saved = -1;
};

// What the device held at the moment a notice was given.
struct Notice {
    QString title;
    QString message;
    std::int64_t received = 0;
    std::int64_t sent = 0;
    // The number of rows in the call store, not in a table on screen.
    std::size_t rows = 0;
    bool contactStored = false;
};

// The main screen, keeping every notice it puts up.
class RecordingRoot : public RootViewController {
public:
    explicit RecordingRoot(const TestDevice& device) : m_device(device) {}

    std::vector<Notice> notices;

protected:
    void showNotice(const QString& title, const QString& message) override {
        // The values are given by position and must follow the order of Notice's fields. They are
        // read before the base class shows the alert, so they describe the device as the
        // controller left it when it asked for the notice.
        notices.push_back({title, message, watermark("lastsyncrdate"), watermark("lastsyncsdate"),
                           m_device.storeRows().size(),
                           SettingsFile::load().contains("lastrecordnumber")});
        RootViewController::showNotice(title, message);
    }

private:
    // Not owned. The fixture declares its device before rv, so the device is destroyed after the
    // controller's last fixture reference.
    const TestDevice& m_device;
};

class SyncClearTest : public ::testing::Test {
protected:
    void SetUp() override {
        UITestSupport::reset();
        // Ten in the morning on 20 March 2026, two weeks after the calls that addCallsAndFilter()
        // adds. Because the clock stands still, a test can compare a time with Clock::now()
        // exactly.
        Clock::setNow(localTime(2026, 3, 20, 10));
        device.seed();
    }
    void TearDown() override {
        UITestSupport::reset();
        Clock::reset();
    }

    // Set-up and one foreground refresh, then the screen in a window.
    void show() {
        // Calls, settings and faults meant for the first sync must be in place before this point,
        // since notices may already have been recorded when show() returns.
        rv = std::make_shared<RecordingRoot>(device);
        rv->setUpComponents();
        rv->loadUpContent();
        navigation = std::make_shared<ui::UINavigationController>(rv);
        window = std::make_shared<ui::UIWindow>();
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        UITestSupport::processEvents();
    }

    // Gives the summary of the cell at index path {1, 1}, after pending events have run so that a
    // reload has taken effect. The result is a null string when that cell is not visible.
    QString personRow() {
        UITestSupport::processEvents();
        for (const auto& cell : UITestSupport::visibleCells(rv->filterTableView())) {
            if (cell.indexPath == ui::NSIndexPath{1, 1}) {
                return cell.summary();
            }
        }
        return {};
    }

    // An incoming and an outgoing call, and the second number as the
    // contact filter.
    void addCallsAndFilter() {
        // The two directions get different days, so a test notices if the received and sent
        // watermarks are swapped.
        incoming = localTime(2026, 3, 5, 9);
        outgoing = localTime(2026, 3, 6, 9);
        device.addCall("5550001", incoming, 60, false);
        device.addCall("5550002", outgoing, 30, true);
        device.writeSettings({{"lastrecordnumber", "<string>5550002</string>"}});
    }

    // Declared ahead of the other members, so the zone is in force before the device is built and
    // before localTime() turns a date into a time.
    ScopedTimeZone zone{"Asia/Singapore"};
    TestDevice device;
    TimePoint incoming = 0;
    TimePoint outgoing = 0;
    std::shared_ptr<RecordingRoot> rv;
    std::shared_ptr<ui::UINavigationController> navigation;
    std::shared_ptr<ui::UIWindow> window;
};

TEST_F(SyncClearTest, FirstSyncStoresTheLatestDatesPlusOne) {
    addCallsAndFilter();
    show();
    EXPECT_TRUE(rv->notices.empty());
    EXPECT_EQ(device.storeRows().size(), 2u);
    // Each direction has its own watermark, one second past its latest call. A call at time t
    // stores t + 1, so a following sync that starts from there does not meet the same call again.
    EXPECT_EQ(watermark("lastsyncrdate"), incoming + 1);
    EXPECT_EQ(watermark("lastsyncsdate"), outgoing + 1);

    // Nothing new: the next sync copies nothing and keeps the watermarks.
    rv->syncDB();
    EXPECT_EQ(device.storeRows().size(), 2u);
    EXPECT_EQ(watermark("lastsyncrdate"), incoming + 1);
    EXPECT_EQ(watermark("lastsyncsdate"), outgoing + 1);
}

TEST_F(SyncClearTest, ConfirmedClearEmptiesResyncsAndDropsTheContactFilter) {
    addCallsAndFilter();
    show();
    // The filter has to be in force here, or its absence after the clear would prove nothing.
    ASSERT_TRUE(rv->state().selectedPerson.has_value());
    ASSERT_EQ(personRow(), QStringLiteral("Person | 5550002"));

    rv->confirmClearDB();
    ui::UIAlertView* confirm = UITestSupport::currentAlert();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm, rv->confirmEmptyDBBox());
    EXPECT_EQ(confirm->tag(), RootViewController::kConfirmClearTag);
    EXPECT_EQ(confirm->title(), QStringLiteral("Confirm Action"));
    EXPECT_EQ(confirm->message(),
              QStringLiteral("Do you want to clear the database maintained by Voxtally?\n\nTake "
                             "note that this will not clear the default iPhone Recent Call "
                             "database"));
    EXPECT_EQ(confirm->buttonTitles(), (QStringList{"Cancel", "OK"}));
    EXPECT_EQ(confirm->cancelButtonIndex(), 0);
    // Index 1 is OK. The clear, both notices and the resync have run by the time the checks below
    // are made.
    ASSERT_TRUE(UITestSupport::pressButtonAtIndex(1));

    ASSERT_EQ(rv->notices.size(), 2u);
    EXPECT_EQ(rv->notices[0].title, QStringLiteral("Clear DB"));
    EXPECT_EQ(rv->notices[0].message, QStringLiteral("Clear DB is successful"));
    // No rows and zero watermarks at the first notice show that success is reported only after the
    // store and the sync dates have been reset.
    EXPECT_EQ(rv->notices[0].rows, 0u);
    EXPECT_EQ(rv->notices[0].received, 0);
    EXPECT_EQ(rv->notices[0].sent, 0);
    EXPECT_EQ(rv->notices[1].title, QStringLiteral("Voxtally"));
    EXPECT_EQ(rv->notices[1].message,
              QStringLiteral("Resyncing with default recent call history database"));
    // Still empty at the second notice: the resync is announced before it copies anything.
    EXPECT_EQ(rv->notices[1].rows, 0u);
    EXPECT_EQ(rv->notices[1].received, 0);
    EXPECT_EQ(rv->notices[1].sent, 0);
    EXPECT_FALSE(rv->notices[1].contactStored) << "the cleared filter is saved before the resync";

    // The resync brought the calls back and advanced the watermarks.
    EXPECT_EQ(device.storeRows().size(), 2u);
    EXPECT_EQ(watermark("lastsyncrdate"), incoming + 1);
    EXPECT_EQ(watermark("lastsyncsdate"), outgoing + 1);
    EXPECT_FALSE(rv->state().selectedPerson.has_value());
    EXPECT_EQ(personRow(), QStringLiteral("Person | All"));
    EXPECT_EQ(rv->state().personArray.size(), 2u);
    // 90 is 60 + 30, the lengths of both calls; the outgoing call alone would give 30.
    EXPECT_EQ(rv->msgCount(), 90);

    // What stays on screen is the last notice; its OK only closes it.
    ui::UIAlertView* notice = UITestSupport::currentAlert();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice, rv->alertBox());
    EXPECT_EQ(notice->tag(), RootViewController::kNoticeAlertTag);
    EXPECT_EQ(notice->title(), QStringLiteral("Voxtally"));
    EXPECT_EQ(notice->buttonTitles(), QStringList{"OK"});
    ASSERT_TRUE(UITestSupport::pressButtonAtIndex(0));
    EXPECT_EQ(UITestSupport::currentAlert(), nullptr);
    // No further notice and unchanged rows show that this OK does not start another clear,
    // although the confirmation was answered with an OK as well.
    EXPECT_EQ(rv->notices.size(), 2u);
    EXPECT_EQ(device.storeRows().size(), 2u);
}

TEST_F(SyncClearTest, CancelLeavesEverythingAlone) {
    addCallsAndFilter();
    show();
    rv->confirmClearDB();
    // Index 0 is the Cancel button.
    ASSERT_TRUE(UITestSupport::pressButtonAtIndex(0));
    EXPECT_EQ(UITestSupport::currentAlert(), nullptr);
    EXPECT_TRUE(rv->notices.empty());
    EXPECT_EQ(device.storeRows().size(), 2u);
    EXPECT_EQ(watermark("lastsyncrdate"), incoming + 1);
    EXPECT_EQ(watermark("lastsyncsdate"), outgoing + 1);
    EXPECT_TRUE(rv->state().selectedPerson.has_value());
}

TEST_F(SyncClearTest, FailingClearOnlyReportsTheProblem) {
    addCallsAndFilter();
    show();
    // The table goes only after show(), so the first sync succeeds and the clear is the step that
    // fails.
    TestDevice::exec(device.storePath(), "DROP TABLE call");
    rv->confirmClearDB();
    ASSERT_TRUE(UITestSupport::pressButtonAtIndex(1));
    // A single notice means that no resync was announced. The watermarks and the filter, in the
    // state and in the saved settings, must survive a failed clear.
    ASSERT_EQ(rv->notices.size(), 1u);
    EXPECT_EQ(rv->notices[0].title, QStringLiteral("Clear DB"));
    EXPECT_EQ(rv->notices[0].message,
              QStringLiteral("Some problems have occurred.\nClear DB is not successful"));
    EXPECT_EQ(watermark("lastsyncrdate"), incoming + 1);
    EXPECT_EQ(watermark("lastsyncsdate"), outgoing + 1);
    EXPECT_TRUE(rv->state().selectedPerson.has_value());
    EXPECT_TRUE(SettingsFile::load().contains("lastrecordnumber"));
}

TEST_F(SyncClearTest, SyncErrorShowsTheCodeAndKeepsTheWatermarks) {
    device.addCall("5550001", localTime(2026, 3, 5, 9), 60, false);
    // With the history file gone, the sync fails at its source, before it has a date to store.
    std::filesystem::remove(device.historyPath());
    show();
    ASSERT_EQ(rv->notices.size(), 1u);
    EXPECT_EQ(rv->notices[0].title, QStringLiteral("ERROR!"));
    EXPECT_EQ(rv->notices[0].message, QStringLiteral("error code : 1"));
    // Checked with contains() because watermark() would return 0 for a stored zero too.
    EXPECT_FALSE(SettingsFile::load().contains("lastsyncrdate"));
    EXPECT_FALSE(SettingsFile::load().contains("lastsyncsdate"));
    ui::UIAlertView* notice = UITestSupport::currentAlert();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->title(), QStringLiteral("ERROR!"));
    EXPECT_EQ(notice->message(), QStringLiteral("error code : 1"));
    // The refresh still completed.
    EXPECT_EQ(rv->state().to, Clock::now());
}

// The alert gives the code alone; the log says what failed, where and why.
TEST_F(SyncClearTest, SyncErrorLogsTheStepTheFileAndSqlitesReason) {
    device.addCall("5550001", localTime(2026, 3, 5, 9), 60, false);
    // The trigger aborts each insert into the store while the history stays readable, so the
    // failure comes from writing and gives code 5, not the 1 of a missing history.
    TestDevice::exec(device.storePath(),
                     "CREATE TRIGGER refuse BEFORE INSERT ON call BEGIN SELECT RAISE(ABORT, "
                     "'refused by the owner'); END;");
    // Must exist before show(), because the sync that fails runs inside it.
    CapturedErrors errors;
    show();
    ASSERT_FALSE(rv->notices.empty());
    EXPECT_EQ(rv->notices[0].message, QStringLiteral("error code : 5"));
    const std::string log = errors.text();
    const std::size_t at = log.find("sync failed: error code 5 (");
    ASSERT_NE(at, std::string::npos) << log;
    // Cuts out the one log line, so that a path or reason printed elsewhere cannot satisfy the
    // checks. With no newline after it, the rest of the text is taken.
    const std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_NE(line.find("the call store " + device.storePath().string()), std::string::npos)
        << line;
    EXPECT_NE(line.find(": refused by the owner)"), std::string::npos) << line;
}

TEST_F(SyncClearTest, FailingResyncAfterAClearReplacesTheResyncNotice) {
    addCallsAndFilter();
    show();
    // Removed after the first sync, so the clear itself works and only the resync that follows
    // finds no history.
    std::filesystem::remove(device.historyPath());
    rv->confirmClearDB();
    ASSERT_TRUE(UITestSupport::pressButtonAtIndex(1));
    ASSERT_EQ(rv->notices.size(), 3u);
    EXPECT_EQ(rv->notices[0].message, QStringLiteral("Clear DB is successful"));
    EXPECT_EQ(rv->notices[1].title, QStringLiteral("Voxtally"));
    EXPECT_EQ(rv->notices[2].title, QStringLiteral("ERROR!"));
    EXPECT_EQ(rv->notices[2].message, QStringLiteral("error code : 1"));
    EXPECT_EQ(UITestSupport::currentAlert()->title(), QStringLiteral("ERROR!"));
    // The clear is not rolled back when the resync fails: the store stays empty, the watermarks
    // read 0 and the filter remains dropped.
    EXPECT_EQ(device.storeRows().size(), 0u);
    EXPECT_EQ(watermark("lastsyncrdate"), 0);
    EXPECT_EQ(watermark("lastsyncsdate"), 0);
    EXPECT_FALSE(rv->state().selectedPerson.has_value());
    EXPECT_TRUE(rv->state().personArray.empty());
}

}  // namespace
}  // namespace tollmeter
