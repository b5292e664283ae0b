#pragma once

#include <cstdint>
#include <vector>

#include "engine/BadgeType.h"
#include "engine/Period.h"
#include "engine/Person.h"
#include "platform/Clock.h"

namespace tollmeter {

class SettingsFile;

// What the daemon's badge refresh reads from the settings file, by the
// daemon's own rules.
struct DaemonSettings {
    BadgeType badgeType = BadgeType::BothTotal;
    std::int32_t billingPlan = 0;
    std::int32_t callQuota = 0;
    TimePoint start = 0;
    std::vector<Period> excludedPeriods;
    std::vector<Person> excludedEntries;

    // Reads the badge settings and puts back what the daemon writes back:
    // `badgetype` as a number and, unless the badge is off, `nearestmin` as
    // "YES" or "NO". A value that is already stored that way is left alone.
    // With the badge off the start point and the lists are not read.
    // The address book is read only when there are contact entries to load.
    static DaemonSettings read(SettingsFile& settings, TimePoint now);
};

}  // namespace tollmeter
