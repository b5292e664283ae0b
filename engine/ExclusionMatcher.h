#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/CountFilter.h"
#include "engine/LocalWeekClock.h"
#include "engine/Period.h"
#include "engine/Person.h"

namespace tollmeter {

// The exclusion rules of one count: the entry test and the period test.
// The part of the entry test that depends only on the caller is worked out
// once per number (plan*), leaving a few window tests per call; the periods
// are worked out once for every minute of the week, seconds playing no part
// in a window.
class ExclusionMatcher {
public:
    // The excluded entries that can decide a caller's calls, in list order.
    // A call is excluded when one of them has no window or a window that
    // holds the call's start.
    using EntryPlan = std::vector<std::uint32_t>;

    explicit ExclusionMatcher(const CountFilter& filter);

    bool hasEntries() const { return !m_entries.empty(); }
    bool hasPeriods() const { return !m_periods.empty(); }

    // Caller not in the address book: every entry whose numbers match, up to
    // the first one without a window (the search goes on past entries whose
    // window misses the call).
    EntryPlan planForUnknown(std::string_view number) const;

    // Caller in the address book: the first entry it equals alone decides.
    EntryPlan planForContact(const Person& caller) const;

    bool planExcludes(const EntryPlan& plan, TimePoint start);
    bool periodExcludes(TimePoint start);

private:
    WeekPosition position(TimePoint start);

    std::span<const Period> m_periods;
    std::span<const Person> m_entries;
    // The minutes of the week that the excluded periods hold, one bit each,
    // worked out once: the period test of a call is one look-up.
    std::vector<std::uint64_t> m_excludedMinutes;
    LocalWeekClock m_clock;
    TimePoint m_lastStart = 0;
    bool m_havePosition = false;
    WeekPosition m_position;
};

}  // namespace tollmeter
