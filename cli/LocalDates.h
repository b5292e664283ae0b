#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <unicode/uversion.h>

#include "Clock.h"

U_NAMESPACE_BEGIN
class Calendar;
class DateFormat;
U_NAMESPACE_END

namespace tollmeter::cli {

// Dates of the command line in the device's time zone (ICU's default zone)
// and the Gregorian calendar: local dates read strictly, times written as
// ISO 8601 with the zone's offset. Not thread-safe: one object per thread.
class LocalDates {
public:
    LocalDates();
    ~LocalDates();
    LocalDates(const LocalDates&) = delete;
    LocalDates& operator=(const LocalDates&) = delete;

    // A local day, inclusive: its first and its last second.
    struct Day {
        TimePoint first = 0;
        TimePoint last = 0;
    };

    // "YYYY-MM-DD" naming a real day (2026-02-30 is none); nullopt otherwise.
    std::optional<Day> parseDate(std::string_view text);
    // "YYYY-MM-DD HH:MM" (the whole minute) or "YYYY-MM-DD HH:MM:SS" (that
    // second), a "T" allowed for the blank, in local time. At the hour that
    // daylight saving time skips, the calendar's reading (an hour on).
    std::optional<Day> parseMoment(std::string_view text);

    // "2026-03-07T20:00:15+01:00".
    std::string isoTime(TimePoint t);
    // "2026-03-07".
    std::string isoDate(TimePoint t);

private:
    std::optional<TimePoint> localTime(int year, int month, int day, int hour, int minute,
                                       int second);

    std::unique_ptr<icu::Calendar> m_calendar;
    std::unique_ptr<icu::DateFormat> m_time;
    std::unique_ptr<icu::DateFormat> m_date;
};

}  // namespace tollmeter::cli
