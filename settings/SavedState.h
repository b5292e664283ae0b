#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Period.h"
#include "engine/Person.h"
#include "platform/Clock.h"

namespace tollmeter {

class SettingsFile;

// The main screen's fields that the application writes to the settings file
// when it leaves the foreground.
struct SavedState {
    std::int32_t callQuota = 0;
    std::int32_t saveFromDate = 2;  // 1 fixed start date, 2 billing cycle
    double from = 0;                // the fixed start date, in seconds
    std::int32_t cycleDay = 1;
    std::int32_t badgeType = 0;
    std::int32_t messageType = 0;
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
