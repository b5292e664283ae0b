#pragma once

#include <cstdint>

namespace tollmeter {

// Where the main screen's range starts: at a fixed start date, or at the
// latest start of the monthly billing cycle. The settings file tells them
// apart by its keys (`lastfromdate` for a fixed start date, `cyclemode` and
// `cycleday` for the cycle); the values are the application's own codes of
// the two (settings/SettingsCodes converts).
enum class RangeMode : std::int32_t {
    FixedStartDate = 1,
    BillingCycle = 2,
};

}  // namespace tollmeter
