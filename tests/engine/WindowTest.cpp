/*
 * Checks when a weekly window of local weekday, hour and minute holds a point in time, and how a
 * time in seconds becomes such a position. A test first sets the zone for its scope, then builds
 * times, then asks for the answer by two routes: CallHelper directly, or a LocalWeekClock position
 * passed to isWithin. Fixed tables give the expected answers for pinned weeks and for the hours
 * around two clock changes. The last test compares one long-lived clock with a fresh clock and
 * with ICU's calendar, in shuffled order, so an answer that depends on earlier questions shows up.
 */
#include <gtest/gtest.h>

#include <unicode/basictz.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/tztrans.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/CallHelper.h"
#include "engine/DayTime.h"
#include "engine/LocalWeekClock.h"
#include "engine/Period.h"
#include "tests/support/TestDevice.h"
#include "tests/support/TestName.h"

namespace tollmeter::test {

namespace {

// A Monday in a pinned zone; the cases give their times relative to it.
struct WindowZone {
    // Goes to ScopedTimeZone as the zone name, and into the generated test name.
    const char* zone;
    int year;
    int month;
    int monday;
    // Written as a literal rather than computed, so it can check that the zone really took effect.
    TimePoint mondayUtc;  // seconds since 1970 of that Monday 00:00 local
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter in failure
// output, so it must stay in the namespace of WindowZone.
void PrintTo(const WindowZone& z, std::ostream* os) {
    *os << z.zone << " week of " << z.year << '-' << z.month << '-' << z.monday;
}

// A time is given as an offset from the pinned Monday, so the same row can be run in every zone:
// day 4 in the week of Monday the 8th is the 12th.
struct WindowCase {
    Period period;
    int day;  // 0 Monday to 6 Sunday of the pinned week
    int hour;
    int minute;
    // Windows count in whole minutes. The seconds are here to show that an end of 17:30 still
    // holds 17:30:59 and lets go at 17:31:00.
    int second;
    bool inside;
};

// DayTime takes weekday, hour and minute, with 0 for Monday. These constants must stay above
// kCases, which copies them: objects in one source file are initialised in the order they are
// defined.
const Period kWorkWeek(DayTime(0, 9, 0), DayTime(4, 17, 30));
const Period kWeekend(DayTime(4, 18, 0), DayTime(0, 8, 0));
// The start lies later in the week than the end although both are on Wednesday, so the window
// wraps. In minutes from Monday 00:00 it starts at 4200 and ends at 3240, which leaves only
// minutes 3241 to 4199 outside.
const Period kWednesdayNight(DayTime(2, 22, 0), DayTime(2, 6, 0));
// Catches a comparison by hour alone: 22:10 shares its hour with the start and 06:59 with the end,
// yet both are outside.
const Period kWednesdayLate(DayTime(2, 22, 30), DayTime(2, 6, 15));
// Equal ends mean a single minute, not a full week.
const Period kOneMinute(DayTime(1, 10, 0), DayTime(1, 10, 0));
const Period kWednesdayDay(DayTime(2, 9, 0), DayTime(2, 17, 0));
const Period kSundayNight(DayTime(6, 22, 0), DayTime(0, 2, 0));
// Ends on the last minute of the week, so Sunday 23:59:59 is inside and the next second, Monday
// 00:00:00, is not.
const Period kSaturdaySunday(DayTime(5, 0, 0), DayTime(6, 23, 59));

const WindowCase kCases[] = {
    // Monday 09:00 to Friday 17:30.
    {kWorkWeek, 0, 8, 59, 0, false},
    {kWorkWeek, 0, 8, 59, 59, false},
    {kWorkWeek, 0, 9, 0, 0, true},
    {kWorkWeek, 2, 3, 0, 0, true},
    {kWorkWeek, 4, 17, 30, 0, true},
    {kWorkWeek, 4, 17, 30, 59, true},
    {kWorkWeek, 4, 17, 31, 0, false},
    {kWorkWeek, 5, 12, 0, 0, false},
    {kWorkWeek, 6, 12, 0, 0, false},
    {kWorkWeek, 0, 0, 0, 0, false},
    {kWorkWeek, 4, 23, 59, 0, false},
    // Friday 18:00 to Monday 08:00, past Sunday night.
    {kWeekend, 5, 12, 0, 0, true},
    {kWeekend, 0, 7, 59, 0, true},
    {kWeekend, 0, 8, 0, 59, true},
    {kWeekend, 0, 8, 1, 0, false},
    {kWeekend, 3, 20, 0, 0, false},
    {kWeekend, 4, 17, 59, 59, false},
    {kWeekend, 4, 18, 0, 0, true},
    {kWeekend, 6, 23, 59, 59, true},
    {kWeekend, 0, 0, 0, 0, true},
    {kWeekend, 1, 0, 0, 0, false},
    {kWeekend, 2, 12, 0, 0, false},
    // Wednesday 22:00 to Wednesday 06:00: the whole week but a gap on Wednesday.
    {kWednesdayNight, 2, 5, 0, 0, true},
    {kWednesdayNight, 2, 6, 0, 0, true},
    {kWednesdayNight, 2, 6, 0, 59, true},
    {kWednesdayNight, 2, 6, 1, 0, false},
    {kWednesdayNight, 2, 12, 0, 0, false},
    {kWednesdayNight, 2, 21, 59, 0, false},
    {kWednesdayNight, 2, 21, 59, 59, false},
    {kWednesdayNight, 2, 22, 0, 0, true},
    {kWednesdayNight, 2, 0, 0, 0, true},
    {kWednesdayNight, 2, 23, 59, 59, true},
    {kWednesdayNight, 6, 12, 0, 0, true},
    {kWednesdayNight, 0, 0, 0, 0, true},
    {kWednesdayNight, 1, 23, 59, 0, true},
    {kWednesdayNight, 3, 12, 0, 0, true},
    {kWednesdayNight, 3, 3, 0, 0, true},
    // Wednesday 22:30 to Wednesday 06:15: minutes count on both ends.
    {kWednesdayLate, 2, 6, 15, 0, true},
    {kWednesdayLate, 2, 6, 15, 59, true},
    {kWednesdayLate, 2, 6, 16, 0, false},
    {kWednesdayLate, 2, 22, 10, 0, false},
    {kWednesdayLate, 2, 22, 29, 59, false},
    {kWednesdayLate, 2, 22, 30, 0, true},
    {kWednesdayLate, 2, 6, 59, 0, false},
    {kWednesdayLate, 2, 22, 0, 0, false},
    {kWednesdayLate, 4, 12, 0, 0, true},
    // Tuesday 10:00 to Tuesday 10:00: that minute only.
    {kOneMinute, 1, 10, 0, 0, true},
    {kOneMinute, 1, 10, 0, 59, true},
    {kOneMinute, 1, 9, 59, 59, false},
    {kOneMinute, 1, 10, 1, 0, false},
    {kOneMinute, 2, 10, 0, 0, false},
    {kOneMinute, 0, 10, 0, 0, false},
    // Wednesday 09:00 to Wednesday 17:00: one day only.
    {kWednesdayDay, 2, 12, 0, 0, true},
    {kWednesdayDay, 2, 8, 59, 0, false},
    {kWednesdayDay, 2, 17, 0, 0, true},
    {kWednesdayDay, 2, 17, 1, 0, false},
    {kWednesdayDay, 3, 12, 0, 0, false},
    {kWednesdayDay, 1, 12, 0, 0, false},
    // Sunday 22:00 to Monday 02:00.
    {kSundayNight, 6, 23, 0, 0, true},
    {kSundayNight, 0, 1, 0, 0, true},
    {kSundayNight, 0, 2, 0, 0, true},
    {kSundayNight, 0, 2, 1, 0, false},
    {kSundayNight, 6, 21, 59, 0, false},
    {kSundayNight, 5, 23, 0, 0, false},
    // Saturday 00:00 to Sunday 23:59.
    {kSaturdaySunday, 5, 0, 0, 0, true},
    {kSaturdaySunday, 6, 23, 59, 59, true},
    {kSaturdaySunday, 0, 0, 0, 0, false},
    {kSaturdaySunday, 4, 23, 59, 59, false},
};

// Week position of `t` from ICU's own calendar in the default zone.
WeekPosition calendarPosition(TimePoint t) {
    // ICU calls do nothing once the status holds an error, so one check at the end covers them
    // all. The calendar takes ownership of the zone object returned by createDefault.
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(icu::TimeZone::createDefault(), status);
    // UDate is a double in milliseconds, hence the factor of 1000.
    calendar.setTime(static_cast<UDate>(t) * 1000.0, status);
    // ICU's weekday is shifted to start at Monday: Monday is 2, and (2 + 5) % 7 gives 0; Sunday is
    // 1 and gives 6.
    WeekPosition position;
    // UCAL_DAY_OF_WEEK: 1 Sunday to 7 Saturday.
    position.day = (calendar.get(UCAL_DAY_OF_WEEK, status) + 5) % 7;
    // HOUR_OF_DAY runs from 0 to 23; UCAL_HOUR would give the 12-hour value.
    position.hour = calendar.get(UCAL_HOUR_OF_DAY, status);
    position.min = calendar.get(UCAL_MINUTE, status);
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
    // return a position.
    EXPECT_TRUE(U_SUCCESS(status));
    return position;
}

// For failure messages only. Minutes are not padded, so 09:05 on Monday reads "0 9:5".
std::string describe(const WeekPosition& p) {
    return std::to_string(p.day) + " " + std::to_string(p.hour) + ":" + std::to_string(p.min);
}

bool samePosition(const WeekPosition& a, const WeekPosition& b) {
    return a.day == b.day && a.hour == b.hour && a.min == b.min;
}

}  // namespace

// --- The window test at the edges of each kind of window --------------------

class WindowEdges : public ::testing::TestWithParam<WindowZone> {};

// Runs the whole table in each zone by both routes, which must agree with the expected answer and
// so with each other.
TEST_P(WindowEdges, LocalWeekdayHourAndMinuteDecide) {
    const WindowZone& z = GetParam();
    ScopedTimeZone zone(z.zone);
    // Without this check a zone that failed to load could go unnoticed, since times built and read
    // back in the same wrong zone still match. For Singapore, midnight UTC on 4 March 2024 is
    // 1709510400, and eight hours less is 1709481600.
    ASSERT_EQ(localTime(z.year, z.month, z.monday), z.mondayUtc) << "zone not in force";
    // Shared by all rows, so whatever it keeps from one time is in place for the next.
    LocalWeekClock clock;
    for (const WindowCase& c : kCases) {
        const TimePoint t =
            localTime(z.year, z.month, z.monday + c.day, c.hour, c.minute, c.second);
        SCOPED_TRACE(c.period.description() + " at day " + std::to_string(c.day) + " " +
                     std::to_string(c.hour) + ":" + std::to_string(c.minute) + ":" +
                     std::to_string(c.second));
        EXPECT_EQ(CallHelper::dateIsWithinPeriod(t, c.period), c.inside);
        EXPECT_EQ(LocalWeekClock::isWithin(clock.positionOf(t), c.period), c.inside);
    }
}

// Zones far from UTC, on both sides of it, with half-hour offsets and with
// daylight saving time in force or not.
INSTANTIATE_TEST_SUITE_P(Zones, WindowEdges,
                         ::testing::Values(WindowZone{"Asia/Singapore", 2024, 3, 4, 1709481600},
                                           WindowZone{"Europe/Berlin", 2024, 1, 8, 1704668400},
                                           WindowZone{"Europe/Berlin", 2024, 7, 1, 1719784800},
                                           WindowZone{"America/St_Johns", 2024, 7, 1, 1719801000},
                                           WindowZone{"Pacific/Kiritimati", 2024, 3, 4, 1709460000},
                                           WindowZone{"Pacific/Pago_Pago", 2024, 3, 4, 1709550000}),
                         [](const ::testing::TestParamInfo<WindowZone>& param) {
                             // Names must be unique within the suite and hold only letters, digits
                             // and underscores. Berlin is listed twice, so the date is needed to
                             // tell the two apart.
                             const WindowZone& z = param.param;
                             return testNameOf(z.zone) + "_" + std::to_string(z.year) + "_" +
                                    std::to_string(z.month) + "_" + std::to_string(z.monday);
                         });

// --- Daylight saving time ---------------------------------------------------------

namespace {

// Europe/Berlin: on 31 March 2024 at 01:00 UTC the clocks go from 02:00 to
// 03:00; on 27 October 2024 at 01:00 UTC from 03:00 back to 02:00.
constexpr TimePoint kSpringForward = 1711846800;
// The local hour from 02:00 occurs twice: first from kFallBack - kHour in summer time, then from
// kFallBack in winter time.
constexpr TimePoint kFallBack = 1729990800;
constexpr TimePoint kMinute = 60;
constexpr TimePoint kHour = 3600;

}  // namespace

// The window reads as 151 local minutes but lasts only 91 real ones, because the hour from 02:00
// is skipped inside it.
TEST(WindowDaylightSaving, SpringForwardUsesTheOffsetOfEachSide) {
    ScopedTimeZone zone("Europe/Berlin");
    const Period earlySunday(DayTime(6, 1, 0), DayTime(6, 3, 30));
    struct Case {
        TimePoint t;
        bool inside;
    };
    const Case cases[] = {
        {kSpringForward - kHour - kMinute, false},   // Sunday 00:59 CET
        {kSpringForward - kHour, true},              // 01:00 CET
        {kSpringForward - 1, true},                  // 01:59:59 CET
        {kSpringForward, true},                      // 03:00 CEST
        {kSpringForward + 30 * kMinute + 59, true},  // 03:30:59 CEST
        {kSpringForward + 31 * kMinute, false},      // 03:31 CEST
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(CallHelper::dateIsWithinPeriod(c.t, earlySunday), c.inside);
    }
    // One hour before the change is still winter time. With the summer offset it would read as
    // 02:00 and miss this one-minute window.
    EXPECT_EQ(CallHelper::dateIsWithinPeriod(kSpringForward - kHour,
                                             Period(DayTime(6, 1, 0), DayTime(6, 1, 0))),
              true);
}

TEST(WindowDaylightSaving, TheSkippedHourHoldsNoCall) {
    ScopedTimeZone zone("Europe/Berlin");
    const Period skipped(DayTime(6, 2, 0), DayTime(6, 2, 59));
    LocalWeekClock clock;
    // Covers Sunday 00:00 CET to 05:00 CEST in half-minute steps, so each local minute before the
    // end is sampled twice. The readings go from 01:59:30 straight to 03:00:00.
    for (TimePoint t = kSpringForward - 2 * kHour; t <= kSpringForward + 2 * kHour; t += 30) {
        SCOPED_TRACE(t);
        EXPECT_FALSE(CallHelper::dateIsWithinPeriod(t, skipped));
        EXPECT_FALSE(LocalWeekClock::isWithin(clock.positionOf(t), skipped));
    }
}

// A window of 60 local minutes holds two real hours here, from kFallBack - 3600 to kFallBack +
// 3599.
TEST(WindowDaylightSaving, TheRepeatedHourIsInsideBothTimes) {
    ScopedTimeZone zone("Europe/Berlin");
    const Period repeated(DayTime(6, 2, 0), DayTime(6, 2, 59));
    struct Case {
        TimePoint t;
        bool inside;
    };
    const Case cases[] = {
        {kFallBack - kHour - 1, false},  // 01:59:59 CEST
        {kFallBack - kHour, true},       // 02:00 CEST
        {kFallBack - 1, true},           // 02:59:59 CEST
        {kFallBack, true},               // 02:00 CET
        {kFallBack + kHour - 1, true},   // 02:59:59 CET
        {kFallBack + kHour, false},      // 03:00 CET
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(CallHelper::dateIsWithinPeriod(c.t, repeated), c.inside);
    }
}

TEST(WindowDaylightSaving, SameLocalWindowInWinterAndSummer) {
    ScopedTimeZone zone("Europe/Berlin");
    LocalWeekClock clock;
    // The Mondays before and after the spring change, asked of one clock.
    for (const int monday : {25, 32}) {  // 25 March and 1 April
        SCOPED_TRACE(monday);
        const TimePoint before = localTime(2024, 3, monday, 8, 59, 59);
        const TimePoint start = localTime(2024, 3, monday, 9, 0, 0);
        EXPECT_FALSE(CallHelper::dateIsWithinPeriod(before, kWorkWeek));
        EXPECT_TRUE(CallHelper::dateIsWithinPeriod(start, kWorkWeek));
        EXPECT_FALSE(LocalWeekClock::isWithin(clock.positionOf(before), kWorkWeek));
        EXPECT_TRUE(LocalWeekClock::isWithin(clock.positionOf(start), kWorkWeek));
    }
}

// --- The clock's offset cache ---------------------------------------------------

class WindowClockCache : public ::testing::TestWithParam<const char*> {};

TEST_P(WindowClockCache, RandomOrderGivesTheAnswersOfAFreshClock) {
    ScopedTimeZone zone(GetParam());
    // Times around 1970 test rounding below zero: -1 belongs to the minute before the epoch, while
    // plain integer division by 60 would give 0.
    std::vector<TimePoint> points = {-1, 0, 1, -86400, 86399};
    // Around every transition of the zone from 2022 to 2026.
    {
        std::unique_ptr<icu::TimeZone> tz(icu::TimeZone::createDefault());
        // getNextTransition belongs to BasicTimeZone, not to TimeZone. The cast pointer only
        // borrows; tz stays the owner.
        auto* basic = dynamic_cast<icu::BasicTimeZone*>(tz.get());
        ASSERT_NE(basic, nullptr);
        icu::TimeZoneTransition transition;
        UDate at = 1640995200000.0;  // 2022-01-01 UTC
        // The false asks for a transition strictly after the given time. With true, the one just
        // found would come back again and the loop would not advance.
        while (basic->getNextTransition(at, false, transition) &&
               transition.getTime() < 1798761600000.0) {  // 2027-01-01 UTC
            at = transition.getTime();
            const auto change = static_cast<TimePoint>(at / 1000.0);
            // Offsets on both sides of the change, at the edges of a minute, half an hour, an hour
            // and a day. The half hour matters for Lord Howe, whose clocks move by 30 minutes.
            for (const TimePoint delta :
                 {0, 1, -1, 59, -60, 1799, 1800, 3599, 3600, -3600, -3601, 86400, -86400}) {
                points.push_back(change + delta);
            }
        }
    }
    // A fixed seed repeats the same times and order on each run with the same standard library, so
    // a failure can be reproduced.
    std::mt19937_64 random(20240331);
    // Reaches from about 1906 to 2223, beyond the range of 32-bit seconds at the upper end.
    std::uniform_int_distribution<TimePoint> anyTime(-2'000'000'000, 8'000'000'000);
    for (int i = 0; i < 1500; ++i) points.push_back(anyTime(random));
    // Mixing the order makes the clock jump between years and across transitions, where a kept
    // offset is most likely to be wrongly reused.
    std::shuffle(points.begin(), points.end(), random);

    LocalWeekClock clock;
    for (const TimePoint t : points) {
        SCOPED_TRACE(t);
        const WeekPosition cached = clock.positionOf(t);
        // Built anew for each time, so it has no earlier answer to lean on.
        LocalWeekClock fresh;
        const WeekPosition expected = fresh.positionOf(t);
        ASSERT_TRUE(samePosition(cached, expected))
            << describe(cached) << " vs fresh " << describe(expected);
        // A cached and a fresh clock could share the same mistake; ICU's calendar fields give a
        // separate reading.
        const WeekPosition calendar = calendarPosition(t);
        ASSERT_TRUE(samePosition(cached, calendar))
            << describe(cached) << " vs calendar " << describe(calendar);
    }
}

INSTANTIATE_TEST_SUITE_P(Zones, WindowClockCache,
                         ::testing::Values("Europe/Berlin", "America/New_York", "America/St_Johns",
                                           "Australia/Lord_Howe", "Asia/Singapore",
                                           "Europe/Amsterdam", "UTC"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             // A slash is not allowed in a test name: "Europe/Berlin" becomes
                             // "Europe_Berlin".
                             std::string name = param.param;
                             std::replace(name.begin(), name.end(), '/', '_');
                             return name;
                         });

}  // namespace tollmeter::test
