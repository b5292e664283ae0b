/*
 * Works out how many seconds a call is billed for under a plan, and describes the same rule in
 * words. The plan code is an index into one table; the free first minute is handled before the
 * table's figures are used, and a code outside the table bills per second.
 */
#include "engine/BillingPlan.h"

#include <limits>

namespace tollmeter {

namespace {

struct PlanRule {
    const char* label;
    std::int64_t firstBlock;  // 0: no blocks
    std::int64_t increment;
};

// The row number is the plan code, so rows cannot be reordered, and the free minute's row must
// stay at kFreeFirstMinute. Its zeros are not what makes it free: billedSeconds and rule test for
// that plan first.
constexpr PlanRule kPlans[BillingPlan::kCount] = {
    {"Per second", 0, 0},
    {"Round up to the higher min", 60, 60},
    {"60 / 1", 60, 1},
    {"45 / 1", 45, 1},
    {"60 / 30", 60, 30},
    {"30 / 1", 30, 1},
    {"30 / 6", 30, 6},
    {"60 / 10", 60, 10},
    {"60 / 6", 60, 6},
    {"30 / 30", 30, 30},
    {"Free 1st min and per sec", 0, 0},
    {"6 / 6", 6, 6},
    {"10 / 10", 10, 10},
};

}  // namespace

const char* BillingPlan::label(std::int32_t plan) {
    return plan >= 0 && plan < kCount ? kPlans[plan].label : "";
}

std::int64_t BillingPlan::billedSeconds(std::int64_t length, std::int32_t plan) {
    // A negative length can only come from a damaged history: it bills
    // nothing rather than taking minutes off a total.
    if (length <= 0) {
        return 0;
    }
    if (plan == kFreeFirstMinute) {
        // The free minute is not taken off a longer call: 60 s bills 0, but 61 s bills 61.
        return length <= 60 ? 0 : length;
    }
    if (plan < 0 || plan >= kCount || kPlans[plan].firstBlock == 0) {
        return length;
    }
    const std::int64_t first = kPlans[plan].firstBlock;
    const std::int64_t increment = kPlans[plan].increment;
    if (length <= first) {
        return first;
    }
    // Rounding up can add as much as increment - 1 seconds, so a length this close to the limit is
    // cut to the largest value instead of overflowing.
    if (length > std::numeric_limits<std::int64_t>::max() - increment) {
        return std::numeric_limits<std::int64_t>::max();
    }
    const std::int64_t excess = length - first;
    // Adding increment - 1 before the whole-number division rounds the excess up to full steps.
    // For "60 / 30" and 61 s the excess is 1, (1 + 29) / 30 * 30 is 30, and the call bills 90 s.
    return first + (excess + increment - 1) / increment * increment;
}

// Makes the same tests in the same order as billedSeconds; a change to one needs the other, or
// ruleText would describe a rule that its own figure does not follow.
BillingPlan::Rule BillingPlan::rule(std::int32_t plan) {
    if (plan == kFreeFirstMinute) {
        return {Rule::Kind::FreeFirstMinute, 60, 0};
    }
    if (plan < 0 || plan >= kCount || kPlans[plan].firstBlock == 0) {
        return {};
    }
    return {Rule::Kind::Blocks, kPlans[plan].firstBlock, kPlans[plan].increment};
}

std::string BillingPlan::ruleText(std::int32_t plan, std::int64_t length) {
    const Rule planRule = rule(plan);
    std::string text;
    switch (planRule.kind) {
        case Rule::Kind::PerSecond:
            text = "per second";
            break;
        case Rule::Kind::FreeFirstMinute:
            text = "first 60 s free, then the whole length per second";
            break;
        case Rule::Kind::Blocks:
            text = "first " + std::to_string(planRule.firstBlock) + " s, then " +
                   (planRule.increment == 1 ? std::string("per second")
                                            : std::to_string(planRule.increment) + " s steps");
            break;
    }
    return text + ": " + std::to_string(length) + " s bills " +
           std::to_string(billedSeconds(length, plan)) + " s";
}

}  // namespace tollmeter
