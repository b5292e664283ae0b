#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/uversion.h>

#include "platform/Clock.h"

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

namespace tollmeter {

// Points in time as the device tool reads and prints them, and the importers
// read them in files: in the process's time zone (ICU's default zone) and the
// Gregorian calendar.
class TimeText {
public:
    // The earliest and latest points a command accepts (1900-01-01 00:00 to
    // 9999-12-31 23:59:59 UTC).
    static constexpr TimePoint kEarliest = -2208988800;
    static constexpr TimePoint kLatest = 253402300799;

    // "now" (gives `now`), "@SECONDS" (seconds since 1970, may be negative),
    // a local "YYYY-MM-DD HH:MM[:SS]" or "YYYY-MM-DDTHH:MM[:SS]". nullopt for
    // anything else, for a date that does not exist ("2023-02-30 10:00") and
    // for a local time that the zone skips. A local time that happens twice
    // is the earlier moment.
    static std::optional<TimePoint> parse(std::string_view text, TimePoint now);

    // The fields of a local "YYYY-MM-DD HH:MM[:SS]" (a 'T' may stand for the
    // blank), each in its range (the day 1 to 31, not checked against its
    // month); nullopt for any other text.
    struct LocalFields {
        int year = 0;
        int month = 0;
        int day = 0;
        int hour = 0;
        int minute = 0;
        int second = 0;
    };
    static std::optional<LocalFields> localFields(std::string_view text);

    // "YYYY-MM-DD HH:MM:SS" in local time.
    static std::string format(TimePoint time);

    // A duration as "M:SS", or "H:MM:SS" from one hour on.
    static std::string formatDuration(std::int64_t seconds);

    // `time` moved by `months` calendar months in local time (the day of the
    // month is clamped, the time of day kept).
    static TimePoint addMonths(TimePoint time, int months);

    struct LocalDay {
        TimePoint start = 0;  // local midnight
        TimePoint end = 0;    // the next local midnight
        bool weekend = false;
    };
    // The local days that overlap [from, to], in order.
    static std::vector<LocalDay> localDays(TimePoint from, TimePoint to);

    // Formats many points with one calendar, for long listings.
    class Formatter {
    public:
        Formatter();
        ~Formatter();
        Formatter(const Formatter&) = delete;
        Formatter& operator=(const Formatter&) = delete;
        std::string format(TimePoint time);

    private:
        std::unique_ptr<icu::Calendar> m_calendar;
    };
};

}  // namespace tollmeter
