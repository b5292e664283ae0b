#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/BillingPlan.h"
#include "engine/CallHelper.h"

namespace tollmeter::test {

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// First block and increment of the block plans; 0 for plans 0 and 10.
struct Blocks {
    // Billed in full as soon as a call lasts longer than 0 s.
    std::int64_t first;
    // Step added after the first block until the length is covered; 1 means exact seconds from
    // there on.
    std::int64_t increment;
};
// Indexed by plan code, so an entry cannot be moved or inserted without changing what the tests
// expect. Entry 4, {60, 30}, bills 61 s as 60 + 30 = 90.
constexpr std::array<Blocks, 13> kBlocks = {{{0, 0},
                                             {60, 60},
                                             {60, 1},
                                             {45, 1},
                                             {60, 30},
                                             {30, 1},
                                             {30, 6},
                                             {60, 10},
                                             {60, 6},
                                             {30, 30},
                                             {0, 0},
                                             {6, 6},
                                             {10, 10}}};

// Billed seconds counted up block by block, for comparison with the engine's
// arithmetic.
std::int64_t countedUp(std::int64_t length, std::int32_t plan) {
    // Comes before the plan is looked at, so a call of 0 s is not charged a first block.
    if (length <= 0)
        return 0;
    // Past the free minute the whole length is billed, not just the rest: 60 s bills 0 and 61 s
    // bills 61.
    if (plan == 10)
        return length <= 60 ? 0 : length;
    // The range test has to precede the index, since a negative plan cast to size_t would point
    // far outside the array. Entries with first 0 must leave here as well: their increment is 0
    // and the loop below would not end.
    if (plan < 0 || plan > 12 || kBlocks[static_cast<std::size_t>(plan)].first == 0) {
        return length;
    }
    const Blocks blocks = kBlocks[static_cast<std::size_t>(plan)];
    // Under plan 6, 31 s starts at 30, is not covered, and stops at 36. The number of steps grows
    // with the length, so this is fit for short calls only.
    std::int64_t billed = blocks.first;
    while (billed < length) billed += blocks.increment;
    return billed;
}

}  // namespace

// --- The example table: lengths 1, 31, 60, 61, 91 under every plan -----------

struct BillingRow {
    std::int64_t length;
    // Position is the plan code, so a value in the wrong column is reported under the wrong plan.
    std::array<std::int64_t, 13> billed;  // plans 0 to 12
};

void PrintTo(const BillingRow& row, std::ostream* os) {
    *os << "L=" << row.length;
}

class BillingPlanExamples : public ::testing::TestWithParam<BillingRow> {};

// Uses EXPECT rather than ASSERT, so one run reports each plan that is off for the length.
TEST_P(BillingPlanExamples, BillsEveryPlan) {
    const BillingRow& row = GetParam();
    for (std::int32_t plan = 0; plan < 13; ++plan) {
        SCOPED_TRACE("plan " + std::to_string(plan));
        EXPECT_EQ(CallHelper::calculateBillingSec(row.length, plan),
                  row.billed[static_cast<std::size_t>(plan)]);
    }
}

// The lengths sit around the 30 s and 60 s block ends. For 91 s plan 7 takes 60 and four steps of
// 10 to reach 100, while plan 4 takes 60 and two steps of 30 to reach 120.
INSTANTIATE_TEST_SUITE_P(
    Table, BillingPlanExamples,
    ::testing::Values(BillingRow{1, {1, 60, 60, 45, 60, 30, 30, 60, 60, 30, 0, 6, 10}},
                      BillingRow{31, {31, 60, 60, 45, 60, 31, 36, 60, 60, 60, 0, 36, 40}},
                      BillingRow{60, {60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 0, 60, 60}},
                      BillingRow{61, {61, 120, 61, 61, 90, 61, 66, 70, 66, 90, 61, 66, 70}},
                      BillingRow{91, {91, 120, 91, 91, 120, 91, 96, 100, 96, 120, 91, 96, 100}}),
    [](const ::testing::TestParamInfo<BillingRow>& param) {
        return "L" + std::to_string(param.param.length);
    });

// --- Edges -------------------------------------------------------------------------

TEST(BillingPlanEdges, ZeroLengthBillsZeroUnderEveryPlan) {
    // Runs one code past each end of the valid range, so the fallback for unknown codes is held to
    // the same rule.
    for (std::int32_t plan = -1; plan <= 13; ++plan) {
        SCOPED_TRACE("plan " + std::to_string(plan));
        EXPECT_EQ(CallHelper::calculateBillingSec(0, plan), 0);
    }
}

TEST(BillingPlanEdges, NegativeLengthBillsZeroUnderEveryPlan) {
    // The smallest value has no positive counterpart in 64 bits, so code that negated the length
    // or subtracted from it would overflow.
    for (const std::int64_t length : {std::int64_t{-1}, std::int64_t{-61}, std::int64_t{-3600},
                                      std::numeric_limits<std::int64_t>::min()}) {
        for (std::int32_t plan = -1; plan <= 13; ++plan) {
            SCOPED_TRACE("length " + std::to_string(length) + " plan " + std::to_string(plan));
            EXPECT_EQ(CallHelper::calculateBillingSec(length, plan), 0);
        }
    }
}

TEST(BillingPlanEdges, NamedBoundaries) {
    struct Case {
        std::int64_t length;
        std::int32_t plan;
        std::int64_t billed;
    };
    // Most rows come in pairs, a length that exactly fills its blocks and the next second: under
    // plan 6, 36 s stays 36 (30 + 6) and 37 s needs another step, 42.
    const Case cases[] = {
        {45, 3, 45},
        {46, 3, 46},
        {44, 3, 45},
        {30, 5, 30},
        {31, 5, 31},
        {29, 5, 30},
        {60, 10, 0},
        {61, 10, 61},
        {1, 10, 0},
        {120, 1, 120},
        {121, 1, 180},
        {90, 4, 90},
        {91, 4, 120},
        {36, 6, 36},
        {37, 6, 42},
        {6, 11, 6},
        {7, 11, 12},
        {10, 12, 10},
        {11, 12, 20},
        {60, 9, 60},
        {61, 9, 90},
        {70, 7, 70},
        {71, 7, 80},
        {66, 8, 66},
        {67, 8, 72},
        {61, 2, 61},
        // Codes outside 0 to 12 bill the raw length.
        {1, 13, 1},
        {61, 13, 61},
        {1, -1, 1},
        {61, -1, 61},
        {45, 100, 45},
        {59, std::numeric_limits<std::int32_t>::min(), 59},
        {59, std::numeric_limits<std::int32_t>::max(), 59},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("length " + std::to_string(c.length) + " plan " + std::to_string(c.plan));
        EXPECT_EQ(CallHelper::calculateBillingSec(c.length, c.plan), c.billed);
    }
}

TEST(BillingPlanEdges, AgreesWithBlockByBlockCountForShortCalls) {
    for (std::int32_t plan = -1; plan <= 13; ++plan) {
        for (std::int64_t length = -2; length <= 400; ++length) {
            SCOPED_TRACE("length " + std::to_string(length) + " plan " + std::to_string(plan));
            // ASSERT ends the test at the first mismatch; with 15 plans and 403 lengths a
            // systematic error would otherwise print thousands of failures.
            ASSERT_EQ(CallHelper::calculateBillingSec(length, plan), countedUp(length, plan));
        }
    }
}

// Rounding up can pass the largest 64-bit value. That value leaves 7 when divided by 60, so under
// plan 1 the length kMax - 7 is a whole number of minutes and bills itself, while the seven
// lengths above it have no full minute to round to and must give kMax.
TEST(BillingPlanEdges, HugeLengthsSaturateInsteadOfWrapping) {
    for (std::int32_t plan = -1; plan <= 13; ++plan) {
        // The span covers more than two 60 s blocks, so each increment meets all its remainders,
        // below the cap as well as at it.
        for (std::int64_t back = 0; back <= 130; ++back) {
            const std::int64_t length = kMax - back;
            SCOPED_TRACE("length max-" + std::to_string(back) + " plan " + std::to_string(plan));
            const std::int64_t billed = CallHelper::calculateBillingSec(length, plan);
            if (plan == 0 || plan == 10 || plan < 0 || plan > 12) {
                ASSERT_EQ(billed, length);
                // Leaves before the modulo below, which would divide by the increment 0 of plans 0
                // and 10 and index outside the table for the other codes.
                continue;
            }
            // Never less than the length, and either exact blocks or the cap.
            ASSERT_GE(billed, length);
            const Blocks blocks = kBlocks[static_cast<std::size_t>(plan)];
            // The cap itself need not be a block end, so the two exact checks apply only below it.
            if (billed != kMax) {
                ASSERT_EQ((billed - blocks.first) % blocks.increment, 0);
                // Less than one step above the length means no superfluous block was added; with
                // increment 1 it demands equality.
                ASSERT_LT(billed - length, blocks.increment);
            }
        }
        // The previous length never bills more than the next.
        EXPECT_LE(CallHelper::calculateBillingSec(kMax - 1, plan),
                  CallHelper::calculateBillingSec(kMax, plan));
    }
    // Plan 1 is capped here, while plan 2 arrives at the same number exactly, by billing single
    // seconds.
    EXPECT_EQ(CallHelper::calculateBillingSec(kMax, 1), kMax);
    EXPECT_EQ(CallHelper::calculateBillingSec(kMax, 2), kMax);
}

TEST(BillingPlanEdges, LengthsBeyond32BitsAreBilledExactly) {
    // The shift needs the 64-bit operand; shifting a 32-bit int by 40 is undefined.
    const std::int64_t length = std::int64_t{1} << 40;
    EXPECT_EQ(CallHelper::calculateBillingSec(length, 0), length);
    EXPECT_EQ(CallHelper::calculateBillingSec(length, 2), length);
    EXPECT_EQ(CallHelper::calculateBillingSec(length, 10), length);
    // The length 1099511627776 leaves 16 when divided by 60, so it is raised by 44 to
    // 1099511627820. The formula holds because the first block of plan 1 equals its increment.
    EXPECT_EQ(CallHelper::calculateBillingSec(length, 1), (length + 59) / 60 * 60);
    EXPECT_EQ(CallHelper::calculateBillingSec(length + 1, 12), (length + 1 + 9) / 10 * 10);
}

// --- Labels ------------------------------------------------------------------------

TEST(BillingPlanLabel, EveryPlanHasItsEnglishLabel) {
    const char* const expected[] = {"Per second",
                                    "Round up to the higher min",
                                    "60 / 1",
                                    "45 / 1",
                                    "60 / 30",
                                    "30 / 1",
                                    "30 / 6",
                                    "60 / 10",
                                    "60 / 6",
                                    "30 / 30",
                                    "Free 1st min and per sec",
                                    "6 / 6",
                                    "10 / 10"};
    // Ties the array to the plan count, so the loop below cannot index past it when a plan is
    // added without a label here.
    static_assert(std::size(expected) == BillingPlan::kCount);
    for (std::int32_t plan = 0; plan < BillingPlan::kCount; ++plan) {
        SCOPED_TRACE("plan " + std::to_string(plan));
        ASSERT_NE(BillingPlan::label(plan), nullptr);
        EXPECT_STREQ(BillingPlan::label(plan), expected[plan]);
    }
}

// An unknown code yields an empty string and not a null pointer, so a caller can use the result as
// text without testing it.
TEST(BillingPlanLabel, CodesOutsideThePlansHaveNoLabel) {
    for (const std::int32_t plan : {-1, 13, std::numeric_limits<std::int32_t>::max(),
                                    std::numeric_limits<std::int32_t>::min()}) {
        SCOPED_TRACE("plan " + std::to_string(plan));
        ASSERT_NE(BillingPlan::label(plan), nullptr);
        EXPECT_STREQ(BillingPlan::label(plan), "");
    }
}

}  // namespace tollmeter::test
