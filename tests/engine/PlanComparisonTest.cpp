// The plan comparison: what each of the 13 plans bills over a range, against
// the totals counted plan by plan, over many small random stores with
// exclusions and contacts; the cheapest plans; its failures.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "engine/CallHelper.h"
#include "engine/PlanComparison.h"
#include "tests/engine/RandomWorld.h"
#include "tests/support/TestDevice.h"

namespace tollmeter::test {

namespace {

constexpr std::int32_t kIn = CallRecord::kIncoming;
constexpr std::int32_t kOut = CallRecord::kOutgoing;
constexpr TimePoint kFrom = 1704000000;
constexpr TimePoint kTo = 1705000000;

class PlanComparisonTest : public ::testing::Test {
protected:
    PlanComparisonTest() : zone("Asia/Singapore") { device.seed(); }

    ScopedTimeZone zone;
    TestDevice device;
};

// The figures of every plan in one line each: "plan in out total".
std::string figures(const PlanComparison::Result& result) {
    std::string text;
    for (const PlanComparison::Figures& plan : result.plans) {
        text += std::to_string(plan.plan) + " " + std::to_string(plan.incoming) + " " +
                std::to_string(plan.outgoing) + " " + std::to_string(plan.total()) + "\n";
    }
    return text;
}

// The same figures from the totals, one count per plan and direction.
std::string countedPlanByPlan(std::optional<TimePoint> from, std::optional<TimePoint> to,
                              const Person* person, CallType messageType, const World& world) {
    PlanComparison::Result expected;
    for (std::int32_t plan = 0; plan < BillingPlan::kCount; ++plan) {
        PlanComparison::Figures& figures = expected.plans[static_cast<std::size_t>(plan)];
        figures.plan = plan;
        if (messageType != CallType::Outgoing) {
            figures.incoming =
                CallHelper::countIncomingFrom(from, to, person, {world.periods(), world.entries()},
                                              plan, nullptr)
                    .value();
        }
        if (messageType != CallType::Incoming) {
            figures.outgoing =
                CallHelper::countOutgoingFrom(from, to, person, {world.periods(), world.entries()},
                                              plan, nullptr)
                    .value();
        }
    }
    return figures(expected);
}

}  // namespace

// Every plan's figures are the totals of that plan, over random
// address books, stores and exclusions, for both directions, each direction
// alone, and with a person filter of the store's own persons.
TEST_F(PlanComparisonTest, EveryPlanBillsWhatTheTotalsCountUnderIt) {
    constexpr std::uint32_t kSeeds = 120;
    for (std::uint32_t seed = 1; seed <= kSeeds && !HasFailure(); ++seed) {
        World world(device, seed);
        SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + world.summary());
        for (const CallType type : {CallType::Both, CallType::Incoming, CallType::Outgoing}) {
            SCOPED_TRACE("call type " + std::to_string(static_cast<std::int32_t>(type)));
            const PlanComparison::Result result = PlanComparison::compare(
                kFrom, kTo, nullptr, type, {world.periods(), world.entries()});
            ASSERT_EQ(result.status, StoreStatus::OK);
            EXPECT_EQ(figures(result), countedPlanByPlan(kFrom, kTo, nullptr, type, world));
        }
        // A person of the store as the filter (its numbers, matched exactly).
        std::vector<Person> persons;
        EXPECT_TRUE(CallHelper::getUniquePerson(persons));
        if (!persons.empty()) {
            const Person& person = persons[seed % persons.size()];
            const PlanComparison::Result result = PlanComparison::compare(
                kFrom, kTo, &person, CallType::Both, {world.periods(), world.entries()});
            EXPECT_EQ(figures(result),
                      countedPlanByPlan(kFrom, kTo, &person, CallType::Both, world));
        }
        // A part of the range.
        const TimePoint middle = World::kWeekStart + 3 * 86400;
        EXPECT_EQ(figures(PlanComparison::compare(middle, kTo, nullptr, CallType::Both,
                                                  {world.periods(), world.entries()})),
                  countedPlanByPlan(middle, kTo, nullptr, CallType::Both, world));
    }
}

TEST_F(PlanComparisonTest, TheCheapestAreThePlansOfTheLeastTotal) {
    // 61 seconds: 61 under per second, 60/1, 45/1, 30/1 and the free first
    // minute; more under every other plan.
    device.addStoredCall("+6591234567", localTime(2024, 1, 2, 10), 61, kOut);
    PlanComparison::Result result =
        PlanComparison::compare(kFrom, kTo, nullptr, CallType::Both, {});
    EXPECT_EQ(result.cheapest(), (std::vector<std::int32_t>{0, 2, 3, 5, 10}));
    EXPECT_EQ(result.plans[4].total(), 90);
    EXPECT_EQ(result.plans[1].outgoing, 120);
    EXPECT_EQ(result.plans[1].incoming, 0);

    // A call within the free first minute makes plan 10 the one cheapest.
    device.addStoredCall("+6591234567", localTime(2024, 1, 2, 11), 30, kIn);
    result = PlanComparison::compare(kFrom, kTo, nullptr, CallType::Both, {});
    EXPECT_EQ(result.cheapest(), (std::vector<std::int32_t>{10}));
    EXPECT_EQ(result.plans[10].total(), 61);
    EXPECT_EQ(result.plans[0].total(), 91);
}

TEST_F(PlanComparisonTest, NoCallOrOnlyCallsOfNoLengthMakeNoPlanCheapest) {
    EXPECT_TRUE(
        PlanComparison::compare(kFrom, kTo, nullptr, CallType::Both, {}).cheapest().empty());
    device.addStoredCall("+6591234567", localTime(2024, 1, 2, 10), 0, kIn);
    const PlanComparison::Result result =
        PlanComparison::compare(kFrom, kTo, nullptr, CallType::Both, {});
    EXPECT_TRUE(result.cheapest().empty());
    EXPECT_EQ(result.plans[1].total(), 0);
}

TEST_F(PlanComparisonTest, HugeLengthsStopAtTheLargestValue) {
    constexpr std::int64_t kHalf = std::int64_t{1} << 62;
    device.addStoredCall("5550001", localTime(2024, 1, 2, 10), kHalf, kIn);
    device.addStoredCall("5550001", localTime(2024, 1, 2, 11), kHalf, kIn);
    device.addStoredCall("5550001", localTime(2024, 1, 2, 12), kHalf, kOut);
    const PlanComparison::Result result =
        PlanComparison::compare(kFrom, kTo, nullptr, CallType::Both, {});
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    for (const PlanComparison::Figures& plan : result.plans) {
        EXPECT_EQ(plan.incoming, kMax) << plan.plan;
        EXPECT_EQ(plan.total(), kMax) << plan.plan;
        EXPECT_EQ(plan.incoming,
                  CallHelper::countIncomingFrom(kFrom, kTo, nullptr, {}, plan.plan, nullptr));
    }
}

TEST_F(PlanComparisonTest, FailuresAreStatusesWithNothingBilled) {
    device.addStoredCall("5550001", localTime(2024, 1, 2, 10), 100, kIn);
    PlanComparison::Result result =
        PlanComparison::compare(std::nullopt, kTo, nullptr, CallType::Both, {});
    EXPECT_EQ(result.status, StoreStatus::NoRange);
    EXPECT_EQ(result.plans[0].total(), 0);

    TestDevice::exec(device.storePath(), "DROP TABLE call");
    result = PlanComparison::compare(kFrom, kTo, nullptr, CallType::Both, {});
    EXPECT_EQ(result.status, StoreStatus::QueryFailed);

    // A missing store is reported, and not made.
    std::filesystem::remove(device.storePath());
    result = PlanComparison::compare(kFrom, kTo, nullptr, CallType::Both, {});
    EXPECT_EQ(result.status, StoreStatus::StoreUnavailable);
    EXPECT_FALSE(std::filesystem::exists(device.storePath()));
}

}  // namespace tollmeter::test
