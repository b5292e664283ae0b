/*
 * Checks where a counting period begins, first for a bare billing day and then for whole settings
 * files. The first part hands a day and a moment to BillingCycle::cycleStart and compares the
 * result with a local midnight worked out by hand, or, for extreme days, with properties the
 * result must have. The second writes settings to a test device, loads them and asks for the start
 * point twice, once as the application and once as the daemon, as the two follow different rules.
 * Expected dates stay plain calendar fields until a test has set its time zone, so the zone has to
 * be in place before they are turned into time points.
 */
#include <gtest/gtest.h>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "settings/BillingCycle.h"
#include "settings/SettingsCodes.h"
#include "settings/SettingsFile.h"
#include "tests/support/TestDevice.h"
#include "tests/support/TestName.h"

namespace tollmeter::test {

namespace {

// A wall-clock reading without a zone. The tables are built before a test picks its zone, so they
// can't hold finished time points. Fields left out are zero: {2024, 3, 15} is midnight and {2024,
// 3, 20, 10} is 10:00:00.
struct LocalDate {
    int year;
    int month;
    int day;
    int hour = 0;
    int minute = 0;
    int second = 0;

    // Resolves the fields in the zone current at the time of the call, so call it only while the
    // ScopedTimeZone of the case is alive.
    TimePoint at() const { return localTime(year, month, day, hour, minute, second); }
};

std::string show(const LocalDate& d) {
    return std::to_string(d.year) + "-" + std::to_string(d.month) + "-" + std::to_string(d.day) +
           " " + std::to_string(d.hour) + ":" + std::to_string(d.minute) + ":" +
           std::to_string(d.second);
}

// One row of the table: with this zone and billing day, a cycle asked for at `now` must have begun
// at `start`. Both dates are read in `zone`.
struct CycleCase {
    const char* zone;
    std::int32_t billingDay;
    LocalDate now;
    LocalDate start;  // local midnight
};

// GoogleTest finds this printer by the namespace of its argument, so it must stay in the same
// namespace as CycleCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const CycleCase& c, std::ostream* os) {
    *os << c.zone << " day " << c.billingDay << " at " << show(c.now);
}

}  // namespace

// --- The cycle start for a billing day -------------------------------------------

class BillingCycleStart : public ::testing::TestWithParam<CycleCase> {};

// "Before" is strict: at 00:00:00 on the 15th the cycle of day 15 is still the one from the month
// before, and it changes only once that second has passed.
TEST_P(BillingCycleStart, IsTheLatestBillingDayBeforeNow) {
    const CycleCase& c = GetParam();
    // Must come before both at() calls below, or `now` and the expected start would be resolved in
    // whatever zone was current earlier.
    ScopedTimeZone zone(c.zone);
    const TimePoint start = BillingCycle::cycleStart(c.billingDay, c.now.at());
    EXPECT_EQ(start, c.start.at()) << "expected " << show(c.start);
}

// The rows follow one rule: take the billing day in the month of now, let surplus days run into
// the next month, and step back a month while the result isn't before now. Day 32 on 20 March 2024
// is first 1 April, which is too late, then 32 February, which is 3 March as that February has 29
// days. Day 31 on 2 March 2026 needs two steps: 31 March and 31 February (3 March) both lie ahead,
// so 31 January is left.
INSTANTIATE_TEST_SUITE_P(
    Examples, BillingCycleStart,
    ::testing::Values(
        // Day 15: this month once the day has begun, else the month before.
        CycleCase{"Asia/Singapore", 15, {2024, 3, 20, 10}, {2024, 3, 15}},
        CycleCase{"Asia/Singapore", 15, {2024, 3, 10, 10}, {2024, 2, 15}},
        CycleCase{"Asia/Singapore", 15, {2024, 3, 15, 0, 0, 30}, {2024, 3, 15}},
        CycleCase{"Asia/Singapore", 15, {2024, 3, 15, 0, 0, 0}, {2024, 2, 15}},
        CycleCase{"Asia/Singapore", 15, {2024, 3, 14, 23, 59, 59}, {2024, 2, 15}},
        // January goes back to December of the year before.
        CycleCase{"Asia/Singapore", 15, {2024, 1, 10, 10}, {2023, 12, 15}},
        // The calendar year, not the year of the week (30 December 2024
        // belongs to week 1 of 2025, 1 January 2027 to week 53 of 2026).
        CycleCase{"Asia/Singapore", 15, {2024, 12, 30, 10}, {2024, 12, 15}},
        CycleCase{"Asia/Singapore", 1, {2027, 1, 1, 10}, {2027, 1, 1}},
        // Day 31: 31 April is 1 May.
        CycleCase{"Asia/Singapore", 31, {2024, 4, 15, 10}, {2024, 3, 31}},
        CycleCase{"Asia/Singapore", 31, {2024, 5, 1, 10}, {2024, 5, 1}},
        CycleCase{"Asia/Singapore", 31, {2024, 3, 31, 12}, {2024, 3, 31}},
        CycleCase{"Asia/Singapore", 31, {2024, 1, 15, 10}, {2023, 12, 31}},
        CycleCase{"Asia/Singapore", 31, {2024, 12, 31, 10}, {2024, 12, 31}},
        // 31 February carries over into March, by the leap year's length.
        CycleCase{"Asia/Singapore", 31, {2024, 3, 30, 12}, {2024, 3, 2}},
        CycleCase{"Asia/Singapore", 31, {2023, 3, 30, 12}, {2023, 3, 3}},
        CycleCase{"Asia/Singapore", 30, {2024, 3, 1, 10}, {2024, 3, 1}},
        CycleCase{"Asia/Singapore", 29, {2023, 3, 1, 10}, {2023, 3, 1}},
        CycleCase{"Asia/Singapore", 28, {2024, 2, 28, 10}, {2024, 2, 28}},
        // ... and when that carry-over lands after now, the cycle began a
        // month earlier still: it never starts in the future.
        CycleCase{"Asia/Singapore", 31, {2024, 3, 1, 10}, {2024, 1, 31}},
        CycleCase{"Asia/Singapore", 31, {2026, 3, 2, 10}, {2026, 1, 31}},
        CycleCase{"Asia/Singapore", 30, {2023, 3, 1, 10}, {2023, 1, 30}},
        CycleCase{"Asia/Singapore", 31, {2026, 3, 3, 0, 0, 0}, {2026, 1, 31}},
        CycleCase{"Asia/Singapore", 31, {2026, 3, 3, 0, 0, 1}, {2026, 3, 3}},
        // Day 1: the first of the current month.
        CycleCase{"Asia/Singapore", 1, {2024, 3, 1, 0, 0, 1}, {2024, 3, 1}},
        CycleCase{"Asia/Singapore", 1, {2024, 3, 16, 12}, {2024, 3, 1}},
        CycleCase{"Asia/Singapore", 1, {2024, 3, 31, 23, 59, 59}, {2024, 3, 1}},
        CycleCase{"Asia/Singapore", 1, {2024, 1, 1, 10}, {2024, 1, 1}},
        // Local midnight across daylight saving changes.
        CycleCase{"Europe/Berlin", 31, {2024, 4, 15, 10}, {2024, 3, 31}},
        CycleCase{"Europe/Berlin", 31, {2024, 3, 31, 12}, {2024, 3, 31}},
        CycleCase{"Europe/Berlin", 15, {2024, 11, 10, 10}, {2024, 10, 15}},
        CycleCase{"Europe/Berlin", 27, {2024, 10, 27, 12}, {2024, 10, 27}},
        CycleCase{"Europe/Berlin", 27, {2024, 10, 27, 2, 30}, {2024, 10, 27}},
        CycleCase{"Europe/Berlin", 1, {2024, 4, 1, 0, 30}, {2024, 4, 1}},
        CycleCase{"Europe/Berlin", 15, {2024, 4, 1, 10}, {2024, 3, 15}},
        CycleCase{"America/New_York", 10, {2024, 3, 10, 12}, {2024, 3, 10}},
        CycleCase{"America/New_York", 3, {2024, 11, 3, 0, 30}, {2024, 11, 3}},
        // Day 0 is the last day of the month before; a negative day counts back.
        CycleCase{"Asia/Singapore", 0, {2024, 3, 20, 10}, {2024, 2, 29}},
        CycleCase{"Asia/Singapore", -1, {2024, 3, 20, 10}, {2024, 2, 28}},
        CycleCase{"Asia/Singapore", 32, {2024, 3, 20, 10}, {2024, 3, 3}}),
    [](const ::testing::TestParamInfo<CycleCase>& param) {
        const CycleCase& c = param.param;
        // The text takes 23 characters for these four-digit years, such as
        // _At_2024_03_15_00_00_30, plus the closing zero, so 32 is enough.
        char at[32];
        std::snprintf(at, sizeof at, "_At_%04d_%02d_%02d_%02d_%02d_%02d", c.now.year, c.now.month,
                      c.now.day, c.now.hour, c.now.minute, c.now.second);
        // GoogleTest wants unique names of letters, digits and underscores. Hence the minus sign
        // is spelled out, so that day -1 gives DayMinus1, and the full time is added, because the
        // same zone and day come up in several rows.
        return testNameOf(c.zone) + "_Day" +
               (c.billingDay < 0 ? "Minus" + std::to_string(-c.billingDay)
                                 : std::to_string(c.billingDay)) +
               at;
    });

// For days far outside a month no date is worked out by hand. The test asks for properties
// instead: the same answer twice, a start before now, and a local midnight.
TEST(BillingCycleStart, DaysOutsideTheMonthGiveALocalMidnight) {
    ScopedTimeZone zone("Asia/Singapore");
    const TimePoint now = localTime(2024, 3, 20, 10, 0, 0);
    // The list runs to both ends of the 32-bit range, so month and day arithmetic in cycleStart
    // must cope with the largest and smallest values as well as with days just outside a month.
    for (const std::int32_t day :
         {0, -1, -31, 32, 100, 999, 1000, 1001, 100000, std::numeric_limits<std::int32_t>::max(),
          std::numeric_limits<std::int32_t>::min()}) {
        SCOPED_TRACE(day);
        const TimePoint start = BillingCycle::cycleStart(day, now);
        // A second call with the same input must agree with the first, so the result can't depend
        // on something left behind by an earlier call.
        EXPECT_EQ(BillingCycle::cycleStart(day, now), start);
        EXPECT_LT(start, now);
        // ICU functions do nothing once the status holds an error, so one check after the last
        // call covers the whole chain.
        UErrorCode status = U_ZERO_ERROR;
        // The calendar takes ownership of the zone from createDefault, so it must not be deleted
        // here.
        icu::GregorianCalendar calendar(icu::TimeZone::createDefault(), status);
        // ICU counts milliseconds since 1970, while a TimePoint counts seconds.
        calendar.setTime(static_cast<UDate>(start) * 1000.0, status);
        // HOUR_OF_DAY runs from 0 to 23. The twelve-hour field would be 0 at noon too and let a
        // wrong start pass.
        EXPECT_EQ(calendar.get(UCAL_HOUR_OF_DAY, status), 0);
        EXPECT_EQ(calendar.get(UCAL_MINUTE, status), 0);
        EXPECT_EQ(calendar.get(UCAL_SECOND, status), 0);
        EXPECT_TRUE(U_SUCCESS(status));
    }
}

// --- The start point read from the settings file -----------------------------------

namespace {

// An expected point in time: local midnight of a date, or a raw value.
struct Expected {
    // Counts only while `local` is empty; midnight() leaves it at 0.
    TimePoint raw = 0;
    std::optional<LocalDate> local;

    // Resolved on call rather than when the table is built, for the same reason as LocalDate: the
    // zone is set inside the test.
    TimePoint value() const { return local ? local->at() : raw; }
};

// The hour, minute and second stay at their zero defaults, which makes the date a midnight.
Expected midnight(int year, int month, int day) {
    return {0, LocalDate{year, month, day}};
}
// For starts that don't depend on the zone: a stored fixed date, or 0 for counting from 1970.
Expected seconds(TimePoint t) {
    return {t, std::nullopt};
}

// One settings file and what both readers make of it at 10:00 on 20 March 2024. In the table, code
// 1 goes with a stored fixed date and a cycle day of 0, code 2 with a start taken from a billing
// day.
struct SettingsCase {
    const char* label;
    // nullopt: no settings file at all.
    std::optional<std::vector<std::pair<std::string, std::string>>> entries;
    std::int32_t saveFromDate;
    std::int32_t cycleDay;
    Expected appFrom;
    Expected daemonFrom;
};

// Shows the label in place of the raw bytes of the struct when a case fails.
void PrintTo(const SettingsCase& c, std::ostream* os) {
    *os << c.label;
}

// A complete node as it stands in the file, not just the letter, because entries are written with
// their type tags.
const char* const kCycleModeOn = "<string>Y</string>";

}  // namespace

// Each case builds its own device in the test body, so no settings carry over from one to the
// next.
class BillingCycleSettings : public ::testing::TestWithParam<SettingsCase> {};

// Both start points come from the same loaded settings and the same `now`, so a difference between
// them can only come from their rules.
TEST_P(BillingCycleSettings, AppAndDaemonStartPoints) {
    const SettingsCase& c = GetParam();
    ScopedTimeZone zone("Asia/Singapore");
    TestDevice device;
    if (c.entries) {
        device.writeSettings(*c.entries);
    } else {
        // An absent file is a different input from an empty map, though both must give the same
        // defaults. Removing a file that isn't there is no error, so this works whether or not the
        // device came with one.
        std::filesystem::remove(device.settingsPath());
    }
    // load() is given no path, so the device above must exist and hold its settings by now.
    const SettingsFile settings = SettingsFile::load();
    const TimePoint now = localTime(2024, 3, 20, 10, 0, 0);

    const BillingCycle::AppStart app = BillingCycle::appStart(settings, now);
    // Compared as a stored code, so the table can use plain numbers.
    EXPECT_EQ(SettingsCodes::code(app.saveFromDate), c.saveFromDate);
    EXPECT_EQ(app.cycleDay, c.cycleDay);
    EXPECT_EQ(app.from, c.appFrom.value());
    // The daemon is checked against its own column: with no settings the application starts on 1
    // March, the daemon at 0.
    EXPECT_EQ(BillingCycle::daemonStart(settings, now), c.daemonFrom.value());
}

// Fractions of a fixed date are cut, not rounded: 1710000000.75 gives 1710000000, and 0.9 gives 0
// yet still counts as a fixed date with code 1. Billing day 15 has passed by 20 March and gives 15
// March; day 25 is still ahead and gives 25 February. A billing day without `cyclemode` leaves the
// application on day 1 and the daemon at 0.
INSTANTIATE_TEST_SUITE_P(
    Keys, BillingCycleSettings,
    ::testing::Values(
        SettingsCase{"EmptyMap", std::vector<std::pair<std::string, std::string>>{}, 2, 1,
                     midnight(2024, 3, 1), seconds(0)},
        SettingsCase{"NoFile", std::nullopt, 2, 1, midnight(2024, 3, 1), seconds(0)},
        SettingsCase{"FixedStartDateCutToSeconds",
                     {{{"lastfromdate", "<real>1710000000.75</real>"}}},
                     1,
                     0,
                     seconds(1710000000),
                     seconds(1710000000)},
        SettingsCase{"FixedStartDateAsInteger",
                     {{{"lastfromdate", "<integer>1700000000</integer>"}}},
                     1,
                     0,
                     seconds(1700000000),
                     seconds(1700000000)},
        SettingsCase{"FixedStartDateJustAfter1970",
                     {{{"lastfromdate", "<real>0.9</real>"}}},
                     1,
                     0,
                     seconds(0),
                     seconds(0)},
        SettingsCase{"CycleModeWithDay",
                     {{{"cyclemode", kCycleModeOn}, {"cycleday", "<string>15</string>"}}},
                     2,
                     15,
                     midnight(2024, 3, 15),
                     midnight(2024, 3, 15)},
        SettingsCase{"CycleModeWithLaterDay",
                     {{{"cyclemode", kCycleModeOn}, {"cycleday", "<string>25</string>"}}},
                     2,
                     25,
                     midnight(2024, 2, 25),
                     midnight(2024, 2, 25)},
        SettingsCase{"CycleModeWithIntegerDay",
                     {{{"cyclemode", kCycleModeOn}, {"cycleday", "<integer>20</integer>"}}},
                     2,
                     20,
                     midnight(2024, 3, 20),
                     midnight(2024, 3, 20)},
        // Without `cyclemode` the stored day is not used.
        SettingsCase{"DayWithoutCycleMode",
                     {{{"cycleday", "<string>20</string>"}}},
                     2,
                     1,
                     midnight(2024, 3, 1),
                     seconds(0)},
        SettingsCase{
            "DayWithoutCycleModeButFixedDate",
            {{{"cycleday", "<string>20</string>"}, {"lastfromdate", "<real>1700000000.5</real>"}}},
            1,
            0,
            seconds(1700000000),
            seconds(1700000000)},
        // `cyclemode` without a day: day 0, the last day of February.
        SettingsCase{"CycleModeWithoutDay",
                     {{{"cyclemode", kCycleModeOn}}},
                     2,
                     0,
                     midnight(2024, 2, 29),
                     midnight(2024, 2, 29)},
        // Both marks: the application takes the fixed date, the daemon the cycle.
        SettingsCase{"BothModesStored",
                     {{{"cyclemode", kCycleModeOn},
                       {"cycleday", "<string>20</string>"},
                       {"lastfromdate", "<real>1700000000.5</real>"}}},
                     1,
                     0,
                     seconds(1700000000),
                     midnight(2024, 3, 20)}),
    [](const ::testing::TestParamInfo<SettingsCase>& param) { return param.param.label; });

}  // namespace tollmeter::test
