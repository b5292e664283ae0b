#pragma once

#include <cstdint>
#include <string>

namespace tollmeter {

// The operators' billing plans: a first block F billed whole, then
// increments of I seconds.
class BillingPlan {
public:
    static constexpr std::int32_t kCount = 13;
    static constexpr std::int32_t kPerSecond = 0;
    static constexpr std::int32_t kFreeFirstMinute = 10;

    // The English label of a plan, as shown on the plan screen.
    static const char* label(std::int32_t plan);

    static std::int64_t billedSeconds(std::int64_t length, std::int32_t plan);

    // How a plan bills, for telling it in words: by the second (plan 0 and
    // every code outside 0 to 12), the first minute free and then the whole
    // length (plan 10), or a first block and then increments.
    struct Rule {
        enum class Kind { PerSecond, FreeFirstMinute, Blocks };
        Kind kind = Kind::PerSecond;
        std::int64_t firstBlock = 0;  // Blocks: seconds billed whole; FreeFirstMinute: 60
        std::int64_t increment = 0;   // Blocks: the step after the first block (1: per second)
    };
    static Rule rule(std::int32_t plan);

    // The rule in English words with one call's figures, e.g. "first 60 s,
    // then 30 s steps: 61 s bills 90 s", "per second: 45 s bills 45 s".
    static std::string ruleText(std::int32_t plan, std::int64_t length);
};

}  // namespace tollmeter
