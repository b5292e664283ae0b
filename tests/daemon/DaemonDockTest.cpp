// The badge on the desktop's dock: the launcher entry signal the daemon
// sends with every badge it sets, over a session bus of the test's own, and
// the daemon without any session bus.
#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "tests/daemon/DaemonDesktopTest.h"
#include "tests/daemon/DaemonProcess.h"
#include "tests/support/BusPeer.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestDevice.h"

namespace tollmeter::test {

namespace {

constexpr TimePoint kDay = 24 * 60 * 60;

std::string integer(std::int64_t value) {
    return "<integer>" + std::to_string(value) + "</integer>";
}

// What the dock shows: a number, or none.
struct Shown {
    std::int64_t count;
    bool visible;
};

struct DockCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> settings;
    // Seconds of one outgoing call three days ago, before the daemon starts.
    std::int64_t earlier;
    // The badge store and the dock after the first event, and after an
    // incoming call of 60 seconds.
    std::optional<std::string> badge;
    Shown shown;
    std::optional<std::string> badgeAfterCall;
    Shown shownAfterCall;
};

const DockCase kDockCases[] = {
    {"MinutesUsed", {}, 61, "2", {2, true}, "3", {3, true}},
    {"MinutesLeftOfQuota",
     {{"badgetype", integer(4)}, {"callquota", integer(10)}},
     61,
     "8",
     {8, true},
     "7",
     {7, true}},
    // A badge of 0 shows no number, on the dock as on the phone.
    {"NothingUsedYet", {}, 0, "0", {0, false}, "1", {1, true}},
    {"QuotaUsedUp",
     {{"badgetype", integer(6)}, {"callquota", integer(1)}},
     120,
     "0",
     {0, false},
     "0",
     {0, false}},
    // The badge switched off: the badge store is left alone, the dock
    // shows none.
    {"BadgeOff",
     {{"badgetype", integer(3)}},
     61,
     std::nullopt,
     {0, false},
     std::nullopt,
     {0, false}},
};

void PrintTo(const DockCase& dockCase, std::ostream* out) {
    *out << dockCase.name;
}

::testing::AssertionResult shows(const LauncherEntryUpdate& update, const Shown& expected) {
    if (update.uri != "application://tollmeter.desktop" || update.signature != "sa{sv}" ||
        update.countType != "x" || update.countVisibleType != "b" || update.path.empty()) {
        return ::testing::AssertionFailure()
               << "a signal no dock reads: uri " << update.uri << ", signature " << update.signature
               << ", count as " << update.countType << ", count-visible as "
               << update.countVisibleType << ", path " << update.path;
    }
    if (update.count != expected.count || update.countVisible != expected.visible) {
        return ::testing::AssertionFailure() << "count " << update.count.value_or(-1) << " visible "
                                             << update.countVisible.value_or(false) << ", expected "
                                             << expected.count << " visible " << expected.visible;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

class DaemonDock : public DaemonDesktopTest, public ::testing::WithParamInterface<DockCase> {};

TEST_P(DaemonDock, ShowsTheBadgeItSets) {
    const DockCase& dockCase = GetParam();
    device->writeSettings(dockCase.settings);
    if (dockCase.earlier > 0) {
        device->addCall("+6591110001", Clock::now() - 3 * kDay, dockCase.earlier, true);
    }
    startDaemon();
    std::vector<LauncherEntryUpdate> updates = desktop->dock().updates();
    ASSERT_FALSE(updates.empty());
    EXPECT_TRUE(shows(updates.back(), dockCase.shown));
    EXPECT_EQ(badge(), dockCase.badge);

    phoneCall(60, false);
    updates = desktop->dock().updates();
    EXPECT_TRUE(shows(updates.back(), dockCase.shownAfterCall));
    EXPECT_EQ(badge(), dockCase.badgeAfterCall);

    // One connection for the daemon's whole life: a dock drops the entry of
    // a sender that leaves the bus.
    for (const LauncherEntryUpdate& update : updates) {
        EXPECT_EQ(update.sender, updates.front().sender);
    }
    EXPECT_TRUE(daemon->running());
}

INSTANTIATE_TEST_SUITE_P(Badges, DaemonDock, ::testing::ValuesIn(kDockCases),
                         [](const ::testing::TestParamInfo<DockCase>& param) {
                             return param.param.name;
                         });

// A dock sees the badge of every event, in the order the events came.
TEST_F(DaemonDesktopTest, EveryEventSendsItsBadgeInOrder) {
    startDaemon();
    for (const std::int64_t seconds : {60, 120, 59}) {
        phoneCall(seconds, true);
    }
    std::vector<std::int64_t> counts;
    for (const LauncherEntryUpdate& update : desktop->dock().updates()) {
        counts.push_back(update.count.value_or(-1));
    }
    ASSERT_FALSE(counts.empty());
    EXPECT_EQ(counts.front(), 0);
    EXPECT_EQ(counts.back(), 4);  // 239 seconds
    EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
}

// The state letter of a process in /proc: 'S' while it sleeps, waiting.
char processState(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t end = stat.rfind(')');
    return end != std::string::npos && end + 2 < stat.size() ? stat[end + 2] : '?';
}

// Whether the process is seen asleep in any of a number of looks: a process
// that waits does nothing else, one that spins is never seen so.
bool seenAsleep(pid_t pid) {
    for (int look = 0; look < 200; ++look) {
        if (processState(pid) == 'S') {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// The session ends while the daemon runs: the badge goes on as before, the
// log says once that there is no bus, and the closed connection does not
// keep the daemon awake.
TEST_F(DaemonDesktopTest, OutlivesTheSessionBus) {
    startDaemon();
    desktop.reset();
    ASSERT_TRUE(daemon->waitUntilIdle());
    EXPECT_TRUE(seenAsleep(daemon->pid()));
    device->addCall("+6591110002", Clock::now() - 3600, 60, false);
    ASSERT_TRUE(badgeBecomes(*daemon, "1"));
    device->addCall("+6591110003", Clock::now() - 3500, 60, false);
    ASSERT_TRUE(badgeBecomes(*daemon, "2"));
    ASSERT_TRUE(daemon->waitUntilIdle());
    EXPECT_EQ(occurrences("tollwatch: no session bus ("), 1u) << daemon->errors();
    EXPECT_TRUE(seenAsleep(daemon->pid()));
    EXPECT_TRUE(daemon->running());
}

// --- The application's own badge ---------------------------------------------------------

struct LeavingCase {
    const char* name;
    // The launcher entry another program shows before it leaves the bus.
    const char* uri;
    // Whether the daemon shows its own badge again once it has left.
    bool shownAgain;
};

const LeavingCase kLeavingCases[] = {
    {"TheApplication", "application://tollmeter.desktop", true},
    {"AnotherApplication", "application://org.example.Mail.desktop", false},
};

void PrintTo(const LeavingCase& leavingCase, std::ostream* out) {
    *out << leavingCase.name;
}

class DaemonDockAfterTheApplication : public DaemonDesktopTest,
                                      public ::testing::WithParamInterface<LeavingCase> {};

// The application shows its badge while it runs and writes its settings as
// it ends; the docks drop its badge once it has left the bus, and the daemon
// shows its own, by the settings the application left.
TEST_P(DaemonDockAfterTheApplication, ShowsItsOwnBadgeAgain) {
    const LeavingCase& leavingCase = GetParam();
    device->addCall("+6591110001", Clock::now() - 3 * kDay, 61, true);
    startDaemon();
    const std::string daemonSender = desktop->dock().updates().back().sender;
    std::size_t before = 0;
    {
        BusPeer application(desktop->address());
        const std::size_t sent = desktop->dock().updates().size();
        ASSERT_GE(sd_bus_emit_signal(application.bus(), "/com/canonical/unity/launcherentry/1",
                                     "com.canonical.Unity.LauncherEntry", "Update", "sa{sv}",
                                     leavingCase.uri, 2, "count", "x", std::int64_t{99},
                                     "count-visible", "b", 1),
                  0);
        ASSERT_GE(sd_bus_flush(application.bus()), 0);
        ASSERT_TRUE(desktop->dock().waitForUpdates(sent + 1));
        device->writeSettings({{"badgetype", integer(4)}, {"callquota", integer(10)}});
        before = desktop->dock().updates().size();
    }
    if (leavingCase.shownAgain) {
        // The daemon's badge once the application has left (by its new
        // settings), with no other event to bring it.
        ASSERT_TRUE(desktop->dock().waitForUpdates(before + 1));
    } else {
        // Only the badge of one more event: the daemon did not answer the
        // other application's leaving.
        settle();
    }
    ASSERT_TRUE(daemon->waitUntilIdle());
    const std::vector<LauncherEntryUpdate> updates = desktop->dock().updates();
    if (!leavingCase.shownAgain) {
        EXPECT_EQ(updates.size() - before, 1u);
    }
    for (std::size_t i = before; i < updates.size(); ++i) {
        EXPECT_EQ(updates[i].sender, daemonSender);
        EXPECT_TRUE(shows(updates[i], {8, true}));
    }
    EXPECT_TRUE(daemon->running());
}

INSTANTIATE_TEST_SUITE_P(Leaving, DaemonDockAfterTheApplication, ::testing::ValuesIn(kLeavingCases),
                         [](const ::testing::TestParamInfo<LeavingCase>& param) {
                             return param.param.name;
                         });

// --- Without a session bus ------------------------------------------------------------

struct NoBusCase {
    const char* name;
    // The environment of the daemon; "@" stands for an empty folder of the
    // test's own.
    ScopedEnvironment::Entries environment;
    // The log line says where it looked and why it found none.
    std::string why;
};

const NoBusCase kNoBusCases[] = {
    {"AddressOfNoBus",
     {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=@/bus"}},
     "(unix:path=@/bus: No such file or directory)"},
    {"AddressNoBusUnderstands",
     {{"DBUS_SESSION_BUS_ADDRESS", "carrier-pigeon:"}},
     "(carrier-pigeon:: "},
    {"NoAddressNoRuntimeFolder",
     {{"DBUS_SESSION_BUS_ADDRESS", std::nullopt}, {"XDG_RUNTIME_DIR", std::nullopt}},
     "(neither DBUS_SESSION_BUS_ADDRESS nor XDG_RUNTIME_DIR is set)"},
    {"RuntimeFolderWithoutBus",
     {{"DBUS_SESSION_BUS_ADDRESS", std::nullopt}, {"XDG_RUNTIME_DIR", "@"}},
     "(@/bus: No such file or directory)"},
};

void PrintTo(const NoBusCase& noBusCase, std::ostream* out) {
    *out << noBusCase.name;
}

class DaemonWithoutBus : public ::testing::TestWithParam<NoBusCase> {};

TEST_P(DaemonWithoutBus, SetsTheBadgeAsBeforeAndSaysSoOnce) {
    ScopedTimeZone zone(DaemonDesktopTest::kZone);
    TestDevice device("7.1");
    const std::filesystem::path empty = device.root() / "runtime";
    std::filesystem::create_directories(empty);
    auto resolve = [&](std::string text) {
        if (const auto at = text.find('@'); at != std::string::npos) {
            text.replace(at, 1, empty.string());
        }
        return text;
    };
    ScopedEnvironment::Entries entries;
    for (const auto& [name, value] : GetParam().environment) {
        entries.emplace_back(name, value ? std::optional<std::string>(resolve(*value)) : value);
    }
    ScopedEnvironment environment(entries);
    // A quota that is used up: the alert has no bus to go to either.
    device.writeSettings({{"callquota", integer(1)}});
    device.addCall("+6591110001", Clock::now() - 3 * kDay, 120, true);

    DaemonProcess daemon(device.root(), DaemonDesktopTest::kZone, {}, ChildProcess::Errors::Piped);
    ASSERT_TRUE(daemon.waitUntilWaiting()) << daemon.output() << daemon.errors();
    EXPECT_EQ(badge(), "2");
    for (const std::int64_t minutes : {3, 4}) {
        device.addCall("+6591110002", Clock::now() - 3600 + minutes, 60, false);
        ASSERT_TRUE(badgeBecomes(daemon, std::to_string(minutes)));
    }
    ASSERT_TRUE(daemon.waitUntilIdle());
    const std::string& log = daemon.errors();
    const std::string line = "tollwatch: no session bus (";
    const std::size_t first = log.find(line);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(line, first + 1), std::string::npos) << log;
    EXPECT_NE(log.find("): the badge is shown on no dock and no quota alert is sent\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find(resolve(GetParam().why)), first + line.size() - 1) << log;
    EXPECT_EQ(log.find("notification"), std::string::npos) << log;
    EXPECT_FALSE(std::filesystem::exists(device.root() / "private/var/mobile/Library/Tollmeter/"
                                                         "tollwatch-alerts.plist"));
    EXPECT_TRUE(daemon.running());
}

INSTANTIATE_TEST_SUITE_P(Environments, DaemonWithoutBus, ::testing::ValuesIn(kNoBusCases),
                         [](const ::testing::TestParamInfo<NoBusCase>& param) {
                             return param.param.name;
                         });

}  // namespace tollmeter::test
