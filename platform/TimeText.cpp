#include "platform/TimeText.h"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <cmath>
#include <cstdio>

#include "platform/DeviceLocale.h"
#include "platform/IntegerText.h"

namespace tollmeter {

namespace {

std::unique_ptr<icu::Calendar> makeCalendar() {
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::createDefault(),
                                                             DeviceLocale::dates(), status);
    if (U_FAILURE(status)) {
        return nullptr;
    }
    return calendar;
}

std::optional<TimePoint> secondsOf(const icu::Calendar& calendar) {
    UErrorCode status = U_ZERO_ERROR;
    const UDate ms = calendar.getTime(status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return static_cast<TimePoint>(std::floor(ms / 1000.0));
}

UDate millisecondsOf(TimePoint time) {
    return static_cast<UDate>(time) * 1000.0;
}

// Digits at [pos, pos + count) of `text` as a number, or -1.
int digitsAt(std::string_view text, size_t pos, size_t count) {
    if (pos + count > text.size()) {
        return -1;
    }
    int value = 0;
    for (size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

std::optional<TimePoint> parseLocal(std::string_view text) {
    const std::optional<TimeText::LocalFields> fields = TimeText::localFields(text);
    if (!fields || fields->year < 1900) {
        return std::nullopt;
    }
    const auto [year, month, day, hour, minute, second] = *fields;
    std::unique_ptr<icu::Calendar> calendar = makeCalendar();
    if (!calendar) {
        return std::nullopt;
    }
    // Strict: 30 February or a wall time that the zone skips is an error,
    // not the next valid moment. A wall time that happens twice (the clocks
    // go back) is the first of the two.
    calendar->setLenient(false);
    calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    calendar->clear();
    calendar->set(year, month - 1, day, hour, minute, second);
    return secondsOf(*calendar);
}

}  // namespace

std::optional<TimeText::LocalFields> TimeText::localFields(std::string_view text) {
    // YYYY-MM-DD HH:MM[:SS], with 'T' in place of the blank.
    if (text.size() != 16 && text.size() != 19) {
        return std::nullopt;
    }
    if (text[4] != '-' || text[7] != '-' || (text[10] != ' ' && text[10] != 'T') ||
        text[13] != ':' || (text.size() == 19 && text[16] != ':')) {
        return std::nullopt;
    }
    LocalFields fields;
    fields.year = digitsAt(text, 0, 4);
    fields.month = digitsAt(text, 5, 2);
    fields.day = digitsAt(text, 8, 2);
    fields.hour = digitsAt(text, 11, 2);
    fields.minute = digitsAt(text, 14, 2);
    fields.second = text.size() == 19 ? digitsAt(text, 17, 2) : 0;
    if (fields.year < 0 || fields.month < 1 || fields.month > 12 || fields.day < 1 ||
        fields.day > 31 || fields.hour < 0 || fields.hour > 23 || fields.minute < 0 ||
        fields.minute > 59 || fields.second < 0 || fields.second > 59) {
        return std::nullopt;
    }
    return fields;
}

std::optional<TimePoint> TimeText::parse(std::string_view text, TimePoint now) {
    if (text == "now") {
        return now;
    }
    if (text.starts_with('@')) {
        text.remove_prefix(1);
        return IntegerText::parse(text, kEarliest, kLatest);
    }
    return parseLocal(text);
}

std::string TimeText::format(TimePoint time) {
    Formatter formatter;
    return formatter.format(time);
}

std::string TimeText::formatDuration(std::int64_t seconds) {
    const bool negative = seconds < 0;
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(seconds) : static_cast<std::uint64_t>(seconds);
    const std::uint64_t hours = magnitude / 3600;
    const std::uint64_t minutes = magnitude / 60 % 60;
    const std::uint64_t rest = magnitude % 60;
    char text[48];
    if (hours > 0) {
        std::snprintf(text, sizeof text, "%s%llu:%02llu:%02llu", negative ? "-" : "",
                      static_cast<unsigned long long>(hours),
                      static_cast<unsigned long long>(minutes),
                      static_cast<unsigned long long>(rest));
    } else {
        std::snprintf(text, sizeof text, "%s%llu:%02llu", negative ? "-" : "",
                      static_cast<unsigned long long>(minutes),
                      static_cast<unsigned long long>(rest));
    }
    return text;
}

TimePoint TimeText::addMonths(TimePoint time, int months) {
    std::unique_ptr<icu::Calendar> calendar = makeCalendar();
    if (!calendar) {
        return time;
    }
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(millisecondsOf(time), status);
    calendar->add(UCAL_MONTH, months, status);
    if (U_FAILURE(status)) {
        return time;
    }
    return secondsOf(*calendar).value_or(time);
}

std::vector<TimeText::LocalDay> TimeText::localDays(TimePoint from, TimePoint to) {
    std::vector<LocalDay> days;
    std::unique_ptr<icu::Calendar> calendar = makeCalendar();
    if (!calendar || to < from) {
        return days;
    }
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(millisecondsOf(from), status);
    const int year = calendar->get(UCAL_EXTENDED_YEAR, status);
    const int month = calendar->get(UCAL_MONTH, status);
    const int date = calendar->get(UCAL_DATE, status);
    if (U_FAILURE(status)) {
        return days;
    }
    calendar->clear();
    calendar->set(UCAL_EXTENDED_YEAR, year);
    calendar->set(UCAL_MONTH, month);
    calendar->set(UCAL_DATE, date);
    std::optional<TimePoint> start = secondsOf(*calendar);
    while (start && *start <= to) {
        LocalDay day;
        day.start = *start;
        const int weekday = calendar->get(UCAL_DAY_OF_WEEK, status);
        day.weekend = weekday == UCAL_SATURDAY || weekday == UCAL_SUNDAY;
        calendar->add(UCAL_DATE, 1, status);
        std::optional<TimePoint> next = secondsOf(*calendar);
        if (U_FAILURE(status) || !next || *next <= day.start) {
            break;
        }
        day.end = *next;
        days.push_back(day);
        start = next;
    }
    return days;
}

TimeText::Formatter::Formatter() : m_calendar(makeCalendar()) {}

TimeText::Formatter::~Formatter() = default;

std::string TimeText::Formatter::format(TimePoint time) {
    if (!m_calendar) {
        return "@" + std::to_string(time);
    }
    UErrorCode status = U_ZERO_ERROR;
    m_calendar->setTime(millisecondsOf(time), status);
    const int year = m_calendar->get(UCAL_EXTENDED_YEAR, status);
    const int month = m_calendar->get(UCAL_MONTH, status) + 1;
    const int day = m_calendar->get(UCAL_DATE, status);
    const int hour = m_calendar->get(UCAL_HOUR_OF_DAY, status);
    const int minute = m_calendar->get(UCAL_MINUTE, status);
    const int second = m_calendar->get(UCAL_SECOND, status);
    if (U_FAILURE(status)) {
        return "@" + std::to_string(time);
    }
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour,
                  minute, second);
    return text;
}

}  // namespace tollmeter
