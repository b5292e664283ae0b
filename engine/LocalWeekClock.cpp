#include "engine/LocalWeekClock.h"

#include <unicode/basictz.h>
#include <unicode/timezone.h>
#include <unicode/tztrans.h>

#include <cmath>
#include <limits>
#include <tuple>

namespace tollmeter {

namespace {

constexpr std::int64_t kDay = 86400;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// ICU dates are milliseconds in a double; whole seconds beyond ±2^53 ms do
// not occur in call histories, clamp them to keep the conversion defined.
UDate toUDate(TimePoint t) {
    constexpr TimePoint kLimit = 9'000'000'000'000LL;
    if (t > kLimit)
        t = kLimit;
    if (t < -kLimit)
        t = -kLimit;
    return static_cast<UDate>(t) * 1000.0;
}

TimePoint fromUDateFloor(UDate ms) {
    return static_cast<TimePoint>(std::floor(ms / 1000.0));
}

}  // namespace

LocalWeekClock::LocalWeekClock() : m_zone(icu::TimeZone::createDefault()) {
    m_basic = dynamic_cast<icu::BasicTimeZone*>(m_zone.get());
}

LocalWeekClock::~LocalWeekClock() = default;

void LocalWeekClock::refreshOffset(TimePoint t) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t raw = 0;
    int32_t dst = 0;
    const UDate date = toUDate(t);
    m_zone->getOffset(date, false, raw, dst, status);
    m_offset = U_SUCCESS(status) ? (static_cast<std::int64_t>(raw) + dst) / 1000 : 0;
    m_spanStart = t;
    m_spanEnd = t + 1;
    if (m_basic == nullptr) {
        return;  // no transition data: one second at a time
    }
    icu::TimeZoneTransition transition;
    m_spanStart = m_basic->getPreviousTransition(date, true, transition)
                      ? fromUDateFloor(transition.getTime())
                      : std::numeric_limits<TimePoint>::min();
    m_spanEnd = m_basic->getNextTransition(date, false, transition)
                    ? fromUDateFloor(transition.getTime())
                    : std::numeric_limits<TimePoint>::max();
    // Transitions fall on whole seconds; keep the span to what is certain.
    if (m_spanStart > t)
        m_spanStart = t;
    if (m_spanEnd <= t)
        m_spanEnd = t + 1;
}

WeekPosition LocalWeekClock::positionOf(TimePoint t) {
    return positionOfMinute(minuteOf(t));
}

std::int32_t LocalWeekClock::minuteOf(TimePoint t) {
    if (t < m_spanStart || t >= m_spanEnd) {
        refreshOffset(t);
    }
    // 1970-01-01 was a Thursday, day 3 of a week that starts on Monday: the
    // minutes are counted from the Monday before it.
    constexpr std::int64_t kMondayBeforeEpoch = 3 * kDay;
    const std::int64_t minutes = floorDiv(t + m_offset + kMondayBeforeEpoch, 60);
    const std::int64_t week = kMinutesPerWeek;
    return static_cast<std::int32_t>(((minutes % week) + week) % week);
}

WeekPosition LocalWeekClock::positionOfMinute(std::int32_t minute) {
    WeekPosition position;
    position.day = minute / (24 * 60);
    position.hour = minute / 60 % 24;
    position.min = minute % 60;
    return position;
}

bool LocalWeekClock::isWithin(const WeekPosition& position, const Period& period) {
    const DayTime& s = period.start();
    const DayTime& e = period.end();
    std::int64_t b = position.day;
    std::int64_t endDay = e.day();
    // A window whose end day comes before its start day runs past Sunday
    // night into the next week.
    if (endDay < s.day()) {
        endDay += 7;
        if (b < s.day()) {
            b += 7;
        }
    }
    const auto time = std::make_tuple(b, position.hour, position.min);
    const auto startTime = std::make_tuple(std::int64_t{s.day()}, s.hour(), s.min());
    const auto endTime = std::make_tuple(endDay, e.hour(), e.min());
    // Same weekday, end before start: the window covers the whole week but
    // for the gap between its end and its start on that weekday.
    if (e.day() == s.day() &&
        std::make_tuple(e.hour(), e.min()) < std::make_tuple(s.hour(), s.min())) {
        if (position.day != s.day()) {
            return true;
        }
        const auto clock = std::make_tuple(position.hour, position.min);
        const bool inGap = clock > std::make_tuple(e.hour(), e.min()) &&
                           clock < std::make_tuple(s.hour(), s.min());
        return !inGap;
    }
    return startTime <= time && time <= endTime;
}

}  // namespace tollmeter
