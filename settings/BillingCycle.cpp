/*
 * Turns the stored range settings into a start time in whole seconds, where appStart lets the
 * fixed date win and daemonStart the cycle mode, so a file holding both keys can give the two
 * different starts.
 */
#include "settings/BillingCycle.h"

#include <algorithm>
#include <cmath>

#include "engine/BillingCalendar.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsKeys.h"

namespace tollmeter {

TimePoint BillingCycle::wholeSeconds(double seconds) {
    // std::clamp passes NaN through, and casting NaN to an integer is undefined, so it is caught
    // first.
    if (std::isnan(seconds)) {
        return 0;
    }
    // The limit lies below 2^53, so a double holds each whole second up to it exactly. The cast
    // cuts toward zero: 12.9 gives 12 and -12.9 gives -12.
    constexpr double kLimit = 9.0e15;
    return static_cast<TimePoint>(std::clamp(seconds, -kLimit, kLimit));
}

TimePoint BillingCycle::cycleStart(std::int32_t day, TimePoint now) {
    return BillingCalendar::startBefore(day, now).value_or(now);
}

BillingCycle::AppStart BillingCycle::appStart(const SettingsFile& settings, TimePoint now) {
    AppStart start;
    if (settings.contains(SettingsKeys::kLastFromDate)) {
        start.saveFromDate = RangeMode::FixedStartDate;
        start.cycleDay = 0;
        start.from = wholeSeconds(settings.realValue(SettingsKeys::kLastFromDate).value_or(0.0));
        return start;
    }
    start.saveFromDate = RangeMode::BillingCycle;
    start.cycleDay = settings.contains(SettingsKeys::kCycleMode)
                         ? settings.int32Value(SettingsKeys::kCycleDay, 0)
                         : 1;
    start.from = cycleStart(start.cycleDay, now);
    return start;
}

TimePoint BillingCycle::daemonStart(const SettingsFile& settings, TimePoint now) {
    if (settings.contains(SettingsKeys::kCycleMode)) {
        return cycleStart(settings.int32Value(SettingsKeys::kCycleDay, 0), now);
    }
    return wholeSeconds(settings.realValue(SettingsKeys::kLastFromDate).value_or(0.0));
}

}  // namespace tollmeter
