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
};

}  // namespace tollmeter
