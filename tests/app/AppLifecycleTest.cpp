/*
 * Runs the application inside the test process through launch, activation, leaving, return and
 * termination, and checks what was synced, shown and saved on the way. The tests work on a test
 * device with a clock they set, so a typical step changes the device or the state, moves the
 * clock, sends a lifecycle event and lets processEvents deliver what is queued. Results are read
 * from the main screen's state, the settings file, the call store and the badge store. FileWrites
 * counts saves, and the parameterised test at the end puts the same questions to real window
 * actions.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QString>
#include <QWidget>

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/PersonSelectViewController.h"
#include "app/RootViewController.h"
#include "engine/CallHelper.h"
#include "platform/BadgeStore.h"
#include "platform/Clock.h"
#include "platform/DevicePaths.h"
#include "settings/SettingsCodes.h"
#include "settings/SettingsFile.h"
#include "settings/SyncCycle.h"
#include "tests/app/LaunchedAppTest.h"
#include "tests/support/TestDevice.h"
#include "tests/toolkit/DesktopFocus.h"
#include "toolkit/UIAlertView.h"
#include "toolkit/UIApplication.h"
#include "toolkit/UINavigationController.h"
#include "toolkit/UITableView.h"
#include "toolkit/UITestSupport.h"
#include "toolkit/UIViewController.h"
#include "toolkit/UIWindow.h"

namespace tollmeter {
namespace {

using test::localTime;
using ui::UITestSupport;

// Counts how often a file is written: replaced by a rename into place (as
// every writer of the device does) or written in place, seen by inotify on
// its folder from the moment the counter is made.
class FileWrites {
public:
    // The watch is on the folder and not on the file: a rename puts a new inode in place, which a
    // watch on the old file would miss, and the file need not exist yet. The folder has to exist
    // for the watch, so it is created first. Reads must not block, since count() reads until the
    // queue is empty.
    explicit FileWrites(const std::filesystem::path& file) : m_name(file.filename().string()) {
        std::filesystem::create_directories(file.parent_path());
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0) {
            ::inotify_add_watch(m_fd, file.parent_path().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
        }
    }
    ~FileWrites() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    // A copy would share the descriptor, and both destructors would close it.
    FileWrites(const FileWrites&) = delete;
    FileWrites& operator=(const FileWrites&) = delete;

    bool watching() const { return m_fd >= 0; }
    // Drains the queued events into m_count and returns the total since construction, not since
    // the last call.
    int count() {
        // Events are read in place through a cast pointer, so the buffer needs their alignment.
        // One read returns as many whole events as fit, which is why an inner loop walks the
        // buffer.
        alignas(inotify_event) std::array<char, 4096> buffer;
        for (;;) {
            const ssize_t length = ::read(m_fd, buffer.data(), buffer.size());
            // With the queue empty the non-blocking read fails instead of waiting, and that ends
            // the loop.
            if (length <= 0) {
                return m_count;
            }
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
                // Events for the folder itself carry no name. The kernel pads names with null
                // bytes, so the comparison takes the name as a C string and not as len bytes. A
                // temporary file written beside the target has another name and adds nothing; its
                // rename to m_name counts once.
                if (event->len > 0 && m_name == event->name) {
                    ++m_count;
                }
                // len covers the name with its padding: a 13-character name takes 16 bytes, so
                // with the 16-byte header the next event starts 32 bytes further on.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    std::string m_name;
    int m_fd = -1;
    int m_count = 0;
};

// The application driven through its lifecycle as the desktop drives it.
class AppLifecycleTest : public test::LaunchedAppTest {
protected:
    // The clock moves between the two events, so leaving saves at the old time and the return sees
    // the new one. processEvents then runs what is still queued.
    void leaveAndReturnAt(TimePoint later) {
        UITestSupport::enterBackground();
        Clock::setNow(later);
        UITestSupport::becomeActive();
        UITestSupport::processEvents();
    }

    QWidget& window() { return *delegate.window()->widget(); }

    // The texts of the contact screen's rows, opened from the main screen.
    QStringList personScreen() {
        // Starts from the main screen whatever is open now, and goes back to it at the end, so a
        // test can call this between two other steps.
        navigation->popToRootViewControllerAnimated(false);
        UITestSupport::processEvents();
        rv->showPersonSelectView();
        UITestSupport::processEvents();
        auto* screen = dynamic_cast<PersonSelectViewController*>(navigation->topViewController());
        if (screen == nullptr) {
            // An empty list fails the caller's comparison, where using the null screen would crash
            // the run.
            return {};
        }
        const QStringList rows = UITestSupport::visibleCellTexts(screen->tableView());
        navigation->popToRootViewControllerAnimated(false);
        UITestSupport::processEvents();
        return rows;
    }
};

TEST_F(AppLifecycleTest, FirstLaunchSeedsTheDataFilesAndShowsTheMonthSoFar) {
    // Both files must be absent before the launch, or finding them afterwards would prove nothing.
    ASSERT_FALSE(std::filesystem::exists(device.settingsPath()));
    ASSERT_FALSE(std::filesystem::exists(device.storePath()));
    launch();
    EXPECT_TRUE(std::filesystem::exists(device.settingsPath()));
    EXPECT_TRUE(std::filesystem::exists(device.storePath()));
    ASSERT_NE(rv, nullptr);
    EXPECT_EQ(rv->state().saveFromDate, RangeMode::BillingCycle);
    EXPECT_EQ(rv->state().cycleDay, 1);
    // With cycle day 1 and the clock in March 2026, the cycle runs from 1 March to now.
    EXPECT_EQ(rv->state().from, localTime(2026, 3, 1));
    EXPECT_EQ(rv->state().to, now);
    ASSERT_NE(delegate.navigationController(), nullptr);
    EXPECT_EQ(delegate.navigationController()->topViewController(), rv);
    EXPECT_EQ(ui::UIApplication::sharedApplication()->applicationState(),
              ui::UIApplicationState::Active);
}

TEST_F(AppLifecycleTest, ColdStartSyncsAtLaunchAndAgainAtActivation) {
    device.addCall("5550001", localTime(2026, 3, 5, 9), 40, true);
    // launchOnly leaves the activation queued until the processEvents below. The call added in
    // between can therefore reach the store only by the second sync: first 40 s, then 40 + 25 = 65
    // s.
    launchOnly();
    EXPECT_EQ(device.storeRows().size(), 1u) << "the launch sequence syncs";
    EXPECT_EQ(rv->msgCount(), 40);

    // A call that the phone records between launch and activation.
    device.addCall("5550002", localTime(2026, 3, 20, 9, 30), 25, false);
    UITestSupport::processEvents();
    EXPECT_EQ(device.storeRows().size(), 2u) << "activation syncs again";
    EXPECT_EQ(rv->msgCount(), 65);
}

TEST_F(AppLifecycleTest, ReturningMovesTheEndOfTheRangeAndCountsTheNewCall) {
    launch();
    const TimePoint later = now + 60;
    // The call starts at now + 10, after the end of the launch's range and before later, which is
    // now + 60. It is counted only if the return both syncs and moves the end of the range.
    device.addCall("5550003", now + 10, 30, true);
    leaveAndReturnAt(later);
    EXPECT_EQ(rv->state().to, later);
    EXPECT_EQ(rv->msgCount(), 30);
    EXPECT_EQ(device.storeRows().size(), 1u);
}

TEST_F(AppLifecycleTest, BillingCycleModeShowsTheCycleAgainOnReturn) {
    device.seed();
    device.writeSettings(
        {{"cyclemode", "<string>Y</string>"}, {"cycleday", "<string>15</string>"}});
    launch();
    EXPECT_EQ(rv->state().from, localTime(2026, 3, 15));
    // The range picked on the date screen.
    rv->state().from = localTime(2026, 2, 2);
    rv->state().to = localTime(2026, 2, 10, 23, 59, 59);

    // 21 March is still in the cycle that began on the 15th, so the start goes back to the value
    // the launch gave, and the picked 2 February is dropped.
    const TimePoint later = localTime(2026, 3, 21, 8);
    leaveAndReturnAt(later);
    EXPECT_EQ(rv->state().saveFromDate, RangeMode::BillingCycle);
    EXPECT_EQ(rv->state().cycleDay, 15);
    EXPECT_EQ(rv->state().from, localTime(2026, 3, 15));
    EXPECT_EQ(rv->state().to, later);
}

TEST_F(AppLifecycleTest, FixedStartDateModeKeepsThePickedStartOnReturn) {
    device.seed();
    const TimePoint stored = localTime(2026, 1, 10);
    // A stored start date, with no cycle mode written here, leads to the fixed start date mode.
    // The fraction .75 tells cutting from rounding: rounded, the start would be one second later.
    device.writeSettings({{"lastfromdate", "<real>" + std::to_string(stored) + ".75</real>"}});
    launch();
    EXPECT_EQ(rv->state().saveFromDate, RangeMode::FixedStartDate);
    EXPECT_EQ(rv->state().cycleDay, 0);
    EXPECT_EQ(rv->state().from, stored) << "cut to whole seconds";

    const TimePoint picked = localTime(2026, 2, 2);
    rv->state().from = picked;
    // Only the start survives in this mode; the picked end gives way to the time of the return.
    rv->state().to = localTime(2026, 2, 10, 23, 59, 59);
    const TimePoint later = localTime(2026, 3, 22, 8);
    leaveAndReturnAt(later);
    EXPECT_EQ(rv->state().from, picked);
    EXPECT_EQ(rv->state().to, later);
    // Leaving saved the start picked in memory over the stored 10 January.
    EXPECT_EQ(SettingsFile::load().realValue("lastfromdate"), static_cast<double>(picked));
}

TEST_F(AppLifecycleTest, LeavingWritesTheMainScreensFieldsAndSetsTheBadge) {
    device.seed();
    device.writeSettings({{"callquota", "<integer>10</integer>"},
                          {"badgetype", "<integer>4</integer>"},
                          {"lastrecordnumber", "<string>5550001</string>"},
                          {"billingplan", "<integer>0</integer>"}});
    // 600 s of quota less this call's 61 s leaves 539 s, which is 8 whole minutes; rounding up
    // would give 9.
    device.addCall("5550001", localTime(2026, 3, 5, 9), 61, true);
    launch();
    // Changed in memory only, so the "1" expected in the file below must come from the save at
    // leaving. The outgoing call still lowers the badge, so the badge does not follow this filter.
    rv->state().messageType = CallType::Incoming;
    // Leaving while another screen is open saves the main screen all the same.
    rv->showPreferencesView();
    UITestSupport::processEvents();
    ASSERT_NE(delegate.navigationController()->topViewController(), rv);

    UITestSupport::enterBackground();
    EXPECT_EQ(BadgeStore::badge(BadgeStore::kBundleIdentifier), std::optional<std::string>("8"))
        << "10 minutes less 61 seconds, the part minute dropped";
    EXPECT_EQ(ui::UIApplication::sharedApplication()->applicationIconBadgeNumber(), 8);

    const SettingsFile settings = SettingsFile::load();
    EXPECT_EQ(settings.integerValue("callquota"), 10);
    // In billing cycle mode the start follows from the cycle day, so no start date is stored.
    EXPECT_FALSE(settings.contains("lastfromdate"));
    // The value types matter to whoever reads the file: cycle day and call type are stored as
    // text, quota and badge type as integers.
    EXPECT_EQ(settings.textValue("cycleday"), std::optional<std::string>("1"));
    EXPECT_EQ(settings.textValue("cyclemode"), std::optional<std::string>("Y"));
    EXPECT_EQ(settings.integerValue("badgetype"), 4);
    EXPECT_EQ(settings.textValue("messagetype"), std::optional<std::string>("1"));
    EXPECT_EQ(settings.textValue("lastrecordnumber"), std::optional<std::string>("5550001"));
    EXPECT_EQ(settings.integerValue("billingplan"), 0);
    EXPECT_EQ(settings.integerValue("epersoncount"), 0);
    EXPECT_EQ(settings.integerValue("epersoncountNA"), 0);
    EXPECT_EQ(settings.integerValue("eperiodcount"), 0);
    EXPECT_EQ(settings.textValue("nearestmin"), std::optional<std::string>("YES"));
    EXPECT_TRUE(settings.contains("lastsyncsdate"));
}

TEST_F(AppLifecycleTest, BadgeFollowsTheTypeAndTheStartPoint) {
    // Each case gives settings codes and the badge they must lead to. Used time is added up in
    // seconds and then rounded up to minutes: 61 s gives 2, 130 s gives 3, and 61 + 130 = 191 s
    // gives 4, where rounding each call first would give 5.
    struct Case {
        const char* name;
        std::int32_t badgeType;
        std::int32_t saveFromDate;
        const char* badge;
    };
    // One outgoing call of 61 s on 5 March and one incoming of 130 s on
    // 25 February.
    const Case cases[] = {
        {"total, cycle", 0, 2, "2"},
        {"total, fixed", 0, 1, "4"},
        {"incoming, fixed", 1, 1, "3"},
        {"outgoing left, cycle", 6, 2, "0"},
        {"off", 3, 2, "0"},
    };
    device.seed();
    device.addCall("5550001", localTime(2026, 3, 5, 9), 61, true);
    device.addCall("5550002", localTime(2026, 2, 25, 9), 130, false);
    launch();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rv->state().badgeType = SettingsCodes::badgeType(c.badgeType);
        rv->state().saveFromDate = SettingsCodes::rangeMode(c.saveFromDate);
        rv->state().cycleDay = c.saveFromDate == 2 ? 1 : 0;
        // In the cycle cases this start would take in the February call and give 4. The expected 2
        // shows that the save works out the cycle's own start, 1 March.
        rv->state().from = localTime(2026, 2, 1);
        // A figure no case expects, so that a badge left unwritten cannot pass, above all where
        // "0" is expected.
        BadgeStore::setBadge(BadgeStore::kBundleIdentifier, "99");
        rv->saveLastDate();
        EXPECT_EQ(BadgeStore::badge(BadgeStore::kBundleIdentifier),
                  std::optional<std::string>(c.badge));
    }
    // Each save replaced the one before it, so the file holds the code of the last case.
    EXPECT_EQ(SettingsFile::load().integerValue("badgetype"), 3);
}

// Every way the process ends runs applicationWillTerminate: the window's
// close button, SIGTERM, and the end of the event loop. Together they save
// the main screen once: one settings write, one badge (0, then the figure).
TEST_F(AppLifecycleTest, TerminationSavesOnce) {
    launch();
    rv->state().callquota = 42;
    // The handlers must be in place before the raise, or SIGTERM would end the test process. The
    // default actions are put back once the three endings are through.
    ui::UIApplication::sharedApplication()->installSignalHandlers();
    // Both counters are made after the launch, so the launch's own writes are not counted.
    FileWrites settingsWrites(device.settingsPath());
    FileWrites badgeWrites(DevicePaths::badgeStore());
    ASSERT_TRUE(settingsWrites.watching());
    ASSERT_TRUE(badgeWrites.watching());

    // The endings follow one another: the close, the signal, which processEvents gives time to be
    // handled, and the direct terminate. One of them may save, and the others must find that it is
    // done.
    window().close();
    ::raise(SIGTERM);
    UITestSupport::processEvents();
    UITestSupport::terminate();
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);

    EXPECT_EQ(settingsWrites.count(), 1);
    EXPECT_EQ(badgeWrites.count(), 2);
    EXPECT_EQ(SettingsFile::load().integerValue("callquota"), 42);
}

// A first launch on a device whose calls are all still in the phone's
// history: the contact screen lists the calls' contacts at once.
TEST_F(AppLifecycleTest, FirstLaunchListsTheContactsOfTheCopiedCalls) {
    device.addContact("Ann", "Lee", std::nullopt, {"+6561234999"});
    device.addCall("+6561234999", localTime(2026, 3, 5, 9), 60, true);
    device.addCall("5550002", localTime(2026, 3, 6, 9), 30, false);
    device.addCall("", localTime(2026, 3, 7, 9), 20, false);
    launch();
    EXPECT_EQ(personScreen(), (QStringList{"All", "5550002", "Ann Lee | +6561234999", "UNKNOWN"}));
}

// The daemon copies a call while the application is in the background; the
// application's own sync at the return finds nothing new, and the contact
// list still takes the caller in.
TEST_F(AppLifecycleTest, CallCopiedByTheDaemonMeanwhileJoinsTheContactList) {
    device.addCall("5550001", localTime(2026, 3, 5, 9), 60, true);
    launch();
    ASSERT_EQ(personScreen(), (QStringList{"All", "5550001"}));

    window().showMinimized();
    UITestSupport::processEvents();
    device.addCall("5550009", now + 10, 30, false);
    SettingsFile daemonSettings = SettingsFile::load();
    // The same sync function plays the daemon's part with its own copy of the settings. Both calls
    // are in the store before the return, so the application's sync has nothing left to copy.
    ASSERT_EQ(SyncCycle::syncCallStore(daemonSettings), CallHelper::kSyncOK);
    ASSERT_EQ(device.storeRows().size(), 2u);
    Clock::setNow(now + 60);
    window().showNormal();
    UITestSupport::processEvents();

    EXPECT_EQ(personScreen(), (QStringList{"All", "5550001", "5550009"}));
    // 60 + 30 s: the call at now + 10 lies inside the range, which has moved to end at now + 60.
    EXPECT_EQ(rv->msgCount(), 90);
}

// A sync error at launch that the activation's sync has overtaken is
// dropped: it does not pop up later over an unrelated screen.
TEST_F(AppLifecycleTest, SyncErrorOvertakenBeforeTheWindowShowsIsDropped) {
    const std::filesystem::path history = device.historyPath();
    const std::filesystem::path away = history.string() + ".away";
    device.addCall("5550001", localTime(2026, 3, 5, 9), 60, true);
    // Without the history file the launch's sync fails. The file is moved back before
    // processEvents, so the activation's sync succeeds.
    std::filesystem::rename(history, away);
    launchOnly();
    ASSERT_NE(UITestSupport::currentAlert(), nullptr) << "the launch's sync failed";
    std::filesystem::rename(away, history);
    UITestSupport::processEvents();

    EXPECT_EQ(UITestSupport::currentAlert(), nullptr);
    EXPECT_EQ(rv->msgCount(), 60);
    // Opens and closes another modal, because a notice still waiting its turn would show itself
    // after that.
    rv->showMessageTypeMenu();
    ASSERT_TRUE(UITestSupport::pressButtonWithTitle(QStringLiteral("Cancel")));
    EXPECT_TRUE(UITestSupport::shownModals().empty());
}

// A sync error that lasts is in the window from the start; a focus change
// does not show it again, a return to the foreground does.
TEST_F(AppLifecycleTest, LastingSyncErrorShowsWithTheWindowAndAgainOnlyOnReturn) {
    std::filesystem::remove(device.historyPath());
    launch();
    ui::UIAlertView* notice = UITestSupport::currentAlert();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->title(), QStringLiteral("ERROR!"));
    EXPECT_EQ(notice->window(), delegate.window());
    EXPECT_FALSE(notice->isHidden());
    ASSERT_TRUE(UITestSupport::pressButtonAtIndex(0));

    // A second window of the same application, for runs where no X server can hand the focus to
    // another program.
    QWidget other;
    if (ui::test::onX11()) {
        ui::test::focus(window());
        ui::test::focusAwayFromTheApplication();
    } else {
        ui::test::focusOther(window(), other);
    }
    ui::test::focus(window());
    UITestSupport::processEvents();
    EXPECT_EQ(UITestSupport::currentAlert(), nullptr);

    window().showMinimized();
    UITestSupport::processEvents();
    window().showNormal();
    UITestSupport::processEvents();
    ASSERT_NE(UITestSupport::currentAlert(), nullptr);
    EXPECT_EQ(UITestSupport::currentAlert()->title(), QStringLiteral("ERROR!"));
}

// What a desktop user does to the window, from the application launched in
// billing cycle mode with a range picked on the date screen and a changed
// quota not saved yet. Leaving saves and returning refreshes; a focus change
// does neither.
struct DesktopCase {
    const char* name;
    bool needsX11;
    std::function<void(QWidget& window, QWidget& other)> leave;
    std::function<void(QWidget& window, QWidget& other)> back;
    // Whether the action counts as leaving the application; it selects which expectations apply.
    bool leaves;
};

// GoogleTest finds this by argument-dependent lookup; without it a failure would print the struct
// as raw bytes.
void PrintTo(const DesktopCase& c, std::ostream* os) {
    *os << c.name;
}

class DesktopLifecycleTest : public AppLifecycleTest,
                             public ::testing::WithParamInterface<DesktopCase> {};

TEST_P(DesktopLifecycleTest, LeavingSavesReturningRefreshesAFocusChangeDoesNeither) {
    const DesktopCase& c = GetParam();
    if (c.needsX11 && !ui::test::onX11()) {
        GTEST_SKIP() << "needs the xcb platform (the X11 run of these tests)";
    }
    device.addCall("5550001", localTime(2026, 3, 5, 9), 60, true);
    launch();
    // The window needs the focus first, or there would be none to take away.
    if (ui::test::onX11()) {
        ui::test::focus(window());
    }
    const TimePoint pickedFrom = localTime(2026, 2, 2);
    const TimePoint pickedTo = localTime(2026, 3, 10, 23, 59, 59);
    rv->state().from = pickedFrom;
    rv->state().to = pickedTo;
    rv->state().callquota = 42;
    FileWrites settingsWrites(device.settingsPath());

    QWidget other;
    c.leave(window(), other);
    UITestSupport::processEvents();
    EXPECT_EQ(settingsWrites.count(), c.leaves ? 1 : 0);
    // The quota 42 is only in memory until a save, so the file has it exactly when the action
    // counts as leaving. A different stored quota, or none, means not saved.
    EXPECT_EQ(SettingsFile::load().contains("callquota") &&
                  SettingsFile::load().integerValue("callquota") == 42,
              c.leaves);

    // A call while away, by a number the application has not seen.
    device.addCall("5550009", now + 10, 30, false);
    const TimePoint later = now + 60;
    Clock::setNow(later);
    c.back(window(), other);
    UITestSupport::processEvents();

    if (c.leaves) {
        EXPECT_EQ(rv->state().from, localTime(2026, 3, 1)) << "the billing cycle again";
        EXPECT_EQ(rv->state().to, later);
        EXPECT_EQ(device.storeRows().size(), 2u);
        EXPECT_EQ(rv->msgCount(), 90);
        EXPECT_EQ(personScreen(), (QStringList{"All", "5550001", "5550009"}));
    } else {
        EXPECT_EQ(rv->state().from, pickedFrom);
        EXPECT_EQ(rv->state().to, pickedTo);
        EXPECT_EQ(device.storeRows().size(), 1u) << "no sync";
        // The count runs from before the window was left, so this covers the way back as well.
        EXPECT_EQ(settingsWrites.count(), 0);
        EXPECT_EQ(ui::UIApplication::sharedApplication()->applicationState(),
                  ui::UIApplicationState::Active);
    }
}

void minimise(QWidget& window, QWidget&) {
    window.showMinimized();
}
void restore(QWidget& window, QWidget&) {
    window.showNormal();
}

INSTANTIATE_TEST_SUITE_P(
    Desktop, DesktopLifecycleTest,
    ::testing::Values(
        DesktopCase{"MinimisedAndRestored", false, minimise, restore, true},
        DesktopCase{"HiddenAndShownAgain", false, [](QWidget& w, QWidget&) { w.hide(); },
                    [](QWidget& w, QWidget&) { w.show(); }, true},
        DesktopCase{"FocusToAnotherWindowAndBack", false,
                    [](QWidget& w, QWidget& other) { ui::test::focusOther(w, other); },
                    [](QWidget& w, QWidget&) { ui::test::focus(w); }, false},
        DesktopCase{"FocusToAnotherProgramAndBack", true,
                    [](QWidget&, QWidget&) { ui::test::focusAwayFromTheApplication(); },
                    [](QWidget& w, QWidget&) { ui::test::focus(w); }, false}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

}  // namespace
}  // namespace tollmeter
