// The monthly calendar of a billing day through its two users: the start
// point of the main screen and the badge (BillingCycle::cycleStart) and the
// forecast's cycle (CycleForecast::cycleOf). At the edges of the calendar
// (a day past a short month's end, day 0 and negative days, the second a
// cycle starts, the days the clocks change) both give what the calendar
// gives, and they part only where the start of the month after already
// lies before now.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "engine/BillingCalendar.h"
#include "engine/CycleForecast.h"
#include "settings/BillingCycle.h"
#include "tests/support/TestDevice.h"

namespace tollmeter::test {

namespace {

struct Moment {
    int year, month, day, hour = 0, minute = 0, second = 0;
};

TimePoint at(const Moment& m) {
    return localTime(m.year, m.month, m.day, m.hour, m.minute, m.second);
}

struct EdgeCase {
    const char* name;
    const char* zone;
    std::int32_t billingDay;
    Moment now;
    Moment startPoint;  // of the main screen and the badge
    Moment cycleStart;  // of the cycle that holds now
    Moment cycleNext;
};

void PrintTo(const EdgeCase& c, std::ostream* os) {
    *os << c.name;
}

const EdgeCase kEdges[] = {
    // 31 February is 3 March (2 March in a leap year): on 2 March the
    // month's own start lies ahead, and the cycle began on 31 January.
    {"Day31OnTheSecondOfMarch",
     "Asia/Singapore",
     31,
     {2026, 3, 2, 10},
     {2026, 1, 31},
     {2026, 1, 31},
     {2026, 3, 3}},
    {"Day31AtTheSecondTheCarryOverStarts",
     "Asia/Singapore",
     31,
     {2026, 3, 3},
     {2026, 1, 31},
     {2026, 1, 31},
     {2026, 3, 3}},
    {"Day31ASecondLater",
     "Asia/Singapore",
     31,
     {2026, 3, 3, 0, 0, 1},
     {2026, 3, 3},
     {2026, 3, 3},
     {2026, 3, 31}},
    {"Day31InALeapMarch",
     "Asia/Singapore",
     31,
     {2024, 3, 1, 10},
     {2024, 1, 31},
     {2024, 1, 31},
     {2024, 3, 2}},
    {"Day29InAYearWithout29February",
     "Asia/Singapore",
     29,
     {2023, 3, 1, 10},
     {2023, 3, 1},
     {2023, 3, 1},
     {2023, 3, 29}},
    // Day 0 is the last day of the month before.
    {"DayZeroMidMonth",
     "Asia/Singapore",
     0,
     {2026, 3, 10},
     {2026, 2, 28},
     {2026, 2, 28},
     {2026, 3, 31}},
    // On the last day of a month its own day 0 lies behind, and so does
    // the next month's (this very day): the start point stays in the
    // month's own, the forecast takes the cycle that holds now.
    {"DayZeroOnTheLastDayOfAMonth",
     "Asia/Singapore",
     0,
     {2026, 3, 31, 10},
     {2026, 2, 28},
     {2026, 3, 31},
     {2026, 4, 30}},
    {"DayZeroAtTheLastDaysMidnight",
     "Asia/Singapore",
     0,
     {2026, 3, 31},
     {2026, 2, 28},
     {2026, 2, 28},
     {2026, 3, 31}},
    // A negative day counts back from day 0: day −40 of March 2026 is
    // 19 January, of April 19 February, of May 21 March.
    {"NegativeDay",
     "Asia/Singapore",
     -40,
     {2026, 3, 20, 10},
     {2026, 1, 19},
     {2026, 2, 19},
     {2026, 3, 21}},
    // A day past the month's end carries into the next: day 45 of
    // February 2026 is 17 March, of January 14 February.
    {"DayPastTheMonthsEnd",
     "Asia/Singapore",
     45,
     {2026, 3, 10, 10},
     {2026, 2, 14},
     {2026, 2, 14},
     {2026, 3, 17}},
    // The clocks change: the cycle starts at the local midnight all the
    // same, and where midnight is skipped, at the day's first instant.
    {"SpringForwardDay",
     "Europe/Berlin",
     29,
     {2026, 3, 29, 12},
     {2026, 3, 29},
     {2026, 3, 29},
     {2026, 4, 29}},
    {"FallBackDayInTheRepeatedHour",
     "America/New_York",
     1,
     {2026, 11, 1, 1, 30},
     {2026, 11, 1},
     {2026, 11, 1},
     {2026, 12, 1}},
    {"SkippedMidnight",
     "America/Santiago",
     6,
     {2026, 9, 6, 12},
     {2026, 9, 6, 1},
     {2026, 9, 6, 1},
     {2026, 10, 6}},
};

class BillingCalendarEdge : public ::testing::TestWithParam<EdgeCase> {};

}  // namespace

TEST_P(BillingCalendarEdge, BothUsersTakeTheCalendarsStarts) {
    const EdgeCase& c = GetParam();
    ScopedTimeZone zone(c.zone);
    const TimePoint now = at(c.now);

    EXPECT_EQ(BillingCalendar::startBefore(c.billingDay, now), at(c.startPoint));
    EXPECT_EQ(BillingCycle::cycleStart(c.billingDay, now), at(c.startPoint));

    const std::optional<BillingCalendar::Bounds> bounds =
        BillingCalendar::cycleHolding(c.billingDay, now);
    ASSERT_TRUE(bounds.has_value());
    EXPECT_EQ(bounds->start, at(c.cycleStart));
    EXPECT_EQ(bounds->nextStart, at(c.cycleNext));
    const std::optional<CycleForecast::Cycle> cycle = CycleForecast::cycleOf(c.billingDay, now);
    ASSERT_TRUE(cycle.has_value());
    EXPECT_EQ(cycle->start, at(c.cycleStart));
    EXPECT_EQ(cycle->nextStart, at(c.cycleNext));
    EXPECT_LT(cycle->start, now);
    EXPECT_GE(cycle->nextStart, now);
}

INSTANTIATE_TEST_SUITE_P(Moments, BillingCalendarEdge, ::testing::ValuesIn(kEdges),
                         [](const ::testing::TestParamInfo<EdgeCase>& param) {
                             return std::string(param.param.name);
                         });

// A damaged settings file can hold any day: past ±1000 every day is read as
// ±1000, by both users.
TEST(BillingCalendarDayLimit, DaysBeyondTheLimitAreTheLimit) {
    ScopedTimeZone zone("Asia/Singapore");
    const TimePoint now = localTime(2026, 3, 20, 10);
    const std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    const std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    for (const auto& [day, limit] : {std::pair{1001, 1000}, std::pair{kMax, 1000},
                                     std::pair{-1001, -1000}, std::pair{kMin, -1000}}) {
        SCOPED_TRACE(day);
        EXPECT_EQ(BillingCycle::cycleStart(day, now), BillingCycle::cycleStart(limit, now));
        const auto cycle = CycleForecast::cycleOf(day, now);
        const auto atLimit = CycleForecast::cycleOf(limit, now);
        ASSERT_TRUE(cycle.has_value());
        ASSERT_TRUE(atLimit.has_value());
        EXPECT_EQ(cycle->start, atLimit->start);
        EXPECT_EQ(cycle->nextStart, atLimit->nextStart);
        EXPECT_LT(cycle->start, now);
        EXPECT_GE(cycle->nextStart, now);
    }
}

}  // namespace tollmeter::test
