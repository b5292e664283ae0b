#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/BadgeType.h"
#include "engine/CallType.h"
#include "engine/Period.h"
#include "engine/Person.h"
#include "engine/RangeMode.h"
#include "platform/Clock.h"

namespace tollmeter {

class SettingsFile;

// The main screen's fields that the application writes to the settings file
// when it leaves the foreground.
struct SavedState {
    std::int32_t callQuota = 0;
    RangeMode saveFromDate = RangeMode::BillingCycle;
    double from = 0;  // the fixed start date, in seconds
    std::int32_t cycleDay = 1;
    BadgeType badgeType = BadgeType::BothTotal;
    CallType messageType = CallType::Both;
    std::optional<std::string> selectedPersonNumber;  // first number of the contact filter
    std::int32_t billingPlan = 0;
    std::vector<Person> excludedEntries;
    std::vector<Period> excludedPeriods;
    bool nearestMin = true;

    // Puts every field into the map in the settings file's write order. The
    // caller then saves the file.
    void store(SettingsFile& settings) const;
};

}  // namespace tollmeter
