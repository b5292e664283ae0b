// The daemon's start, its first call event, its wait for a history that is
// not there yet, and its end on SIGINT.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/BadgeStore.h"
#include "platform/CallHistoryStore.h"
#include "platform/Clock.h"
#include "platform/DevicePaths.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsKeys.h"
#include "tests/daemon/DaemonProcess.h"
#include "tests/support/TestDevice.h"

namespace tollmeter::test {

namespace {

// Exactly one call event, then the run loop. kEventStart has no line end, so both event markers
// stand on one line; comparing the whole output also shows that no second event ran.
const std::string kStartOutput = std::string(DaemonProcess::kEventStart) +
                                 std::string(DaemonProcess::kEventEnd) +
                                 std::string(DaemonProcess::kRunLoopStarted);

}  // namespace

// One device per system version: the history lives under another folder
// before 4.0, and its raw flags change at 7.0.
class DaemonFreshStart : public ::testing::TestWithParam<const char*> {};

TEST_P(DaemonFreshStart, SeedsSyncsWholeHistoryAndShowsMinutesUsed) {
    TestDevice device(GetParam());
    // Both files must be absent now, or finding them later would not show that the daemon made
    // them.
    ASSERT_FALSE(std::filesystem::exists(device.storePath()));
    ASSERT_FALSE(std::filesystem::exists(device.settingsPath()));

    const TimePoint base = Clock::now() - 3 * 24 * 60 * 60;
    device.addCall("+6591234567", base, 61, false);
    device.addCall("+6598765432", base + 1000, 30, true);
    device.addCall("+6591234567", base + 2000, 125, false);
    // Its date lies before that of the outgoing call added earlier. The sync mark must therefore
    // come from the newest date, not from the last row: base + 1001 below, not base + 501.
    device.addCall("+6598765432", base + 500, 1, true);  // recorded late, call waiting

    DaemonProcess daemon(device.root(), "UTC");
    ASSERT_TRUE(daemon.waitUntilWaiting()) << daemon.output();
    // The first event runs before the run loop starts, and nothing else runs.
    EXPECT_EQ(daemon.output(), kStartOutput);

    EXPECT_TRUE(std::filesystem::exists(device.storePath()));
    EXPECT_TRUE(std::filesystem::exists(device.settingsPath()));
    // Sorted on both sides, so the test does not depend on the order in which the rows were
    // stored.
    EXPECT_EQ(sorted(device.storeRows()), sorted({storeRow("+6591234567", base, 61, false),
                                                  storeRow("+6598765432", base + 1000, 30, true),
                                                  storeRow("+6591234567", base + 2000, 125, false),
                                                  storeRow("+6598765432", base + 500, 1, true)}));

    SettingsFile settings = SettingsFile::loadFrom(device.settingsPath());
    ASSERT_TRUE(settings.readable());
    EXPECT_TRUE(settings.isIntegerNode(SettingsKeys::kLastSyncRDate));
    EXPECT_TRUE(settings.isIntegerNode(SettingsKeys::kLastSyncSDate));
    // Each direction keeps its own mark, one second past its newest call: base + 2000 is the
    // newest incoming call, base + 1000 the newest outgoing one.
    EXPECT_EQ(settings.integerValue(SettingsKeys::kLastSyncRDate), base + 2000 + 1);
    EXPECT_EQ(settings.integerValue(SettingsKeys::kLastSyncSDate), base + 1000 + 1);
    EXPECT_TRUE(settings.isIntegerNode(SettingsKeys::kBadgeType));
    EXPECT_EQ(settings.integerValue(SettingsKeys::kBadgeType), 0);
    // The node's type is checked as well as its value: this setting is stored as text, while the
    // badge type above is an integer.
    EXPECT_FALSE(settings.isIntegerNode(SettingsKeys::kNearestMin));
    EXPECT_EQ(settings.textValue(SettingsKeys::kNearestMin), "YES");

    // 61 + 30 + 125 + 1 = 217 seconds: a part minute counts as one.
    EXPECT_EQ(BadgeStore::badge(BadgeStore::kBundleIdentifier), "4");
    EXPECT_TRUE(daemon.running());
}

INSTANTIATE_TEST_SUITE_P(Versions, DaemonFreshStart, ::testing::Values("3.1.3", "4.3.5", "7.1"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             return versionName(param.param);
                         });

// The device has no calls, yet the start still runs its one event, so the output up to the signal
// is again kStartOutput.
TEST(DaemonInterrupt, SigintWhileWaitingEndsWithStatusZero) {
    TestDevice device("7.1");
    DaemonProcess daemon(device.root(), "UTC");
    // The signal must not go out earlier: before the run loop line the daemon would be interrupted
    // during its start, not while waiting.
    ASSERT_TRUE(daemon.waitUntilWaiting()) << daemon.output();

    daemon.interrupt();
    const std::optional<int> status = daemon.waitForExit();
    ASSERT_TRUE(status.has_value()) << "still running after SIGINT";
    // WEXITSTATUS means something only after a normal exit, so a death by signal has to stop the
    // test here.
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    // Compared after the exit, when the daemon can print nothing more.
    EXPECT_EQ(daemon.output(), kStartOutput + "\nInterrupted.\n");
}

// The history, or folders above it, missing at start and made later, the way
// the phone makes them.
struct MissingHistoryCase {
    const char* name;
    // The device path to remove, relative to the device root.
    const char* removed;
};

// GoogleTest finds this by argument type, so it must stay in the namespace of MissingHistoryCase.
// Failures then show the case's name instead of raw bytes.
void PrintTo(const MissingHistoryCase& missing, std::ostream* out) {
    *out << missing.name;
}

class DaemonMissingHistory : public ::testing::TestWithParam<MissingHistoryCase> {};

TEST_P(DaemonMissingHistory, PicksUpHistoryThatAppearsLater) {
    TestDevice device("7.1");
    // TestDevice comes with a history; remove_all takes away a single file or a whole folder
    // alike, so one line serves all the cases.
    std::filesystem::remove_all(device.root() / GetParam().removed);
    ASSERT_FALSE(std::filesystem::exists(device.historyPath()));

    DaemonProcess daemon(device.root(), "UTC");
    ASSERT_TRUE(daemon.waitUntilWaiting()) << daemon.output();
    EXPECT_EQ(daemon.output(), kStartOutput);
    // Without a history the daemon still completes its first event and sets a badge of zero,
    // rather than leaving none.
    EXPECT_EQ(BadgeStore::badge(BadgeStore::kBundleIdentifier), "0");
    {
        SettingsFile settings = SettingsFile::loadFrom(device.settingsPath());
        // No call was synced, so no mark may be written. A mark set to the present would lie past
        // the calls added below, which are dated a day back.
        EXPECT_FALSE(settings.contains(SettingsKeys::kLastSyncRDate));
        EXPECT_FALSE(settings.contains(SettingsKeys::kLastSyncSDate));
    }
    // The daemon reads the history only: it must not have made one.
    EXPECT_FALSE(std::filesystem::exists(device.historyPath()));

    std::string error;
    // In the folder cases the parents of the file are gone too, so this has to succeed with them
    // missing.
    ASSERT_TRUE(CallHistoryStore::create(device.historyPath(), "7.1", error)) << error;
    const TimePoint base = Clock::now() - 24 * 60 * 60;
    device.addCall("+6591234567", base, 90, false);
    device.addCall("+6598765432", base + 100, 45, true);

    // 90 + 45 = 135 seconds, shown as 3 minutes. The daemon may handle the calls in separate
    // events and show 2 in between, so the badge is polled, not read once.
    EXPECT_TRUE(badgeBecomes(daemon, "3"));
    // Lets the events of the new history end first, so that the next call is a change of its own.
    ASSERT_TRUE(daemon.waitUntilIdle());

    // From now on the daemon watches the history itself.
    device.addCall("+6591234567", base + 200, 60, false);
    // 135 + 60 = 195 seconds, a little over 3 minutes, so 4.
    EXPECT_TRUE(badgeBecomes(daemon, "4"));
    ASSERT_TRUE(daemon.waitUntilIdle());
    // Three rows and no more: calls synced by an earlier event must not be stored again by a later
    // one.
    EXPECT_EQ(sorted(device.storeRows()), sorted({storeRow("+6591234567", base, 90, false),
                                                  storeRow("+6598765432", base + 100, 45, true),
                                                  storeRow("+6591234567", base + 200, 60, false)}));
    SettingsFile settings = SettingsFile::loadFrom(device.settingsPath());
    EXPECT_EQ(settings.integerValue(SettingsKeys::kLastSyncRDate), base + 201);
    EXPECT_EQ(settings.integerValue(SettingsKeys::kLastSyncSDate), base + 101);
    EXPECT_TRUE(daemon.running());
}

TEST_P(DaemonMissingHistory, PicksUpHistoryMadeAgainWhileRunning) {
    TestDevice device("7.1");
    const TimePoint base = Clock::now() - 2 * 24 * 60 * 60;
    device.addCall("+6591234567", base, 90, false);

    DaemonProcess daemon(device.root(), "UTC");
    ASSERT_TRUE(daemon.waitUntilWaiting()) << daemon.output();
    EXPECT_EQ(BadgeStore::badge(BadgeStore::kBundleIdentifier), "2");

    // The history goes away while the daemon waits, and is made anew.
    std::filesystem::remove_all(device.root() / GetParam().removed);
    // The daemon must settle with the history gone before it is made anew; otherwise removal and
    // return could reach it as a single change.
    ASSERT_TRUE(daemon.waitUntilIdle());
    std::string error;
    ASSERT_TRUE(CallHistoryStore::create(device.historyPath(), "7.1", error)) << error;
    ASSERT_TRUE(daemon.waitUntilIdle());
    device.addCall("+6598765432", base + 100, 45, true);

    // The new history holds only the call of 45 seconds. The badge reaches 3 only if the stored 90
    // seconds still count; the new call alone would give 1.
    EXPECT_TRUE(badgeBecomes(daemon, "3"));
    ASSERT_TRUE(daemon.waitUntilIdle());
    // The first call is no longer in any history, so its row shows that the daemon's store keeps
    // what it has once synced.
    EXPECT_EQ(sorted(device.storeRows()), sorted({storeRow("+6591234567", base, 90, false),
                                                  storeRow("+6598765432", base + 100, 45, true)}));
}

// Each path contains the one before it, so the history disappears together with more and more of
// the folders above it. Both tests run for each path.
INSTANTIATE_TEST_SUITE_P(
    Paths, DaemonMissingHistory,
    ::testing::Values(
        MissingHistoryCase{"HistoryFile",
                           "private/var/wireless/Library/CallHistory/call_history.db"},
        MissingHistoryCase{"HistoryFolder", "private/var/wireless/Library/CallHistory"},
        MissingHistoryCase{"WirelessFolder", "private/var/wireless"}),
    [](const ::testing::TestParamInfo<MissingHistoryCase>& param) { return param.param.name; });

}  // namespace tollmeter::test
