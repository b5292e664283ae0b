/*
 * Decides whether an exclusion rule drops a call, with the costly work done ahead of the calls.
 * The constructor turns the periods into a bitmap of the week's minutes, and the plan methods
 * reduce the entries to the indexes that matter for one caller. planExcludes and periodExcludes
 * then test a call's start against these.
 */
#include "engine/ExclusionMatcher.h"

namespace tollmeter {

// The spans only view the filter's periods and persons, so their storage must outlive the matcher.
ExclusionMatcher::ExclusionMatcher(const CountFilter& filter)
    : m_periods(filter.excludedPeriods), m_entries(filter.excludedPersons) {
    if (m_periods.empty()) {
        return;
    }
    // Rounded up to whole 64-bit words. Minute 100 is bit 36 of word 1.
    m_excludedMinutes.assign((LocalWeekClock::kMinutesPerWeek + 63) / 64, 0);
    for (std::int32_t minute = 0; minute < LocalWeekClock::kMinutesPerWeek; ++minute) {
        const WeekPosition at = LocalWeekClock::positionOfMinute(minute);
        for (const Period& period : m_periods) {
            if (LocalWeekClock::isWithin(at, period)) {
                m_excludedMinutes[static_cast<std::size_t>(minute) / 64] |= std::uint64_t{1}
                                                                            << (minute % 64);
                break;
            }
        }
    }
}

ExclusionMatcher::EntryPlan ExclusionMatcher::planForUnknown(std::string_view number) const {
    EntryPlan plan;
    for (std::uint32_t i = 0; i < m_entries.size(); ++i) {
        if (!m_entries[i].containsNumber(number)) {
            continue;
        }
        plan.push_back(i);
        if (!m_entries[i].period()) {
            break;  // excludes every call of the number
        }
    }
    return plan;
}

ExclusionMatcher::EntryPlan ExclusionMatcher::planForContact(const Person& caller) const {
    for (std::uint32_t i = 0; i < m_entries.size(); ++i) {
        if (caller.isEqual(m_entries[i])) {
            return {i};
        }
    }
    return {};
}

WeekPosition ExclusionMatcher::position(TimePoint start) {
    // The flag is needed because m_lastStart begins at 0, itself a possible start. Several windows
    // tested for one call share a single conversion.
    if (!m_havePosition || start != m_lastStart) {
        m_position = m_clock.positionOf(start);
        m_lastStart = start;
        m_havePosition = true;
    }
    return m_position;
}

bool ExclusionMatcher::planExcludes(const EntryPlan& plan, TimePoint start) {
    for (std::uint32_t index : plan) {
        const std::optional<Period>& window = m_entries[index].period();
        if (!window || LocalWeekClock::isWithin(position(start), *window)) {
            return true;
        }
    }
    return false;
}

bool ExclusionMatcher::periodExcludes(TimePoint start) {
    // Without periods the constructor leaves the bitmap unallocated, so there is no word to index.
    if (m_excludedMinutes.empty()) {
        return false;
    }
    const auto minute = static_cast<std::size_t>(m_clock.minuteOf(start));
    return (m_excludedMinutes[minute / 64] >> (minute % 64) & 1) != 0;
}

}  // namespace tollmeter
