// Calls that reach the history while the daemon waits: each is copied into
// the call store once and reaches the badge; changes that add no call move
// nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/CallHistoryStore.h"
#include "platform/Clock.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsKeys.h"
#include "tests/daemon/DaemonProcess.h"
#include "tests/support/TestDevice.h"

namespace tollmeter::test {

namespace {

// What the test appended, and what the daemon should make of it.
class Ledger {
public:
    // Books one call as the store should hold it. The caller writes the same call to the history
    // itself, so both must be given the same figures.
    void add(const std::string& address, TimePoint date, std::int64_t duration, bool outgoing) {
        m_rows.push_back(storeRow(address, date, duration, outgoing));
        m_billed += duration;  // plan 0 bills every second
        // Sent and received calls have a latest date each. The maximum is needed because a call
        // may be added after one with a later date, and the mark must not go back then.
        TimePoint& latest = outgoing ? m_latestSent : m_latestReceived;
        latest = std::max(latest, date);
    }
    std::vector<std::string> rows() const { return sorted(m_rows); }
    std::size_t count() const { return m_rows.size(); }
    // The seconds are summed first and turned into minutes once: 90 s give "2", and 45 s more make
    // 135 s, which give "3".
    std::string badge() const { return minutesUsed(m_billed); }
    TimePoint latestReceived() const { return m_latestReceived; }
    TimePoint latestSent() const { return m_latestSent; }

private:
    std::vector<std::string> m_rows;
    std::int64_t m_billed = 0;
    TimePoint m_latestReceived = 0;
    TimePoint m_latestSent = 0;
};

// The two dates the sync keeps in the settings. An absent one is nullopt, which does not compare
// equal to a stored 0.
struct Watermarks {
    std::optional<std::int64_t> received;
    std::optional<std::int64_t> sent;
    bool operator==(const Watermarks&) const = default;
};

// Loads the settings file anew at each call, so two results can be compared to see whether the
// daemon wrote in between.
Watermarks watermarks(const TestDevice& device) {
    SettingsFile settings = SettingsFile::loadFrom(device.settingsPath());
    return {settings.integerValue(SettingsKeys::kLastSyncRDate),
            settings.integerValue(SettingsKeys::kLastSyncSDate)};
}

}  // namespace

class DaemonAppend : public ::testing::TestWithParam<const char*> {};

TEST_P(DaemonAppend, EveryAppendedCallReachesTheBadgeOnce) {
    const std::string version = GetParam();
    TestDevice device(version);
    DaemonProcess daemon(device.root(), "UTC");
    ASSERT_TRUE(daemon.waitUntilWaiting()) << daemon.output();
    EXPECT_EQ(badge(), "0");

    Ledger ledger;
    // The last call of the burst below is dated base + 1800, so each date here lies well in the
    // past.
    const TimePoint base = Clock::now() - 2 * 24 * 60 * 60;

    // An outside program writing the history with plain SQL.
    appendCallBySql(device.historyPath(), "+6591234567", base, 90,
                    CallHistoryStore::rawFlags(version, false), 9001);
    ledger.add("+6591234567", base, 90, false);
    // Waiting for the badge before the next write makes sure this call was handled before the
    // second one exists.
    EXPECT_TRUE(badgeBecomes(daemon, "2"));

    // The phone's own way of recording a call.
    device.addCall("+6598765432", base + 300, 45, true);
    ledger.add("+6598765432", base + 300, 45, true);
    EXPECT_TRUE(badgeBecomes(daemon, "3"));

    // A burst, one write after the other: some in the same second, one
    // recorded after a later one (call waiting).
    for (int i = 0; i < 20; ++i) {
        // Integer division puts three calls in a row on one second. Call 10 gets base + 700,
        // although call 8, also outgoing, had base + 1000: a sync that looked only past its latest
        // sent date could miss it.
        const TimePoint date = base + 600 + (i / 3) * 200 - (i == 10 ? 500 : 0);
        const bool outgoing = i % 2 == 0;
        const std::string number = "+659100" + std::to_string(1000 + i);
        // Multiples of four are even, so the calls written with plain SQL are all outgoing; the
        // phone's own way records both directions.
        if (i % 4 == 0) {
            appendCallBySql(device.historyPath(), number, date, 7 * i + 1,
                            CallHistoryStore::rawFlags(version, outgoing), 9100 + i);
        } else {
            device.addCall(number, date, 7 * i + 1, outgoing);
        }
        ledger.add(number, date, 7 * i + 1, outgoing);
    }
    EXPECT_TRUE(daemon.waitFor([&] {
        // At least as many rows, not exactly as many: a call copied twice ends the wait as well
        // and then shows in the exact comparison below. The burst adds 1350 s to the first 135 s,
        // and 1485 s make a badge of 25.
        return device.storeRows().size() >= ledger.count() && badge() == ledger.badge();
    })) << "badge "
        << badge().value_or("none") << ", want " << ledger.badge();
    // Only a daemon at rest has finished its late events; comparing earlier could miss a second
    // copy still to come.
    ASSERT_TRUE(daemon.waitUntilIdle());
    EXPECT_EQ(sorted(device.storeRows()), ledger.rows());
    EXPECT_EQ(badge(), ledger.badge());
    const Watermarks marks = watermarks(device);
    // Each mark is one second past the latest date of its direction. Calls 18 and 19 both fall on
    // base + 1800, so both marks are base + 1801.
    EXPECT_EQ(marks, (Watermarks{ledger.latestReceived() + 1, ledger.latestSent() + 1}));

    // Two notifications without a new call: nothing moves.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("notification without a call " + std::to_string(round + 1));
        // Read before the touch: taken afterwards, the count might already include the event it
        // causes, and the wait would be for one that never comes.
        const std::size_t done = daemon.eventsDone();
        touchHistory(device.historyPath());
        ASSERT_TRUE(daemon.waitForEventsDone(done + 1)) << daemon.output();
        ASSERT_TRUE(daemon.waitUntilIdle());
        EXPECT_EQ(watermarks(device), marks);
        EXPECT_EQ(sorted(device.storeRows()), ledger.rows());
        EXPECT_EQ(badge(), ledger.badge());
    }
    EXPECT_TRUE(daemon.running());
}

INSTANTIATE_TEST_SUITE_P(Versions, DaemonAppend, ::testing::Values("3.1.3", "4.3.5", "7.1"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             // A test name may hold only letters, digits and underscores, so the
                             // dots of a version cannot stand in it.
                             return versionName(param.param);
                         });

// A history kept in write-ahead-log mode: reading it touches its -wal and
// -shm files, which must not count as new records.
TEST(DaemonWal, HistoryInWalModeIsCopiedAndTheDaemonComesToRest) {
    TestDevice device("7.1");
    // SQLite keeps this mode in the database file, so connections opened later use it too.
    TestDevice::exec(device.historyPath(), "PRAGMA journal_mode=WAL");
    Ledger ledger;
    const TimePoint base = Clock::now() - 24 * 60 * 60;
    // Recorded before the daemon starts, so its first sync has to find the call without any
    // notification.
    device.addCall("+6591234567", base, 90, false);
    ledger.add("+6591234567", base, 90, false);

    DaemonProcess daemon(device.root(), "UTC");
    ASSERT_TRUE(daemon.waitUntilWaiting()) << daemon.output();
    EXPECT_EQ(badge(), "2");
    // If the daemon's own reading of the history counted as a change, each event would cause the
    // next and this wait would fail.
    ASSERT_TRUE(daemon.waitUntilIdle())
        << daemon.eventsStarted() << " call events without any new call";

    device.addCall("+6598765432", base + 100, 45, true);
    ledger.add("+6598765432", base + 100, 45, true);
    EXPECT_TRUE(daemon.waitFor([] { return badge() == "3"; }))
        << "badge " << badge().value_or("none");
    EXPECT_TRUE(daemon.waitUntilIdle()) << daemon.eventsStarted() << " call events for two calls";
    EXPECT_EQ(sorted(device.storeRows()), ledger.rows());
}

// Both daemons are woken by the same history and share one store and one settings file, so each
// call is there for both to copy.
TEST(DaemonPair, TwoDaemonsOnOneDeviceCopyEveryCallOnce) {
    TestDevice device("7.1");
    DaemonProcess first(device.root(), "UTC");
    DaemonProcess second(device.root(), "UTC");
    ASSERT_TRUE(first.waitUntilWaiting()) << first.output();
    ASSERT_TRUE(second.waitUntilWaiting()) << second.output();

    Ledger ledger;
    const TimePoint base = Clock::now() - 24 * 60 * 60;
    for (int i = 0; i < 40; ++i) {
        // Every seventh call, from the fourth on, is dated 15 s before the one ahead of it: call 3
        // gets base + 45 after call 2 at base + 60.
        const TimePoint date = base + i * 30 - (i % 7 == 3 ? 45 : 0);
        const bool outgoing = i % 3 == 0;
        // Nine numbers serve forty calls, but the lengths all differ, so no two expected rows are
        // alike.
        const std::string number = "+659200" + std::to_string(1000 + i % 9);
        device.addCall(number, date, 10 + i * 3, outgoing);
        ledger.add(number, date, 10 + i * 3, outgoing);
    }
    EXPECT_TRUE(first.waitFor([&] { return device.storeRows().size() >= ledger.count(); }))
        << device.storeRows().size() << " of " << ledger.count() << " calls copied";
    ASSERT_TRUE(first.waitUntilIdle());
    ASSERT_TRUE(second.waitUntilIdle());
    // The first was last seen idle before the second came to rest, so it is asked once more.
    ASSERT_TRUE(first.waitUntilIdle());

    EXPECT_EQ(sorted(device.storeRows()), ledger.rows());
    EXPECT_EQ(badge(), ledger.badge());
    // Calls 37 and 39 are the latest received and sent, which gives base + 1111 and base + 1171.
    // Call 38 is dated before call 37 and must not pull the received mark back.
    EXPECT_EQ(watermarks(device),
              (Watermarks{ledger.latestReceived() + 1, ledger.latestSent() + 1}));
    EXPECT_TRUE(first.running());
    EXPECT_TRUE(second.running());
}

}  // namespace tollmeter::test
