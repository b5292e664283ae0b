#pragma once

#include <cstdint>

#include "engine/RangeMode.h"
#include "platform/Clock.h"

namespace tollmeter {

class SettingsFile;

// The start point of the minutes: a fixed start date, or the most recent
// occurrence of a monthly billing day.
class BillingCycle {
public:
    // The start of the billing cycle that holds `now`: 00:00:00 local time on
    // billing day `day` of this month, or of the month before when that lies
    // at or after `now` (BillingCalendar::startBefore, which steps back
    // further where a short month carries the day past now). The Gregorian
    // calendar is lenient: 31 April is 1 May, day 0 the last day of the
    // month before. `now` itself when ICU cannot make the calendar.
    static TimePoint cycleStart(std::int32_t day, TimePoint now);

    struct AppStart {
        RangeMode saveFromDate = RangeMode::BillingCycle;
        std::int32_t cycleDay = 1;
        TimePoint from = 0;
    };

    // The application's start point at launch and at each foreground
    // refresh: `lastfromdate` when present; otherwise billing cycle mode with
    // `cycleday` (only when `cyclemode` is present) or billing day 1.
    static AppStart appStart(const SettingsFile& settings, TimePoint now);

    // The daemon's start point: the cycle start for `cycleday` (0 when
    // missing) when `cyclemode` is present, otherwise `lastfromdate` cut to
    // whole seconds, or 1970 when it is missing.
    static TimePoint daemonStart(const SettingsFile& settings, TimePoint now);

    // A fixed start date as stored (a real number of seconds) cut to whole
    // seconds.
    static TimePoint wholeSeconds(double seconds);
};

}  // namespace tollmeter
