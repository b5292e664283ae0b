#pragma once

#include <cstdint>
#include <optional>

#include "platform/Clock.h"

namespace tollmeter {

// The monthly billing calendar: the occurrences of a billing day, each at
// 00:00:00 local time in the device's time zone, on ICU's Gregorian calendar
// made lenient, so that 31 April is 1 May, 31 February is 2 or 3 March and
// day 0 is the last day of the month before (a negative day counts further
// back, a day past the month's end carries into the next ones). Days beyond
// ±1000 are cut to ±1000: past that the carry-over means nothing for a
// billing day, and a damaged settings file must not push ICU's field
// arithmetic past its range. Every operation gives nullopt when ICU cannot
// make the calendar.
class BillingCalendar {
public:
    static constexpr std::int32_t kDayLimit = 1000;

    // [start, nextStart): two occurrences a month apart.
    struct Bounds {
        TimePoint start = 0;
        TimePoint nextStart = 0;
    };

    // The start point of the main screen's billing cycle mode and of the
    // badge: the occurrence in the month that holds `now` when it lies
    // before now, otherwise the latest one before now of the months before
    // it (at most 36 back). At the very second of an occurrence, the one
    // before it. Where the carry-over of the month after puts an occurrence
    // before now as well (day 0 on the last day of a month, a negative day),
    // that one is not taken: the start stays in now's month or before it.
    [[nodiscard]] static std::optional<TimePoint> startBefore(std::int32_t day, TimePoint now);

    // The billing cycle that holds `now`: the latest occurrence before now,
    // of any month (also one after now's month, as day 0 on the last day of
    // a month gives), and the occurrence a month after it. At the very
    // second of an occurrence, the cycle before it (now is its last
    // instant), as startBefore has it.
    [[nodiscard]] static std::optional<Bounds> cycleHolding(std::int32_t day, TimePoint now);
};

}  // namespace tollmeter
