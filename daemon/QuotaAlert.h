#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "daemon/FailureLog.h"
#include "daemon/QuotaAlertState.h"
#include "platform/Clock.h"

namespace tollmeter {
class SettingsFile;
struct DaemonSettings;
}  // namespace tollmeter

namespace tollmeter::tollwatch {

// The quota alerts: with a call quota set, one desktop notification when
// the minutes used in the billing cycle first reach 80 % of the quota and
// one when they reach all of it, each once per cycle (a new cycle, or a new
// quota, starts over). The minutes used are those of the directions the
// badge type counts (both when the badge is off), after the exclusions,
// whatever the badge shows. What was sent is kept in QuotaAlertState.
class QuotaAlert {
public:
    static QuotaAlert& shared();

    // After the badge of a call event: sends the alert that is due, if any.
    // `badge` is what the event read; the start point and the exclusions
    // are read from `settings` when the badge is off.
    void check(const SettingsFile& settings, const DaemonSettings& badge, TimePoint now);

    // The texts of an alert: `percent` 80 or 100, `until` the last day of
    // the cycle as the device writes a short date (none for a fixed start
    // date, whose range has no end).
    static std::string summary(std::int32_t percent);
    static std::string body(std::int64_t used, std::int32_t quota,
                            const std::optional<std::string>& until);

    // The last day of the cycle that starts at `cycleStart` for billing day
    // `day`, as a short date of the device's locale and zone ("22 Jan").
    static std::string lastDayText(std::int32_t day, TimePoint cycleStart);

private:
    QuotaAlert() = default;

    std::optional<QuotaAlertState> m_state;
    FailureLog m_stateFailures;
    FailureLog m_countFailures;
};

}  // namespace tollmeter::tollwatch
