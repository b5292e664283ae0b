#include "engine/BillingCalendar.h"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <cmath>

#include "platform/DeviceLocale.h"

namespace tollmeter {

namespace {

constexpr double kMillisPerSecond = 1000.0;
// Months enough for the carry-over of kDayLimit days, back from now's month.
constexpr std::int32_t kMonthsBack = 36;
// The same bound for the walk of cycleHolding, in both directions.
constexpr std::int32_t kMonthsAround = 40;

TimePoint seconds(UDate millis) {
    return static_cast<TimePoint>(std::floor(millis / kMillisPerSecond));
}

// The occurrences of one billing day around one moment: midnight of the day
// in a month counted from January of the moment's year (the lenient
// calendar carries it into other years and months).
class Occurrences {
public:
    Occurrences(std::int32_t day, TimePoint now)
        : m_day(std::clamp(day, -BillingCalendar::kDayLimit, BillingCalendar::kDayLimit)),
          m_calendar(icu::TimeZone::createDefault(), DeviceLocale::dates(), m_status),
          m_nowMs(static_cast<UDate>(now) * kMillisPerSecond) {
        if (U_FAILURE(m_status)) {
            return;
        }
        m_calendar.setLenient(true);
        m_calendar.setTime(m_nowMs, m_status);
        m_year = m_calendar.get(UCAL_EXTENDED_YEAR, m_status);
        m_month = m_calendar.get(UCAL_MONTH, m_status);  // 0 January
    }

    bool failed() const { return U_FAILURE(m_status); }
    UDate nowMs() const { return m_nowMs; }
    // The month index that holds now.
    std::int32_t month() const { return m_month; }

    UDate at(std::int32_t monthIndex) {
        m_calendar.clear();
        m_calendar.set(UCAL_EXTENDED_YEAR, m_year);
        m_calendar.set(UCAL_MONTH, monthIndex);
        m_calendar.set(UCAL_DATE, m_day);
        m_calendar.set(UCAL_HOUR_OF_DAY, 0);
        m_calendar.set(UCAL_MINUTE, 0);
        m_calendar.set(UCAL_SECOND, 0);
        m_calendar.set(UCAL_MILLISECOND, 0);
        return m_calendar.getTime(m_status);
    }

private:
    std::int32_t m_day;
    UErrorCode m_status = U_ZERO_ERROR;
    icu::GregorianCalendar m_calendar;
    UDate m_nowMs;
    std::int32_t m_year = 0;
    std::int32_t m_month = 0;
};

}  // namespace

std::optional<TimePoint> BillingCalendar::startBefore(std::int32_t day, TimePoint now) {
    Occurrences occurrences(day, now);
    if (occurrences.failed()) {
        return std::nullopt;
    }
    const std::int32_t month = occurrences.month();
    UDate candidate = occurrences.at(month);
    // A candidate at or after now gives way to the month before (January:
    // December of the year before). A day past the end of a short month can
    // carry that one over into the current month after now as well (day 31
    // on 2 March: "31 February" is 3 March): a cycle never starts in the
    // future, so step back until it starts before now.
    for (std::int32_t back = 1;
         candidate >= occurrences.nowMs() && back <= kMonthsBack && !occurrences.failed(); ++back) {
        candidate = occurrences.at(month - back);
    }
    if (occurrences.failed()) {
        return std::nullopt;
    }
    return seconds(candidate);
}

std::optional<BillingCalendar::Bounds> BillingCalendar::cycleHolding(std::int32_t day,
                                                                     TimePoint now) {
    Occurrences occurrences(day, now);
    if (occurrences.failed()) {
        return std::nullopt;
    }
    const std::int32_t month = occurrences.month();
    const UDate nowMs = occurrences.nowMs();
    // The occurrences grow with the month: the latest one before now. With
    // days cut to ±1000 it lies within 35 months of now's month.
    std::int32_t m = month;
    if (occurrences.at(m) < nowMs) {
        while (occurrences.at(m + 1) < nowMs && m < month + kMonthsAround) {
            ++m;
        }
    } else {
        while (occurrences.at(m) >= nowMs && m > month - kMonthsAround) {
            --m;
        }
    }
    const UDate startMs = occurrences.at(m);
    const UDate nextMs = occurrences.at(m + 1);
    if (occurrences.failed()) {
        return std::nullopt;
    }
    return Bounds{seconds(startMs), seconds(nextMs)};
}

}  // namespace tollmeter
