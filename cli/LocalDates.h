#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/uversion.h>

#include "engine/LocalDay.h"
#include "platform/Clock.h"

U_NAMESPACE_BEGIN
class Calendar;
class DateFormat;
U_NAMESPACE_END

namespace tollmeter::cli {

// Dates of the command line in the device's time zone (ICU's default zone)
// and the Gregorian calendar: local dates read strictly, times written as
// ISO 8601 with the zone's offset and read back in that form too. A local
// day runs from its first instant to where the next day starts (LocalDay).
// Not thread-safe: one object per thread.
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

    // "YYYY-MM-DD" naming a real day (2026-02-30 is none): from its first
    // instant to the second before the next day starts. nullopt otherwise.
    std::optional<Day> parseDate(std::string_view text);
    // "YYYY-MM-DD HH:MM" (the whole minute) or "YYYY-MM-DD HH:MM:SS" (that
    // second), a "T" allowed for the blank: in local time, or, followed by
    // an offset ("Z", "+01:00", "+0100", "-05"), at that offset from UTC.
    // A local time that occurs twice (the hour the clocks go back) gives
    // both, the earlier first; at the hour that daylight saving time skips,
    // the calendar's reading (an hour on). Empty when the text is none of
    // these.
    std::vector<Day> parseMoment(std::string_view text);

    // "2026-03-07T20:00:15+01:00".
    std::string isoTime(TimePoint t);
    // "2026-03-07".
    std::string isoDate(TimePoint t);
    // "2026-03".
    std::string isoMonth(TimePoint t);

private:
    // Every reading of a local time: one, or two where it occurs twice.
    std::vector<TimePoint> localTimes(int year, int month, int day, int hour, int minute,
                                      int second);
    bool isDay(int year, int month, int day);

    LocalDay m_days;
    std::unique_ptr<icu::Calendar> m_calendar;
    std::unique_ptr<icu::DateFormat> m_time;
    std::unique_ptr<icu::DateFormat> m_date;
    std::unique_ptr<icu::DateFormat> m_month;
};

}  // namespace tollmeter::cli
