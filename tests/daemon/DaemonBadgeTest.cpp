// The badge the daemon sets from the settings file: badge types, quota,
// start point, exclusions, and what it writes back.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "platform/Clock.h"
#include "settings/BillingCycle.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsKeys.h"
#include "tests/daemon/DaemonProcess.h"
#include "tests/support/TestDevice.h"

namespace tollmeter::test {

namespace {

// Starts the daemon on a prepared device and compares the badge and the settings file twice: after
// the event it handles on starting, and after one more incoming call. Each table row supplies the
// settings and history, the two expected badges and a check of what the daemon wrote back. One
// parameterized test runs them all in the same steps. The daemon uses the real clock, so the
// history is placed relative to the present moment.
constexpr const char* kZone = "Asia/Singapore";
// In seconds. Singapore has no summer time, so going back by this amount lands on the same local
// time of day.
constexpr TimePoint kDay = 24 * 60 * 60;

std::string integer(std::int64_t value) {
    return "<integer>" + std::to_string(value) + "</integer>";
}
std::string text(const std::string& value) {
    return "<string>" + value + "</string>";
}

// prepare runs once, before the daemon starts; check runs after both events, so what it expects
// must still hold after the second write. An empty badge means that none is set, which is
// different from "0".
struct BadgeCase {
    const char* name;
    // Writes the settings and the history; `now` is the real time.
    std::function<void(TestDevice&, TimePoint now)> prepare;
    // The badge after the first event, and after one more incoming call of
    // 60 seconds an hour ago from a number nobody excludes.
    std::optional<std::string> badge;
    std::optional<std::string> badgeAfterCall;
    // What the settings file holds after each event.
    std::function<void(const SettingsFile&)> check;
};

// The node's type is checked besides its value, because a badge type given as text has to come
// back as an integer.
void expectBadgeTypeStored(const SettingsFile& settings, std::int64_t type) {
    EXPECT_TRUE(settings.isIntegerNode(SettingsKeys::kBadgeType));
    EXPECT_EQ(settings.integerValue(SettingsKeys::kBadgeType), type);
}

const BadgeCase kBadgeCases[] = {
    {"NoBadgeKeysCountsBothDirections",
     [](TestDevice& device, TimePoint now) {
         // The seconds are added first and then rounded up: 61 + 30 = 91 s shows 2, and with the
         // 60 s call 151 s shows 3. Rounding each call alone would already give 3 at the start.
         device.addCall("+6591110001", now - 3 * kDay, 61, false);
         device.addCall("+6591110002", now - 2 * kDay, 30, true);
     },
     "2", "3",
     [](const SettingsFile& settings) {
         expectBadgeTypeStored(settings, 0);
         EXPECT_EQ(settings.textValue(SettingsKeys::kNearestMin), "YES");
     }},
    {"MinutesLeftOfQuotaForIncoming",
     [](TestDevice& device, TimePoint now) {
         device.writeSettings({{"badgetype", integer(5)}, {"callquota", integer(100)}});
         // The starts lie 1000 s apart and each call lasts 600 s, so the three do not overlap. The
         // outgoing 900 s must leave this badge untouched.
         for (int i = 0; i < 3; ++i) {
             device.addCall("+6591110001", now - 3 * kDay + i * 1000, 600, false);
         }
         device.addCall("+6591110002", now - 2 * kDay, 900, true);
     },
     // 100 minutes less 30 incoming; then 31 minutes used.
     "70", "69",
     [](const SettingsFile& settings) {
         expectBadgeTypeStored(settings, 5);
         EXPECT_EQ(settings.integerValue(SettingsKeys::kCallQuota), 100);
     }},
    {"MinutesLeftOfQuotaForOutgoingDropsPartMinute",
     [](TestDevice& device, TimePoint now) {
         device.writeSettings({{"badgetype", integer(6)}, {"callquota", integer(10)}});
         // Minutes left are rounded down, where totals are rounded up: 600 - 61 = 539 s is 8
         // minutes and 59 s, shown as 8. The later call is incoming and does not change it.
         device.addCall("+6591110001", now - 3 * kDay, 61, true);
         device.addCall("+6591110002", now - 2 * kDay, 120, false);
     },
     // 539 seconds left.
     "8", "8", [](const SettingsFile& settings) { expectBadgeTypeStored(settings, 6); }},
    {"MinutesLeftWithoutQuota",
     [](TestDevice& device, TimePoint now) {
         // With no quota stored, the used 61 s do not push the badge below zero.
         device.writeSettings({{"badgetype", integer(4)}});
         device.addCall("+6591110001", now - 3 * kDay, 61, true);
     },
     "0", "0", [](const SettingsFile& settings) { expectBadgeTypeStored(settings, 4); }},
    {"IncomingTotal",
     [](TestDevice& device, TimePoint now) {
         device.writeSettings({{"badgetype", integer(1)}});
         // 61 s shows 2; the later call makes it 121 s, shown as 3. The outgoing 300 s are left
         // out.
         device.addCall("+6591110001", now - 3 * kDay, 61, false);
         device.addCall("+6591110002", now - 2 * kDay, 300, true);
     },
     "2", "3", [](const SettingsFile& settings) { expectBadgeTypeStored(settings, 1); }},
    {"BadgeOffWritesNoBadge",
     [](TestDevice& device, TimePoint now) {
         // The type is given as text here to show that it is understood in that form too. With the
         // badge off, the daemon still rewrites the type but does not touch the nearest-minute
         // setting.
         device.writeSettings({{"badgetype", text("3")}, {"nearestmin", text("maybe")}});
         device.addCall("+6591110001", now - 3 * kDay, 61, false);
     },
     std::nullopt, std::nullopt,
     [](const SettingsFile& settings) {
         // Stored back as a number; the nearest-minute text is left alone.
         expectBadgeTypeStored(settings, 3);
         EXPECT_EQ(settings.textValue(SettingsKeys::kNearestMin), "maybe");
         EXPECT_FALSE(settings.isIntegerNode(SettingsKeys::kNearestMin));
     }},
    {"OutgoingTotalUnderRoundUpPlan",
     [](TestDevice& device, TimePoint now) {
         // Plan 1 bills 61 s as 120 s, so the badge is 2. The unknown nearest-minute text becomes
         // NO, whereas the first case, with no such key, ends with YES.
         device.writeSettings({{"badgetype", text("2")},
                               {"billingplan", integer(1)},
                               {"nearestmin", text("sometimes")}});
         device.addCall("+6591110001", now - 3 * kDay, 61, true);
         device.addCall("+6591110002", now - 2 * kDay, 300, false);
     },
     "2", "2",
     [](const SettingsFile& settings) {
         expectBadgeTypeStored(settings, 2);
         EXPECT_EQ(settings.textValue(SettingsKeys::kNearestMin), "NO");
     }},
    {"BillingCycleCountsOnlyTheCurrentCycle",
     [](TestDevice& device, TimePoint now) {
         // The cycle day is worked out from the present date, as no fixed day would suit every day
         // the test may run on. The hour-old call that follows must also fall inside the cycle:
         // 125 s shows 3, and 185 s then shows 4. The 600 s a day before the start would give 13
         // if they counted.
         const std::int32_t day = billingDayWellInsideCycle(now);
         const TimePoint start = BillingCycle::cycleStart(day, now);
         device.writeSettings({{"cyclemode", text("Y")}, {"cycleday", text(std::to_string(day))}});
         device.addCall("+6591110001", start + 3600, 125, false);
         device.addCall("+6591110002", start - kDay, 600, true);
     },
     "3", "4", [](const SettingsFile& settings) { expectBadgeTypeStored(settings, 0); }},
    {"FixedStartDateCutToWholeSeconds",
     [](TestDevice& device, TimePoint now) {
         const TimePoint start = now - 2 * kDay;
         // The stored start has a fraction of 0.75 s. Unless it is cut off, the call at the exact
         // second would lie before the start and its 120 s would be lost. The call one second
         // earlier shows that the limit is not moved any further.
         device.writeSettings({{"lastfromdate", "<real>" + std::to_string(start) + ".75</real>"}});
         device.addCall("+6591110001", start, 120, false);      // at the start: counts
         device.addCall("+6591110002", start - 1, 600, false);  // a second before
     },
     "2", "3", [](const SettingsFile& settings) { expectBadgeTypeStored(settings, 0); }},
    {"ContactWithOnlyAnOrganizationIsNotExcluded",
     [](TestDevice& device, TimePoint now) {
         const std::int32_t company =
             device.addContact(std::nullopt, std::nullopt, "Acme Pte Ltd", {"+6591110001"});
         const std::int32_t ann =
             device.addContact("Ann", std::nullopt, std::nullopt, {"+6591110002"});
         // Both entries have the same shape and differ only in the contact: one has just an
         // organization, the other a first name. Counted are 120 + 30 = 150 s, shown as 3, then
         // 210 s, shown as 4. If the company were excluded as well, the first badge would be 1; if
         // Ann were not, it would be 8.
         device.writeSettings({{"epersoncount", integer(2)},
                               {"eperson0", integer(company)},
                               {"epersonnum0", text("+6591110001")},
                               {"epersonperiodeperson0", text("X")},
                               {"eperson1", integer(ann)},
                               {"epersonnum1", text("+6591110002")},
                               {"epersonperiodeperson1", text("X")}});
         device.addCall("+6591110001", now - 3 * kDay, 120, false);        // counts
         device.addCall("+6591110002", now - 3 * kDay + 500, 300, false);  // excluded
         device.addCall("+6591110003", now - 2 * kDay, 30, true);
     },
     "3", "4", [](const SettingsFile& settings) { expectBadgeTypeStored(settings, 0); }},
};

// GoogleTest finds this overload through the type's namespace and prints the case's name;
// otherwise it would dump the bytes of the struct.
void PrintTo(const BadgeCase& badgeCase, std::ostream* out) {
    *out << badgeCase.name;
}

}  // namespace

class DaemonBadge : public ::testing::TestWithParam<BadgeCase> {};

// The zone is set here and passed to the daemon too, so both work out the same cycle start. The
// history must be complete before the daemon starts, because its first event already sets the
// badge that is compared.
TEST_P(DaemonBadge, SetsTheBadgeByTheSettings) {
    const BadgeCase& badgeCase = GetParam();
    ScopedTimeZone zone(kZone);
    TestDevice device("7.1");
    const TimePoint now = Clock::now();
    badgeCase.prepare(device, now);

    DaemonProcess daemon(device.root(), kZone);
    ASSERT_TRUE(daemon.waitUntilWaiting()) << daemon.output();
    EXPECT_EQ(badge(), badgeCase.badge);
    {
        SCOPED_TRACE("after the first event");
        badgeCase.check(SettingsFile::loadFrom(device.settingsPath()));
    }

    // The row count is taken before the call is added; taken later, the daemon might already have
    // stored the row and the wait for a larger count would not end in time.
    const std::size_t rows = device.storeRows().size();
    device.addCall("+6599990000", now - 3600, 60, false);
    ASSERT_TRUE(daemon.waitFor([&] { return device.storeRows().size() > rows; }))
        << daemon.output();
    // A new row in the store does not yet mean that the event is finished. Waiting for the daemon
    // to be idle lets the badge and the settings be written before they are read.
    ASSERT_TRUE(daemon.waitUntilIdle());
    EXPECT_EQ(badge(), badgeCase.badgeAfterCall);
    {
        SCOPED_TRACE("after the call event");
        badgeCase.check(SettingsFile::loadFrom(device.settingsPath()));
    }
    EXPECT_TRUE(daemon.running());
}

INSTANTIATE_TEST_SUITE_P(Settings, DaemonBadge, ::testing::ValuesIn(kBadgeCases),
                         [](const ::testing::TestParamInfo<BadgeCase>& param) {
                             return param.param.name;
                         });

}  // namespace tollmeter::test
