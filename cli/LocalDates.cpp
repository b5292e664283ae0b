/*
 * Reads strict command-line dates into inclusive spans of Unix seconds and writes such seconds
 * back as text. The parsers check punctuation and digits, then isDay asks the calendar whether the
 * month has that day. After that a date goes to m_days, a moment with an offset to plain
 * arithmetic and a local moment to localTimes. isDay and localTimes rewrite the same m_calendar,
 * so each clears it before setting fields. A failed ICU call ends in an empty result, not an
 * exception.
 */
#include "cli/LocalDates.h"

#include <unicode/bytestream.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cmath>

namespace tollmeter::cli {

namespace {

constexpr double kMillisPerSecond = 1000.0;
constexpr int kLongestOffsetHours = 18;

// The digits of text[at, at + count) as a number, or -1.
int digits(std::string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) {
        return -1;
    }
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
    // The year is counted from March, which puts the leap day last: 1970-01-01 becomes day 306 of
    // year 1969, and the sum below is 719468 - 719468 = 0.
    year -= month <= 2 ? 1 : 0;
    // Division rounds toward zero, so a negative year is lowered first: January of year 0 counts
    // as year -1 and lands in era -1.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The offset from UTC in seconds of "Z", "+HH:MM", "+HHMM" or "+HH" (or
// with "-"); nullopt for any other text.
std::optional<int> offsetSeconds(std::string_view text) {
    if (text == "Z") {
        return 0;
    }
    if (text.empty() || (text[0] != '+' && text[0] != '-')) {
        return std::nullopt;
    }
    // Stays -1 for a length or layout that no branch takes, which the range check then rejects
    // along with bad digits.
    int hours = -1;
    int minutes = 0;
    if (text.size() == 3) {
        hours = digits(text, 1, 2);
    } else if (text.size() == 5) {
        hours = digits(text, 1, 2);
        minutes = digits(text, 3, 2);
    } else if (text.size() == 6 && text[3] == ':') {
        hours = digits(text, 1, 2);
        minutes = digits(text, 4, 2);
    }
    if (hours < 0 || hours > kLongestOffsetHours || minutes < 0 || minutes > 59) {
        return std::nullopt;
    }
    const int seconds = hours * 3600 + minutes * 60;
    return text[0] == '-' ? -seconds : seconds;
}

// The fixed locale keeps the digits and the calendar independent of the device's language; nullptr
// when ICU cannot build the format.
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
    // A format that could not be made gives an empty string.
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
    auto calendar = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::createDefault(),
                                                             icu::Locale("en_US_POSIX"), status);
    // Without a calendar isDay refuses every date, so both parsers find nothing.
    if (U_SUCCESS(status)) {
        m_calendar = std::move(calendar);
    }
    // "xxx" writes the offset with a colon, and UTC as "+00:00" rather than "Z"; parseMoment reads
    // either.
    m_time = format("yyyy-MM-dd'T'HH:mm:ssxxx");
    m_date = format("yyyy-MM-dd");
    m_month = format("yyyy-MM");
}

// Defined here because the header only declares the ICU classes, and unique_ptr needs them
// complete to delete them.
LocalDates::~LocalDates() = default;

bool LocalDates::isDay(int year, int month, int day) {
    if (!m_calendar || month < 1 || month > 12 || day < 1) {
        return false;
    }
    m_calendar->clear();
    // Set to the first of the month, so that a day such as 30 February cannot roll into March
    // before the month's length is asked.
    m_calendar->set(year, month - 1, 1);
    UErrorCode status = U_ZERO_ERROR;
    return day <= m_calendar->getActualMaximum(UCAL_DATE, status) && U_SUCCESS(status);
}

std::vector<TimePoint> LocalDates::localTimes(int year, int month, int day, int hour, int minute,
                                              int second) {
    std::vector<TimePoint> times;
    if (!isDay(year, month, day) || hour > 23 || minute > 59 || second > 59) {
        return times;
    }
    // A strict calendar would refuse a time in the hour that daylight saving time skips.
    m_calendar->setLenient(true);
    // The two passes differ only where the clocks go back: 02:30 then gives two instants, the
    // earlier first. At other times both give the same second, which is kept once.
    for (const UCalendarWallTimeOption option : {UCAL_WALLTIME_FIRST, UCAL_WALLTIME_LAST}) {
        m_calendar->setRepeatedWallTimeOption(option);
        m_calendar->clear();
        m_calendar->set(year, month - 1, day, hour, minute, second);
        UErrorCode status = U_ZERO_ERROR;
        const UDate millis = m_calendar->getTime(status);
        if (U_FAILURE(status)) {
            return {};
        }
        const auto t = static_cast<TimePoint>(std::floor(millis / kMillisPerSecond));
        if (times.empty() || times.back() != t) {
            times.push_back(t);
        }
    }
    return times;
}

std::optional<LocalDates::Day> LocalDates::parseDate(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return std::nullopt;
    }
    const int year = digits(text, 0, 4);
    const int month = digits(text, 5, 2);
    const int day = digits(text, 8, 2);
    if (year < 0 || month < 0 || day < 0 || !isDay(year, month, day)) {
        return std::nullopt;
    }
    const std::optional<TimePoint> first = m_days.start(year, month, day);
    // On a month's last day this asks for day 32 or the like, counting on LocalDay to carry it
    // over. Ending one second before the next start, not after 86400 seconds, fits days of 23 or
    // 25 hours.
    const std::optional<TimePoint> next = m_days.start(year, month, day + 1);
    if (!first || !next) {
        return std::nullopt;
    }
    return Day{*first, *next - 1};
}

std::vector<LocalDates::Day> LocalDates::parseMoment(std::string_view text) {
    // The length check comes first, as it covers the fixed positions read here and below, text[4]
    // and text[7] included.
    if (text.size() < 16 || (text[10] != ' ' && text[10] != 'T') || text[13] != ':') {
        return {};
    }
    // What follows the minutes or seconds must be a whole offset or nothing: in "20:00:15+01:00"
    // the zone is "+01:00", while "20:00:1" leaves ":1" and is rejected.
    const bool withSeconds = text.size() >= 19 && text[16] == ':';
    const std::string_view zone = text.substr(withSeconds ? 19 : 16);
    const std::optional<int> offset = zone.empty() ? std::optional<int>() : offsetSeconds(zone);
    if (!zone.empty() && !offset) {
        return {};
    }
    const int year = digits(text, 0, 4);
    const int month = digits(text, 5, 2);
    const int date = digits(text, 8, 2);
    const int hour = digits(text, 11, 2);
    const int minute = digits(text, 14, 2);
    const int second = withSeconds ? digits(text, 17, 2) : 0;
    if (text[4] != '-' || text[7] != '-' || year < 0 || month < 0 || date < 0 || hour < 0 ||
        minute < 0 || second < 0 || !isDay(year, month, date) || hour > 23 || minute > 59 ||
        second > 59) {
        return {};
    }
    std::vector<TimePoint> starts;
    if (offset) {
        // Local time minus its offset is UTC: 20:00+01:00 becomes 72000 - 3600 = 68400 seconds
        // into the day, 19:00.
        starts.push_back(daysFromCivil(year, month, date) * 86'400 + hour * 3600 + minute * 60 +
                         second - *offset);
    } else {
        starts = localTimes(year, month, date, hour, minute, second);
    }
    std::vector<Day> moments;
    for (const TimePoint start : starts) {
        moments.push_back(Day{start, withSeconds ? start : start + 59});
    }
    return moments;
}

std::string LocalDates::isoTime(TimePoint t) {
    return formatted(m_time.get(), t);
}

std::string LocalDates::isoDate(TimePoint t) {
    return formatted(m_date.get(), t);
}

std::string LocalDates::isoMonth(TimePoint t) {
    return formatted(m_month.get(), t);
}

}  // namespace tollmeter::cli
