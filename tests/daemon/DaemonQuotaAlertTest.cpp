// The quota alerts: the desktop notifications the daemon sends when the
// minutes of a billing cycle reach 80 % and all of the quota, each once per
// cycle, across restarts, with a damaged record of what it sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "daemon/QuotaAlert.h"
#include "daemon/QuotaAlertState.h"
#include "platform/Clock.h"
#include "settings/BillingCycle.h"
#include "tests/daemon/DaemonDesktopTest.h"
#include "tests/daemon/DaemonProcess.h"

namespace tollmeter::test {

namespace {

constexpr TimePoint kDay = 24 * 60 * 60;
constexpr const char* kEighty = "80 % of the call quota used";
constexpr const char* kAllUsed = "Call quota used up";

std::string integer(std::int64_t value) {
    return "<integer>" + std::to_string(value) + "</integer>";
}
std::string text(const std::string& value) {
    return "<string>" + value + "</string>";
}

std::filesystem::path stateFile(const TestDevice& device) {
    return device.root() / "private/var/mobile/Library/Tollmeter/tollwatch-alerts.plist";
}

// A record of the alerts as the daemon writes it.
std::string stateText(TimePoint cycleStart, std::int32_t quota, const std::string& sent) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
           "<key>cyclestart</key><string>" +
           std::to_string(cycleStart) + "</string>\n<key>quota</key><string>" +
           std::to_string(quota) + "</string>\n<key>sent</key><string>" + sent +
           "</string>\n</dict>\n</plist>\n";
}

// The billing cycle of the tests: one that began days ago and ends weeks
// from now, in billing cycle mode.
struct Cycle {
    std::int32_t day;
    TimePoint start;

    static Cycle current() {
        const TimePoint now = Clock::now();
        const std::int32_t day = billingDayWellInsideCycle(now);
        return {day, BillingCycle::cycleStart(day, now)};
    }
    std::vector<std::pair<std::string, std::string>> settings(std::int32_t quota) const {
        return {{"cyclemode", text("Y")},
                {"cycleday", text(std::to_string(day))},
                {"callquota", integer(quota)}};
    }
    // The end of an alert's text in this cycle: the cycle's last day.
    std::string until() const { return " until " + tollwatch::QuotaAlert::lastDayText(day, start); }
};

struct Told {
    std::string summary;
    std::string body;
};

std::vector<Told> toldOf(const std::vector<ReceivedNotification>& received) {
    std::vector<Told> told;
    for (const ReceivedNotification& notification : received) {
        told.push_back({notification.summary, notification.body});
    }
    return told;
}

std::ostream& operator<<(std::ostream& out, const Told& told) {
    return out << "{" << told.summary << " | " << told.body << "}";
}
bool operator==(const Told& a, const Told& b) {
    return a.summary == b.summary && a.body == b.body;
}

struct Call {
    std::int64_t seconds;
    bool outgoing;
};

struct AlertCase {
    const char* name;
    // The settings of the cycle.
    std::function<std::vector<std::pair<std::string, std::string>>(const Cycle&)> settings;
    // Made one at a time with the device tool, each handled before the next.
    std::vector<Call> calls;
    // Every notification, in order; "@" at the end of a body stands for the
    // cycle's " until <last day>".
    std::vector<Told> told;
};

const AlertCase kAlertCases[] = {
    {"EightyThenAllEachOnce",
     [](const Cycle& cycle) { return cycle.settings(10); },
     {{420, true}, {60, false}, {60, true}, {120, true}, {60, false}},
     {{kEighty, "8 of 10 minutes used; 2 left@"}, {kAllUsed, "11 of 10 minutes used; 0 left@"}}},
    // Past both marks in one call: only the higher is told.
    {"BothMarksInOneCall",
     [](const Cycle& cycle) { return cycle.settings(5); },
     {{600, false}, {60, false}},
     {{kAllUsed, "10 of 5 minutes used; 0 left@"}}},
    // A part minute counts as used, as on the "Total" badge.
    {"PartMinuteCountsAsUsed",
     [](const Cycle& cycle) { return cycle.settings(10); },
     {{421, true}},
     {{kEighty, "8 of 10 minutes used; 2 left@"}}},
    // With the badge off the quota still counts both directions.
    {"BadgeOffCountsBothDirections",
     [](const Cycle& cycle) {
         auto settings = cycle.settings(10);
         settings.emplace_back("badgetype", integer(3));
         return settings;
     },
     {{300, false}, {240, true}},
     {{kEighty, "9 of 10 minutes used; 1 left@"}}},
    // A badge of incoming minutes left: the quota is one of incoming calls.
    {"IncomingBadgeCountsIncomingCalls",
     [](const Cycle& cycle) {
         auto settings = cycle.settings(10);
         settings.emplace_back("badgetype", integer(5));
         return settings;
     },
     {{900, true}, {480, false}},
     {{kEighty, "8 of 10 minutes used; 2 left@"}}},
    {"OutgoingTotalBadge",
     [](const Cycle& cycle) {
         auto settings = cycle.settings(10);
         settings.emplace_back("badgetype", integer(2));
         return settings;
     },
     {{900, false}, {600, true}},
     {{kAllUsed, "10 of 10 minutes used; 0 left@"}}},
    // A fixed start date: the minutes since then, without an end.
    {"FixedStartDate",
     [](const Cycle&) {
         return std::vector<std::pair<std::string, std::string>>{
             {"lastfromdate", "<real>" + std::to_string(Clock::now() - 5 * kDay) + "</real>"},
             {"callquota", integer(10)}};
     },
     {{480, true}},
     {{kEighty, "8 of 10 minutes used; 2 left"}}},
    {"NoQuota", [](const Cycle& cycle) { return cycle.settings(0); }, {{6000, true}}, {}},
};

void PrintTo(const AlertCase& alertCase, std::ostream* out) {
    *out << alertCase.name;
}

}  // namespace

class DaemonQuotaAlert : public DaemonDesktopTest, public ::testing::WithParamInterface<AlertCase> {
protected:
    std::vector<Told> expected(const std::vector<Told>& told, const Cycle& cycle) const {
        std::vector<Told> out = told;
        for (Told& each : out) {
            if (!each.body.empty() && each.body.back() == '@') {
                each.body.pop_back();
                each.body += cycle.until();
            }
        }
        return out;
    }
};

TEST_P(DaemonQuotaAlert, TellsEachMarkOncePerCycle) {
    const AlertCase& alertCase = GetParam();
    const Cycle cycle = Cycle::current();
    device->writeSettings(alertCase.settings(cycle));
    startDaemon();
    for (const Call& call : alertCase.calls) {
        phoneCall(call.seconds, call.outgoing);
    }
    settle();
    const std::vector<ReceivedNotification> received = desktop->notifications().notifications();
    EXPECT_EQ(toldOf(received), expected(alertCase.told, cycle));
    for (const ReceivedNotification& notification : received) {
        EXPECT_EQ(notification.appName, "Tollmeter");
        EXPECT_EQ(notification.appIcon, "tollmeter");
        EXPECT_EQ(notification.hints.at("desktop-entry"), "tollmeter");
        EXPECT_EQ(notification.replacesId, 0u);
        EXPECT_TRUE(notification.actions.empty());
    }
    // What was sent is the daemon's own record, never the shared settings.
    EXPECT_EQ(std::filesystem::exists(stateFile(*device)), !alertCase.told.empty());
    const std::optional<std::string> settings = readBytes(device->settingsPath());
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->find("cyclestart"), std::string::npos) << *settings;
    EXPECT_TRUE(daemon->running());
}

INSTANTIATE_TEST_SUITE_P(Alerts, DaemonQuotaAlert, ::testing::ValuesIn(kAlertCases),
                         [](const ::testing::TestParamInfo<AlertCase>& param) {
                             return param.param.name;
                         });

// The marks passed before a restart are not told again after it; the one
// still to come is.
TEST_F(DaemonDesktopTest, AlertsAreNotToldAgainAfterARestart) {
    const Cycle cycle = Cycle::current();
    device->writeSettings(cycle.settings(10));
    startDaemon();
    phoneCall(480, true);
    settle();
    ASSERT_EQ(toldOf(desktop->notifications().notifications()),
              (std::vector<Told>{{kEighty, "8 of 10 minutes used; 2 left" + cycle.until()}}));
    stopDaemon();

    startDaemon();
    settle();
    EXPECT_EQ(desktop->notifications().notifications().size(), 1u);
    phoneCall(120, false);
    stopDaemon();
    startDaemon();
    settle();
    EXPECT_EQ(toldOf(desktop->notifications().notifications()),
              (std::vector<Told>{{kEighty, "8 of 10 minutes used; 2 left" + cycle.until()},
                                 {kAllUsed, "10 of 10 minutes used; 0 left" + cycle.until()}}));
}

// --- The daemon's record of what it sent -------------------------------------------------

struct RecordCase {
    const char* name;
    // The record before the daemon starts, for the current cycle and a quota
    // of 10; nullopt for none.
    std::function<std::optional<std::string>(const Cycle&)> record;
    // Whether the alert of the used-up quota is told (once), and whether the
    // log says that the record could not be read (once).
    bool told;
    bool damaged;
};

const RecordCase kRecordCases[] = {
    {"SentInThisCycle", [](const Cycle& cycle) { return stateText(cycle.start, 10, "100"); }, false,
     false},
    {"OnlyEightySent", [](const Cycle& cycle) { return stateText(cycle.start, 10, "80"); }, true,
     false},
    // A new cycle starts over.
    {"SentInTheCycleBefore",
     [](const Cycle& cycle) {
         return stateText(BillingCycle::cycleStart(cycle.day, cycle.start - 1), 10, "100");
     },
     true, false},
    // So does a new quota.
    {"SentForAnotherQuota", [](const Cycle& cycle) { return stateText(cycle.start, 20, "100"); },
     true, false},
    {"NoRecord", [](const Cycle&) { return std::nullopt; }, true, false},
    // A damaged record is nothing sent: the alert comes once more, and the
    // record is written anew.
    {"Garbage", [](const Cycle&) { return garbageBytes(300, 7); }, true, true},
    {"EmptyFile", [](const Cycle&) { return std::string(); }, true, true},
    {"CutShort", [](const Cycle& cycle) { return stateText(cycle.start, 10, "100").substr(0, 90); },
     true, true},
    {"UnknownMark", [](const Cycle& cycle) { return stateText(cycle.start, 10, "50"); }, true,
     true},
    {"NumbersThatAreNot",
     [](const Cycle& cycle) { return stateText(cycle.start, 10, "100 or so"); }, true, true},
    {"AnArray",
     [](const Cycle&) {
         return std::string(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">"
             "<array><string>100</string></array></plist>\n");
     },
     true, true},
};

void PrintTo(const RecordCase& recordCase, std::ostream* out) {
    *out << recordCase.name;
}

class DaemonAlertRecord : public DaemonDesktopTest,
                          public ::testing::WithParamInterface<RecordCase> {};

TEST_P(DaemonAlertRecord, IsReadAtStartAndNeverMakesAnAlertComeAgain) {
    const RecordCase& recordCase = GetParam();
    const Cycle cycle = Cycle::current();
    device->writeSettings(cycle.settings(10));
    device->addCall("+6591110001", std::max(cycle.start, Clock::now() - kDay), 660, true);
    if (const std::optional<std::string> record = recordCase.record(cycle)) {
        device->writeFile(stateFile(*device), *record);
    }
    startDaemon();
    for (int i = 0; i < 3; ++i) {
        settle();
    }
    phoneCall(60, true);
    settle();
    const std::vector<Told> expected =
        recordCase.told
            ? std::vector<Told>{{kAllUsed, "11 of 10 minutes used; 0 left" + cycle.until()}}
            : std::vector<Told>{};
    EXPECT_EQ(toldOf(desktop->notifications().notifications()), expected);
    EXPECT_EQ(occurrences("cannot read " + stateFile(*device).string()),
              recordCase.damaged ? 1u : 0u)
        << daemon->errors();
    if (recordCase.told) {
        // The record now holds what was told.
        std::string failure;
        EXPECT_EQ(tollwatch::QuotaAlertState::load(&failure),
                  (tollwatch::QuotaAlertState{cycle.start, 10, 100}));
        EXPECT_EQ(failure, "");
    }
    EXPECT_TRUE(daemon->running());
}

INSTANTIATE_TEST_SUITE_P(Records, DaemonAlertRecord, ::testing::ValuesIn(kRecordCases),
                         [](const ::testing::TestParamInfo<RecordCase>& param) {
                             return param.param.name;
                         });

}  // namespace tollmeter::test
