/*
 * Converts between the dates typed on the command line and TimePoint seconds, with ICU doing the
 * calendar work. Both parsers cut fixed columns out of the text with digits() and hand the numbers
 * to localTime(), which checks the day against the real length of its month. The calendar is
 * shared, mutable state: localTime() clears and refills it, and parseDate() then moves it on to
 * find where the day ends. The two formatters are made in the constructor and serve output alone.
 */
#include "LocalDates.h"

#include <unicode/bytestream.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cmath>

namespace tollmeter::cli {

namespace {

constexpr double kMillisPerSecond = 1000.0;

// The digits of text[at, at + count) as a number, or -1.
int digits(std::string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) {
        return -1;
    }
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        // Signs and blanks are refused as well, so "+3" gives -1.
        if (text[i] < '0' || text[i] > '9') {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// The POSIX locale keeps digits and layout independent of the user's language. Null when ICU
// fails, which formatted() turns into empty text.
std::unique_ptr<icu::DateFormat> format(const char* pattern) {
    UErrorCode status = U_ZERO_ERROR;
    auto made = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(pattern),
                                                        icu::Locale("en_US_POSIX"), status);
    if (U_FAILURE(status)) {
        return nullptr;
    }
    return made;
}

std::string formatted(icu::DateFormat* format, TimePoint t) {
    std::string out;
    if (format != nullptr) {
        icu::UnicodeString text;
        format->format(static_cast<UDate>(t) * kMillisPerSecond, text);
        icu::StringByteSink<std::string> sink(&out);
        text.toUTF8(sink);
    }
    return out;
}

}  // namespace

LocalDates::LocalDates() {
    UErrorCode status = U_ZERO_ERROR;
    // The calendar adopts the zone object, so nothing here deletes it. On failure m_calendar stays
    // null and localTime() answers nullopt.
    auto calendar = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::createDefault(),
                                                             icu::Locale("en_US_POSIX"), status);
    if (U_SUCCESS(status)) {
        m_calendar = std::move(calendar);
    }
    // Lower-case "xxx" writes UTC as +00:00, where "XXX" would write Z.
    m_time = format("yyyy-MM-dd'T'HH:mm:ssxxx");
    m_date = format("yyyy-MM-dd");
}

// Defined here because unique_ptr needs the complete ICU types, which the header only declares.
LocalDates::~LocalDates() = default;

// Negative fields other than month and day are not tested here: callers must turn away the -1 of
// digits() first.
std::optional<TimePoint> LocalDates::localTime(int year, int month, int day, int hour, int minute,
                                               int second) {
    if (!m_calendar || month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 ||
        second > 59) {
        return std::nullopt;
    }
    // Without this, fields of the previous use, milliseconds among them, would leak into the
    // result.
    m_calendar->clear();
    m_calendar->setLenient(true);
    // The month's length is asked with the day at 1, since a lenient calendar would roll a day too
    // many into the next month. ICU counts months from 0. For 2026-02-30 the maximum is 28, so 30
    // is refused.
    m_calendar->set(year, month - 1, 1);
    UErrorCode status = U_ZERO_ERROR;
    if (day > m_calendar->getActualMaximum(UCAL_DATE, status) || U_FAILURE(status)) {
        return std::nullopt;
    }
    m_calendar->set(year, month - 1, day, hour, minute, second);
    const UDate millis = m_calendar->getTime(status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return static_cast<TimePoint>(std::floor(millis / kMillisPerSecond));
}

std::optional<LocalDates::Day> LocalDates::parseDate(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return std::nullopt;
    }
    const int year = digits(text, 0, 4);
    const int month = digits(text, 5, 2);
    const int day = digits(text, 8, 2);
    if (year < 0 || month < 0 || day < 0) {
        return std::nullopt;
    }
    const std::optional<TimePoint> first = localTime(year, month, day, 0, 0, 0);
    if (!first) {
        return std::nullopt;
    }
    // The next local midnight, whatever the day's length.
    UErrorCode status = U_ZERO_ERROR;
    // Adding to the date field keeps the clock time, so days of 23 or 25 hours come out right;
    // adding 86400 seconds would not.
    m_calendar->setTime(static_cast<UDate>(*first) * kMillisPerSecond, status);
    m_calendar->add(UCAL_DATE, 1, status);
    const UDate next = m_calendar->getTime(status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return Day{*first, static_cast<TimePoint>(std::floor(next / kMillisPerSecond)) - 1};
}

std::optional<LocalDates::Day> LocalDates::parseMoment(std::string_view text) {
    if ((text.size() != 16 && text.size() != 19) || (text[10] != ' ' && text[10] != 'T') ||
        text[13] != ':' || (text.size() == 19 && text[16] != ':')) {
        return std::nullopt;
    }
    // Only the validity of the date part matters here; its range goes unused.
    const std::optional<Day> day = parseDate(text.substr(0, 10));
    const int hour = digits(text, 11, 2);
    const int minute = digits(text, 14, 2);
    const int second = text.size() == 19 ? digits(text, 17, 2) : 0;
    if (!day || hour < 0 || minute < 0 || second < 0) {
        return std::nullopt;
    }
    const int year = digits(text, 0, 4);
    const int month = digits(text, 5, 2);
    const int date = digits(text, 8, 2);
    const std::optional<TimePoint> first = localTime(year, month, date, hour, minute, second);
    if (!first) {
        return std::nullopt;
    }
    // "20:00" covers 20:00:00 to 20:00:59; with seconds given, both ends are the same second.
    return Day{*first, text.size() == 19 ? *first : *first + 59};
}

std::string LocalDates::isoTime(TimePoint t) {
    return formatted(m_time.get(), t);
}

std::string LocalDates::isoDate(TimePoint t) {
    return formatted(m_date.get(), t);
}

}  // namespace tollmeter::cli
