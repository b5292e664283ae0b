#include "settings/BillingCycle.h"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "platform/DeviceLocale.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsKeys.h"

namespace tollmeter {

namespace {

// Beyond this the lenient calendar's carry-over means nothing for a billing
// day; a damaged settings file must not push ICU's field arithmetic past its
// range.
constexpr std::int32_t kDayLimit = 1000;
// Months enough for the carry-over of kDayLimit days.
constexpr std::int32_t kMonthsBack = 36;

}  // namespace

TimePoint BillingCycle::wholeSeconds(double seconds) {
    if (std::isnan(seconds)) {
        return 0;
    }
    constexpr double kLimit = 9.0e15;
    return static_cast<TimePoint>(std::clamp(seconds, -kLimit, kLimit));
}

TimePoint BillingCycle::cycleStart(std::int32_t day, TimePoint now) {
    day = std::clamp(day, -kDayLimit, kDayLimit);
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(icu::TimeZone::createDefault(), DeviceLocale::dates(), status);
    if (U_FAILURE(status)) {
        return now;
    }
    calendar.setLenient(true);
    const UDate nowMs = static_cast<UDate>(now) * 1000.0;
    calendar.setTime(nowMs, status);
    const int32_t year = calendar.get(UCAL_EXTENDED_YEAR, status);
    const int32_t month = calendar.get(UCAL_MONTH, status);  // 0 January
    if (U_FAILURE(status)) {
        return now;
    }
    auto midnightOf = [&](int32_t monthIndex) {
        calendar.clear();
        calendar.set(UCAL_EXTENDED_YEAR, year);
        calendar.set(UCAL_MONTH, monthIndex);
        calendar.set(UCAL_DATE, day);
        calendar.set(UCAL_HOUR_OF_DAY, 0);
        calendar.set(UCAL_MINUTE, 0);
        calendar.set(UCAL_SECOND, 0);
        calendar.set(UCAL_MILLISECOND, 0);
        return calendar.getTime(status);
    };
    UDate candidate = midnightOf(month);
    // A candidate at or after now gives way to the month before (January:
    // December of the year before). A day past the end of a short month can
    // carry that one over into the current month after now as well (day 31
    // on 2 March: "31 February" is 3 March): a cycle never starts in the
    // future, so step back until it starts before now.
    for (int32_t back = 1; candidate >= nowMs && back <= kMonthsBack && U_SUCCESS(status); ++back) {
        candidate = midnightOf(month - back);
    }
    if (U_FAILURE(status)) {
        return now;
    }
    return static_cast<TimePoint>(std::floor(candidate / 1000.0));
}

BillingCycle::AppStart BillingCycle::appStart(const SettingsFile& settings, TimePoint now) {
    AppStart start;
    if (settings.contains(SettingsKeys::kLastFromDate)) {
        start.saveFromDate = kFixedStartDate;
        start.cycleDay = 0;
        start.from = wholeSeconds(settings.realValue(SettingsKeys::kLastFromDate).value_or(0.0));
        return start;
    }
    start.saveFromDate = kCycleMode;
    start.cycleDay = settings.contains(SettingsKeys::kCycleMode)
                         ? settings.int32Value(SettingsKeys::kCycleDay, 0)
                         : 1;
    start.from = cycleStart(start.cycleDay, now);
    return start;
}

TimePoint BillingCycle::daemonStart(const SettingsFile& settings, TimePoint now) {
    if (settings.contains(SettingsKeys::kCycleMode)) {
        return cycleStart(settings.int32Value(SettingsKeys::kCycleDay, 0), now);
    }
    return wholeSeconds(settings.realValue(SettingsKeys::kLastFromDate).value_or(0.0));
}

}  // namespace tollmeter
