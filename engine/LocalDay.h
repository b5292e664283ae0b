#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <unicode/uversion.h>

#include "platform/Clock.h"

U_NAMESPACE_BEGIN
class GregorianCalendar;
U_NAMESPACE_END

namespace tollmeter {

// The local calendar days of ICU's default time zone in the Gregorian
// calendar. A day starts at its first instant: its midnight, or, where a
// change of daylight saving time skips midnight (America/Santiago,
// Asia/Beirut), the moment the clocks jump to; where midnight occurs twice
// (America/Havana in autumn), the first of the two. A day ends where the
// next day starts, so that every instant lies in exactly one day, whatever
// the day's length. Not thread-safe: one object per thread.
class LocalDay {
public:
    LocalDay();
    ~LocalDay();
    LocalDay(const LocalDay&) = delete;
    LocalDay& operator=(const LocalDay&) = delete;

    // The first instant of day `day` of month `month` (1 to 12) of `year`;
    // lenient as the billing cycle: day 32 is the next month's first, day 0
    // the last of the month before. nullopt when ICU cannot make the
    // calendar.
    [[nodiscard]] std::optional<TimePoint> start(std::int32_t year, std::int32_t month,
                                                 std::int32_t day);
    // The first instant of the day that holds `t`.
    [[nodiscard]] std::optional<TimePoint> startOf(TimePoint t);
    // The first instant of the day after the one that holds `t`: where the
    // day of `t` ends (exclusive).
    [[nodiscard]] std::optional<TimePoint> nextStart(TimePoint t);

    // The local date of `t` (month 1 to 12).
    struct Date {
        std::int32_t year = 0;
        std::int32_t month = 0;
        std::int32_t day = 0;
    };
    [[nodiscard]] std::optional<Date> dateOf(TimePoint t);

private:
    std::unique_ptr<icu::GregorianCalendar> m_calendar;
};

}  // namespace tollmeter
