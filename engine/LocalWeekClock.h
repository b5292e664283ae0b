#pragma once

#include <cstdint>
#include <memory>

#include "engine/Period.h"
#include "platform/Clock.h"

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class TimeZone;
class BasicTimeZone;
U_NAMESPACE_END

namespace tollmeter {

// Where a point in time falls in the local week: day 0 Monday to 6 Sunday,
// hour and minute; seconds play no part.
struct WeekPosition {
    std::int32_t day = 0;
    std::int32_t hour = 0;
    std::int32_t min = 0;
};

// Turns points in time into local week positions in the process's time zone
// (ICU's default zone, taken when the clock is made). The zone's UTC offset
// is cached over the span between two of its transitions, so a run of calls
// costs a few integer operations each instead of a calendar computation.
class LocalWeekClock {
public:
    LocalWeekClock();
    ~LocalWeekClock();
    LocalWeekClock(const LocalWeekClock&) = delete;
    LocalWeekClock& operator=(const LocalWeekClock&) = delete;

    WeekPosition positionOf(TimePoint t);

    // Minutes in a week, and the week position of minute `minute` of it
    // (0 is Monday 00:00).
    static constexpr std::int32_t kMinutesPerWeek = 7 * 24 * 60;
    static WeekPosition positionOfMinute(std::int32_t minute);
    // The minute of the local week that holds `t`, 0 to kMinutesPerWeek − 1:
    // positionOf in one number.
    std::int32_t minuteOf(TimePoint t);

    // The window test on a week position.
    static bool isWithin(const WeekPosition& position, const Period& period);

private:
    void refreshOffset(TimePoint t);

    std::unique_ptr<icu::TimeZone> m_zone;
    icu::BasicTimeZone* m_basic = nullptr;
    TimePoint m_spanStart = 1;  // empty span: [1, 0)
    TimePoint m_spanEnd = 0;
    std::int64_t m_offset = 0;
};

}  // namespace tollmeter
