#include "engine/LocalDay.h"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <cmath>

namespace tollmeter {

namespace {

constexpr double kMillisPerSecond = 1000.0;

}  // namespace

LocalDay::LocalDay() {
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::createDefault(),
                                                             icu::Locale("en_US_POSIX"), status);
    if (U_FAILURE(status)) {
        return;
    }
    calendar->setLenient(true);
    // A midnight that occurs twice: the first; one that the clocks skip: the
    // moment they jump to.
    calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    m_calendar = std::move(calendar);
}

LocalDay::~LocalDay() = default;

std::optional<TimePoint> LocalDay::start(std::int32_t year, std::int32_t month, std::int32_t day) {
    if (!m_calendar) {
        return std::nullopt;
    }
    m_calendar->clear();
    m_calendar->set(UCAL_EXTENDED_YEAR, year);
    m_calendar->set(UCAL_MONTH, month - 1);
    m_calendar->set(UCAL_DATE, day);
    m_calendar->set(UCAL_HOUR_OF_DAY, 0);
    m_calendar->set(UCAL_MINUTE, 0);
    m_calendar->set(UCAL_SECOND, 0);
    m_calendar->set(UCAL_MILLISECOND, 0);
    UErrorCode status = U_ZERO_ERROR;
    const UDate millis = m_calendar->getTime(status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return static_cast<TimePoint>(std::floor(millis / kMillisPerSecond));
}

std::optional<LocalDay::Date> LocalDay::dateOf(TimePoint t) {
    if (!m_calendar) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    m_calendar->setTime(static_cast<UDate>(t) * kMillisPerSecond, status);
    const Date date{m_calendar->get(UCAL_EXTENDED_YEAR, status),
                    m_calendar->get(UCAL_MONTH, status) + 1, m_calendar->get(UCAL_DATE, status)};
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return date;
}

std::optional<TimePoint> LocalDay::startOf(TimePoint t) {
    const std::optional<Date> date = dateOf(t);
    return date ? start(date->year, date->month, date->day) : std::nullopt;
}

std::optional<TimePoint> LocalDay::nextStart(TimePoint t) {
    const std::optional<Date> date = dateOf(t);
    return date ? start(date->year, date->month, date->day + 1) : std::nullopt;
}

}  // namespace tollmeter
