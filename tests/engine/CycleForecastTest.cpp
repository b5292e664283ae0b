// The forecast of the billing cycle: the cycle that holds now (its days in
// the local calendar, across changes of daylight saving time and in short
// months), the pace and projection at chosen moments, the quota's figures,
// and the time so far against the totals over random stores.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/CallHelper.h"
#include "engine/CycleForecast.h"
#include "engine/PlanComparison.h"
#include "settings/BillingCycle.h"
#include "tests/engine/RandomWorld.h"
#include "tests/support/TestDevice.h"

namespace tollmeter::test {

namespace {

constexpr std::int32_t kIn = CallRecord::kIncoming;
constexpr std::int32_t kOut = CallRecord::kOutgoing;
constexpr TimePoint kHour = 3600;

struct Moment {
    int year, month, day, hour = 0, minute = 0, second = 0;
};

struct CycleCase {
    const char* name;
    const char* zone;
    std::int32_t billingDay;
    Moment now;
    Moment start;
    Moment next;
    std::int32_t days;
    std::int32_t dayOfCycle;
};

TimePoint at(const Moment& m) {
    return localTime(m.year, m.month, m.day, m.hour, m.minute, m.second);
}

const CycleCase kCycles[] = {
    {"MidCycle", "Asia/Singapore", 15, {2026, 3, 20, 10}, {2026, 3, 15}, {2026, 4, 15}, 31, 6},
    {"FirstMinute",
     "Asia/Singapore",
     15,
     {2026, 3, 15, 0, 0, 30},
     {2026, 3, 15},
     {2026, 4, 15},
     31,
     1},
    // At the very second of the new start the old cycle still holds now,
    // as the billing cycle has it.
    {"TheSecondTheNextStarts",
     "Asia/Singapore",
     15,
     {2026, 3, 15},
     {2026, 2, 15},
     {2026, 3, 15},
     28,
     28},
    {"LastSecond",
     "Asia/Singapore",
     15,
     {2026, 3, 14, 23, 59, 59},
     {2026, 2, 15},
     {2026, 3, 15},
     28,
     28},
    {"JanuaryFromDecember",
     "Asia/Singapore",
     15,
     {2026, 1, 10},
     {2025, 12, 15},
     {2026, 1, 15},
     31,
     27},
    {"February", "Europe/Berlin", 1, {2026, 2, 10, 12}, {2026, 2, 1}, {2026, 3, 1}, 28, 10},
    {"LeapFebruary", "Europe/Berlin", 1, {2024, 2, 29, 12}, {2024, 2, 1}, {2024, 3, 1}, 29, 29},
    // Day 31: 31 April is 1 May, 31 February 3 March (2 March in a leap year).
    {"Day31InApril", "Asia/Singapore", 31, {2026, 4, 15, 10}, {2026, 3, 31}, {2026, 5, 1}, 31, 16},
    {"Day31OnTheFirstOfMay",
     "Asia/Singapore",
     31,
     {2026, 5, 1, 10},
     {2026, 5, 1},
     {2026, 5, 31},
     30,
     1},
    {"Day31InFebruary",
     "Asia/Singapore",
     31,
     {2026, 2, 15, 10},
     {2026, 1, 31},
     {2026, 3, 3},
     31,
     16},
    // 2 March: the billing cycle's own start would be 3 March, after now.
    {"Day31OnTheSecondOfMarch",
     "Asia/Singapore",
     31,
     {2026, 3, 2, 10},
     {2026, 1, 31},
     {2026, 3, 3},
     31,
     31},
    {"Day31InLeapFebruary",
     "Asia/Singapore",
     31,
     {2024, 2, 15, 10},
     {2024, 1, 31},
     {2024, 3, 2},
     31,
     16},
    {"Day30InFebruary", "Asia/Singapore", 30, {2026, 2, 20}, {2026, 1, 30}, {2026, 3, 2}, 31, 22},
    // Daylight saving time starts on 29 March 2026 in Berlin and ends on
    // 1 November 2026 in New York: the cycle keeps its calendar days.
    {"AcrossSpringForward",
     "Europe/Berlin",
     20,
     {2026, 4, 5, 12},
     {2026, 3, 20},
     {2026, 4, 20},
     31,
     17},
    {"AcrossFallBack",
     "America/New_York",
     25,
     {2026, 11, 10, 12},
     {2026, 10, 25},
     {2026, 11, 25},
     31,
     17},
    // Day 0 is the last day of the month before.
    {"DayZero", "Asia/Singapore", 0, {2026, 3, 10}, {2026, 2, 28}, {2026, 3, 31}, 31, 11},
};

class CycleOfTest : public ::testing::TestWithParam<CycleCase> {};

}  // namespace

TEST_P(CycleOfTest, TheCycleThatHoldsNow) {
    const CycleCase& c = GetParam();
    ScopedTimeZone zone(c.zone);
    const TimePoint now = at(c.now);
    const auto cycle = CycleForecast::cycleOf(c.billingDay, now);
    ASSERT_TRUE(cycle.has_value());
    EXPECT_EQ(cycle->start, at(c.start));
    EXPECT_EQ(cycle->nextStart, at(c.next));
    EXPECT_EQ(cycle->days(), c.days);
    EXPECT_EQ(cycle->dayIndex(now) + 1, c.dayOfCycle);
    EXPECT_LT(cycle->start, now);
    EXPECT_GE(cycle->nextStart, now);
    // Each day starts at a local midnight, the last one the day before the
    // next start.
    ASSERT_FALSE(cycle->dayStarts.empty());
    EXPECT_EQ(cycle->dayStarts.front(), cycle->start);
    for (std::size_t i = 1; i < cycle->dayStarts.size(); ++i) {
        const TimePoint length = cycle->dayStarts[i] - cycle->dayStarts[i - 1];
        EXPECT_TRUE(length == 24 * kHour || length == 23 * kHour || length == 25 * kHour) << i;
    }
    const TimePoint lastLength = cycle->nextStart - cycle->lastDay();
    EXPECT_TRUE(lastLength >= 23 * kHour && lastLength <= 25 * kHour);
}

INSTANTIATE_TEST_SUITE_P(Moments, CycleOfTest, ::testing::ValuesIn(kCycles),
                         [](const ::testing::TestParamInfo<CycleCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(CycleForecastCalendar, DaysOfDaylightSavingChangesAreOneDayEach) {
    {
        ScopedTimeZone zone("Europe/Berlin");
        const auto cycle = CycleForecast::cycleOf(20, localTime(2026, 4, 5, 12));
        ASSERT_TRUE(cycle.has_value());
        // 29 March is the tenth day and 23 hours long.
        EXPECT_EQ(cycle->dayStarts[9], localTime(2026, 3, 29));
        EXPECT_EQ(cycle->dayStarts[10] - cycle->dayStarts[9], 23 * kHour);
    }
    {
        ScopedTimeZone zone("America/New_York");
        const auto cycle = CycleForecast::cycleOf(25, localTime(2026, 11, 10, 12));
        ASSERT_TRUE(cycle.has_value());
        EXPECT_EQ(cycle->dayStarts[7], localTime(2026, 11, 1));
        EXPECT_EQ(cycle->dayStarts[8] - cycle->dayStarts[7], 25 * kHour);
    }
}

// Where the clocks skip midnight the cycle's first day starts at 01:00, the
// moment the day begins, and every later day at its own midnight: a day ends
// where the next one starts.
TEST(CycleForecastCalendar, DaysStartAtTheirOwnMidnightAfterAMidnightThatWasSkipped) {
    ScopedTimeZone zone("America/Santiago");
    // 6 September 2026 has no 00:00: the clocks go from 23:59:59 to 01:00.
    const auto cycle = CycleForecast::cycleOf(6, localTime(2026, 9, 20, 12));
    ASSERT_TRUE(cycle.has_value());
    EXPECT_EQ(cycle->start, localTime(2026, 9, 6, 1));
    EXPECT_EQ(cycle->days(), 30);
    for (int i = 1; i < cycle->days(); ++i) {
        EXPECT_EQ(cycle->dayStarts[static_cast<std::size_t>(i)], localTime(2026, 9, 6 + i)) << i;
    }
    EXPECT_EQ(cycle->dayStarts[1] - cycle->dayStarts[0], 23 * kHour);
    // A call at 00:30 on 7 September is on the cycle's second day.
    EXPECT_EQ(cycle->dayIndex(localTime(2026, 9, 7, 0, 30)), 1);
}

// The forecast's cycle starts where the billing cycle of the main screen and
// the badge starts, whenever that start lies before now.
TEST(CycleForecastCalendar, StartsWhereTheBillingCycleStarts) {
    std::mt19937 random(7);
    for (const char* zoneID : {"Asia/Singapore", "Europe/Berlin", "America/New_York"}) {
        ScopedTimeZone zone(zoneID);
        const TimePoint first = localTime(2023, 1, 1);
        const TimePoint span = localTime(2026, 1, 1) - first;
        for (int i = 0; i < 3000; ++i) {
            const std::int32_t day = 1 + static_cast<std::int32_t>(random() % 31);
            // Midnights too, where cycles start.
            TimePoint now = first + static_cast<TimePoint>(random() % span);
            if (i % 4 == 0) {
                now -= (now - first) % 86400;
            }
            const auto cycle = CycleForecast::cycleOf(day, now);
            ASSERT_TRUE(cycle.has_value());
            const TimePoint billingStart = BillingCycle::cycleStart(day, now);
            if (billingStart < now) {
                EXPECT_EQ(cycle->start, billingStart) << zoneID << " day " << day << " at " << now;
            }
            EXPECT_LT(cycle->start, now);
            EXPECT_GE(cycle->nextStart, now);
            EXPECT_EQ(cycle->nextStart, CycleForecast::cycleOf(day, cycle->nextStart + 1)->start);
        }
    }
}

// --- The forecast at chosen moments ----------------------------------------------------------

namespace {

class ForecastTest : public ::testing::Test {
protected:
    ForecastTest() { device.seed(); }

    void call(TimePoint date, std::int64_t duration, std::int32_t flags = kOut) {
        device.addStoredCall("+6591234567", date, duration, flags);
    }

    static CycleForecast::Result forecast(std::int32_t day, TimePoint now, std::int32_t quota,
                                          std::int32_t plan = 0) {
        return CycleForecast::forecast(day, now, quota, nullptr, CallType::Both, {}, plan);
    }

    TestDevice device;
};

}  // namespace

TEST_F(ForecastTest, MidCycleProjectsThePaceOverTheWholeCycle) {
    ScopedTimeZone zone("Asia/Singapore");
    // 10.5 days into March, 105 minutes: 10 minutes a day, 310 at the end.
    for (int d = 1; d <= 10; ++d) {
        call(localTime(2026, 3, d, 9), 10 * 60);
    }
    call(localTime(2026, 3, 11, 9), 5 * 60, kIn);
    const CycleForecast::Result result = forecast(1, localTime(2026, 3, 11, 12), 200);
    ASSERT_EQ(result.status, StoreStatus::OK);
    EXPECT_EQ(result.cycle.days(), 31);
    EXPECT_EQ(result.dayOfCycle, 11);
    EXPECT_DOUBLE_EQ(result.elapsedDays, 10.5);
    EXPECT_EQ(result.billedSeconds, 105 * 60);
    ASSERT_EQ(result.dailySeconds.size(), 11u);
    EXPECT_EQ(result.dailySeconds.front(), 600);
    EXPECT_EQ(result.dailySeconds.back(), 300);
    EXPECT_DOUBLE_EQ(result.paceSecondsPerDay, 600);
    EXPECT_DOUBLE_EQ(result.projectedSeconds, 310 * 60);
    // 95 minutes left over the 21 days from today; at 10 a day they last
    // 9.5 days more: the quota runs out on the 20th.
    ASSERT_TRUE(result.quotaSeconds.has_value());
    EXPECT_EQ(*result.quotaSeconds, 200 * 60);
    EXPECT_EQ(result.leftSeconds, 95 * 60);
    EXPECT_EQ(result.remainingDays, 21);
    EXPECT_DOUBLE_EQ(result.leftPerRemainingDay, 95.0 * 60 / 21);
    ASSERT_TRUE(result.runOutDay.has_value());
    EXPECT_EQ(result.cycle.dayStarts[static_cast<std::size_t>(*result.runOutDay)],
              localTime(2026, 3, 20));
    EXPECT_FALSE(result.usedUp);
}

// A fixed range instead of a cycle: one that reaches past now projects
// the pace to its end as a cycle does; one that ends now, or ended, has
// nothing ahead: its projection is its time, no day remains, and what is
// left of the quota is the quota less that time.
TEST_F(ForecastTest, AFixedRangeProjectsToItsEndOnlyWhenItReachesPastNow) {
    ScopedTimeZone zone("Asia/Singapore");
    for (int d = 1; d <= 10; ++d) {
        call(localTime(2026, 3, d, 9), 10 * 60);
    }
    call(localTime(2026, 3, 11, 9), 5 * 60, kIn);
    call(localTime(2026, 2, 27, 9), 30 * 60);  // before the ranges
    const TimePoint now = localTime(2026, 3, 11, 12);
    auto range = [&](TimePoint from, TimePoint to) {
        return CycleForecast::forecastRange(from, to, now, 200, nullptr, CallType::Both, {}, 0);
    };

    // To the end of March: as the cycle of the 1st.
    const CycleForecast::Result ahead = range(localTime(2026, 3, 1), localTime(2026, 4, 1) - 1);
    ASSERT_EQ(ahead.status, StoreStatus::OK);
    const CycleForecast::Result cycle = forecast(1, now, 200);
    EXPECT_TRUE(ahead.fixedRange);
    EXPECT_FALSE(ahead.ended);
    EXPECT_EQ(ahead.cycle.dayStarts, cycle.cycle.dayStarts);
    EXPECT_EQ(ahead.dailySeconds, cycle.dailySeconds);
    EXPECT_DOUBLE_EQ(ahead.elapsedDays, 10.5);
    EXPECT_DOUBLE_EQ(ahead.projectedSeconds, cycle.projectedSeconds);
    EXPECT_EQ(ahead.remainingDays, 21);
    EXPECT_EQ(ahead.runOutDay, cycle.runOutDay);

    // From the 1st to now, as the main screen's range of a fixed start.
    const CycleForecast::Result toNow = range(localTime(2026, 3, 1), now);
    EXPECT_TRUE(toNow.ended);
    EXPECT_EQ(toNow.cycle.days(), 11);
    EXPECT_EQ(toNow.dayOfCycle, 11);
    EXPECT_DOUBLE_EQ(toNow.elapsedDays, 10.5);
    EXPECT_EQ(toNow.billedSeconds, 105 * 60);
    EXPECT_DOUBLE_EQ(toNow.projectedSeconds, 105 * 60);
    EXPECT_EQ(toNow.leftSeconds, 95 * 60);
    EXPECT_EQ(toNow.remainingDays, 0);
    EXPECT_DOUBLE_EQ(toNow.leftPerRemainingDay, 0);
    EXPECT_FALSE(toNow.runOutDay.has_value());

    // February, long gone: every day of it elapsed.
    const CycleForecast::Result past = range(localTime(2026, 2, 1), localTime(2026, 3, 1) - 1);
    EXPECT_TRUE(past.ended);
    EXPECT_EQ(past.cycle.days(), 28);
    EXPECT_DOUBLE_EQ(past.elapsedDays, 28);
    EXPECT_EQ(past.billedSeconds, 30 * 60);
    EXPECT_EQ(past.leftSeconds, 170 * 60);
}

TEST_F(ForecastTest, TheCyclesFirstMinuteCountsItsTimeAsOneDays) {
    ScopedTimeZone zone("Asia/Singapore");
    call(localTime(2026, 3, 15, 0, 0, 5), 20);
    call(localTime(2026, 3, 14, 23, 59), 300);  // the cycle before
    const CycleForecast::Result result = forecast(15, localTime(2026, 3, 15, 0, 0, 30), 100, 1);
    EXPECT_EQ(result.dayOfCycle, 1);
    EXPECT_DOUBLE_EQ(result.elapsedDays, 30.0 / 86400);
    EXPECT_EQ(result.billedSeconds, 60);  // one minute under plan 1
    EXPECT_DOUBLE_EQ(result.paceSecondsPerDay, 60);
    EXPECT_DOUBLE_EQ(result.projectedSeconds, 31 * 60);
    EXPECT_EQ(result.remainingDays, 31);
    EXPECT_EQ(result.leftSeconds, 99 * 60);
    EXPECT_FALSE(result.runOutDay.has_value());
}

TEST_F(ForecastTest, AnEmptyCycleProjectsNothingAndLeavesTheWholeQuota) {
    ScopedTimeZone zone("Asia/Singapore");
    const CycleForecast::Result result = forecast(1, localTime(2026, 4, 10, 18), 300);
    EXPECT_EQ(result.billedSeconds, 0);
    EXPECT_EQ(result.dailySeconds, std::vector<std::int64_t>(10, 0));
    EXPECT_DOUBLE_EQ(result.paceSecondsPerDay, 0);
    EXPECT_DOUBLE_EQ(result.projectedSeconds, 0);
    EXPECT_EQ(result.leftSeconds, 300 * 60);
    EXPECT_EQ(result.remainingDays, 21);
    EXPECT_DOUBLE_EQ(result.leftPerRemainingDay, 300.0 * 60 / 21);
    EXPECT_FALSE(result.runOutDay.has_value());
}

TEST_F(ForecastTest, AQuotaOfZeroOrLessIsNoQuota) {
    ScopedTimeZone zone("Asia/Singapore");
    call(localTime(2026, 4, 2, 9), 600);
    for (const std::int32_t quota : {0, -5}) {
        const CycleForecast::Result result = forecast(1, localTime(2026, 4, 10, 18), quota);
        EXPECT_EQ(result.billedSeconds, 600);
        EXPECT_FALSE(result.quotaSeconds.has_value());
        EXPECT_EQ(result.leftSeconds, 0);
        EXPECT_DOUBLE_EQ(result.leftPerRemainingDay, 0);
        EXPECT_FALSE(result.runOutDay.has_value());
        EXPECT_FALSE(result.usedUp);
    }
}

TEST_F(ForecastTest, AQuotaUsedUpNamesTheDayItWasReached) {
    ScopedTimeZone zone("Asia/Singapore");
    call(localTime(2026, 4, 2, 9), 40 * 60);
    call(localTime(2026, 4, 4, 9), 30 * 60);  // 70 of 60 minutes on the 4th
    call(localTime(2026, 4, 6, 9), 10 * 60);
    const CycleForecast::Result result = forecast(1, localTime(2026, 4, 8, 18), 60);
    EXPECT_TRUE(result.usedUp);
    EXPECT_EQ(result.leftSeconds, 0);
    EXPECT_DOUBLE_EQ(result.leftPerRemainingDay, 0);
    ASSERT_TRUE(result.runOutDay.has_value());
    EXPECT_EQ(*result.runOutDay, 3);
}

TEST_F(ForecastTest, AcrossSpringForwardTheShortDayIsOneWholeDay) {
    ScopedTimeZone zone("Europe/Berlin");
    call(localTime(2026, 3, 25, 9), 900);
    // Noon on 29 March: 11 of the day's 23 hours are gone.
    const CycleForecast::Result result = forecast(20, localTime(2026, 3, 29, 12), 0);
    EXPECT_EQ(result.dayOfCycle, 10);
    EXPECT_DOUBLE_EQ(result.elapsedDays, 9 + 11.0 / 23);
    EXPECT_DOUBLE_EQ(result.projectedSeconds, 900 / (9 + 11.0 / 23) * 31);
}

TEST_F(ForecastTest, FebruaryAndDay31ProjectOverTheirOwnLengths) {
    ScopedTimeZone zone("Asia/Singapore");
    call(localTime(2026, 2, 3, 9), 600);
    // February: 28 days from the 1st.
    CycleForecast::Result result = forecast(1, localTime(2026, 2, 11), 0);
    EXPECT_EQ(result.cycle.days(), 28);
    EXPECT_DOUBLE_EQ(result.projectedSeconds, 600 / 10.0 * 28);
    // Day 31 in February: 31 January to 2 March, 31 days; on 2 March still
    // the same cycle, with its last day to go.
    result = forecast(31, localTime(2026, 3, 2, 12), 20);
    EXPECT_EQ(result.cycle.start, localTime(2026, 1, 31));
    EXPECT_EQ(result.cycle.lastDay(), localTime(2026, 3, 2));
    EXPECT_EQ(result.dayOfCycle, 31);
    EXPECT_EQ(result.remainingDays, 1);
    EXPECT_EQ(result.billedSeconds, 600);
    EXPECT_EQ(result.leftSeconds, 10 * 60);
    EXPECT_DOUBLE_EQ(result.leftPerRemainingDay, 600);
}

TEST_F(ForecastTest, FailuresAreStatuses) {
    ScopedTimeZone zone("Asia/Singapore");
    TestDevice::exec(device.storePath(), "DROP TABLE call");
    EXPECT_EQ(forecast(1, localTime(2026, 4, 10), 10).status, StoreStatus::QueryFailed);
    std::filesystem::remove(device.storePath());
    const CycleForecast::Result result = forecast(1, localTime(2026, 4, 10), 10);
    EXPECT_EQ(result.status, StoreStatus::StoreUnavailable);
    EXPECT_EQ(result.cycle.start, localTime(2026, 4, 1));
    EXPECT_EQ(result.billedSeconds, 0);
    EXPECT_FALSE(std::filesystem::exists(device.storePath()));
}

// The time so far is what the totals count over the cycle to now, for both
// directions, each alone and a person filter, over random stores.
TEST(ForecastCounts, TheTimeSoFarIsTheTotalsOfTheCycle) {
    ScopedTimeZone zone("Asia/Singapore");
    TestDevice device;
    device.seed();
    for (std::uint32_t seed = 1; seed <= 80; ++seed) {
        World world(device, seed);
        SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + world.summary());
        // Billing day 3 or 4: the cycle starts within the week of calls.
        const std::int32_t day = 3 + static_cast<std::int32_t>(seed % 2);
        const TimePoint now = World::kWeekStart + 6 * 86400 + static_cast<TimePoint>(seed) * 601;
        const TimePoint start = CycleForecast::cycleOf(day, now)->start;
        std::vector<Person> persons;
        EXPECT_TRUE(CallHelper::getUniquePerson(persons));
        const Person* person = persons.empty() || seed % 3 != 0 ? nullptr : &persons.front();
        for (const CallType type : {CallType::Both, CallType::Incoming, CallType::Outgoing}) {
            const CycleForecast::Result result = CycleForecast::forecast(
                day, now, 30, person, type, {world.periods(), world.entries()}, world.plan());
            std::int64_t expected = 0;
            if (type != CallType::Outgoing) {
                expected += CallHelper::countIncomingFrom(start, now, person,
                                                          {world.periods(), world.entries()},
                                                          world.plan(), nullptr)
                                .value();
            }
            if (type != CallType::Incoming) {
                expected += CallHelper::countOutgoingFrom(start, now, person,
                                                          {world.periods(), world.entries()},
                                                          world.plan(), nullptr)
                                .value();
            }
            EXPECT_EQ(result.billedSeconds, expected)
                << "call type " << static_cast<std::int32_t>(type);
        }
    }
}

}  // namespace tollmeter::test
