#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/CallType.h"
#include "engine/CountFilter.h"
#include "engine/Period.h"
#include "engine/Person.h"
#include "engine/StoreStatus.h"
#include "platform/Clock.h"
#include "platform/SqliteFailure.h"

namespace tollmeter {

// Where the billing cycle is heading: the billed time from the cycle's start
// to now, the pace, the time projected at the cycle's end and, with a quota,
// what is left of it per remaining day and the day it runs out at this pace.
//
// Days are local calendar days (ICU's Gregorian calendar in the process's
// time zone, lenient as the billing cycle is): a day of 23 or 25 hours at a
// change of daylight saving time is one day, and a day ends where the next
// one starts (LocalDay), also where the clocks skip or repeat midnight. Time
// is counted in billed seconds under the owner's plan, after the
// exclusions, over the calls that countIncomingFrom and countOutgoingFrom
// count (CountedCalls).
//
// Where a fixed start date is in force there is no monthly cycle: the
// forecast is then of the main screen's own range (forecastRange), so that
// what it leaves of the quota is what the main screen leaves.
class CycleForecast {
public:
    // One billing cycle, or the fixed range of forecastRange: [start,
    // nextStart), the starts of its local days.
    struct Cycle {
        TimePoint start = 0;
        TimePoint nextStart = 0;  // the first day of the next cycle
        // Start of each day, dayStarts[0] == start; the others are the first
        // instants of their local days.
        std::vector<TimePoint> dayStarts;
        std::int32_t days() const { return static_cast<std::int32_t>(dayStarts.size()); }
        // Start of the cycle's last day: the day before the next cycle start.
        TimePoint lastDay() const { return dayStarts.empty() ? start : dayStarts.back(); }
        // The 0-based day of the cycle that holds `t` (clamped to the cycle).
        std::int32_t dayIndex(TimePoint t) const;
    };

    // The billing cycle of billing day `day` that holds `now`
    // (BillingCalendar::cycleHolding) with its local days: it starts at
    // 00:00:00 local time on the latest occurrence of the day before now
    // (31 April is 1 May, day 0 the last day of the month before), and the
    // next one starts at the occurrence after it, a month later. This is
    // the cycle of BillingCycle::cycleStart's start point, except where the
    // occurrence of the month after now's lies before now as well (day 0 on
    // the last day of a month, a negative day): the cycle taken is the one
    // that holds now. At the very second a cycle starts, the cycle before it
    // (now is its last instant), as BillingCycle has it. nullopt when ICU
    // cannot make the calendar. Days beyond ±1000 are cut to ±1000.
    [[nodiscard]] static std::optional<Cycle> cycleOf(std::int32_t day, TimePoint now);

    // The local days of [from, to] (to at or after from): the first from
    // `from`, then each day's first instant up to the day that holds `to`;
    // nextStart is to + 1. nullopt when ICU cannot make the calendar.
    [[nodiscard]] static std::optional<Cycle> rangeOf(TimePoint from, TimePoint to);

    struct Result {
        // OK, StoreUnavailable, QueryFailed or CalendarFailed.
        StoreStatus status = StoreStatus::OK;
        SqliteFailure failure;  // why, for StoreUnavailable and QueryFailed
        TimePoint now = 0;
        // True for the forecast of a fixed range (forecastRange): `cycle`
        // is then that range.
        bool fixedRange = false;
        // A fixed range whose last second is not after now: nothing of it
        // lies ahead, so the projection is the time so far, and no day
        // remains.
        bool ended = false;
        Cycle cycle;
        // Billed seconds of each day of the cycle up to today, today
        // included (dayOfCycle entries).
        std::vector<std::int64_t> dailySeconds;
        std::int64_t billedSeconds = 0;  // [cycle start, now], both inclusive
        std::int32_t dayOfCycle = 1;     // today, 1 on the cycle's first day
        // Local days since the cycle's start: whole days plus the part of
        // today gone, today's own length taken as the day's length.
        double elapsedDays = 0;
        // Billed seconds per elapsed day. Within the cycle's first day the
        // time so far counts as one day's worth, so that a call in the
        // cycle's first minute does not project a thousandfold.
        double paceSecondsPerDay = 0;
        // pace × days of the cycle; the time so far while the first day runs.
        double projectedSeconds = 0;
        // With a quota (quota > 0; 0 or less means none, as on the main
        // screen): quota × 60 seconds, what is left of it (never below 0),
        // the days left with today, and what is left per day of them.
        std::optional<std::int64_t> quotaSeconds;
        std::int64_t leftSeconds = 0;
        std::int32_t remainingDays = 0;
        double leftPerRemainingDay = 0;
        // The day (index into cycle.dayStarts) on which the quota is used up:
        // when it already was (usedUp, the day the billed time reached it),
        // or when it will be at this pace before the cycle ends. nullopt
        // without a quota or when the projection stays within it.
        std::optional<std::int32_t> runOutDay;
        bool usedUp = false;
    };

    // The forecast at `now` for the cycle of billing day `billingDay`, of
    // the calls of `messageType` (the directions as PlanComparison reads them),
    // optionally of one person's numbers, billed under `billingPlan`. An
    // empty cycle has pace 0, projection 0 and, with a quota, the whole
    // quota left. On a status other than OK every figure is 0 (the cycle is
    // set unless the calendar failed). Opens the call store read-only;
    // costs one pass over the cycle's rows. One thread at a time.
    [[nodiscard]] static Result forecast(std::int32_t billingDay, TimePoint now,
                                         std::int32_t quotaMinutes, const Person* forPerson,
                                         CallType messageType, const CountFilter& filter,
                                         std::int32_t billingPlan);

    // The forecast at `now` over the fixed range [from, to] (to before from
    // counts as from) instead of a billing cycle: where a fixed start date
    // is in force, the main screen's range, from the fixed start date to the
    // end it shows. The figures are those of the calls of [from, min(now,
    // to)]; with a quota, what is left is quota × 60 less their billed time,
    // as the main screen's "Duration Left" has it. A range that ends now
    // (or before) has ended: its projection is the time so far and no day
    // remains. Otherwise as forecast().
    [[nodiscard]] static Result forecastRange(TimePoint from, TimePoint to, TimePoint now,
                                              std::int32_t quotaMinutes, const Person* forPerson,
                                              CallType messageType, const CountFilter& filter,
                                              std::int32_t billingPlan);

    // The figures of a cycle from its daily billed seconds (the forecast
    // without the count).
    static void project(Result& result, std::int32_t quotaMinutes);
};

}  // namespace tollmeter
