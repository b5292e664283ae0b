#include "engine/CycleForecast.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/BillingCalendar.h"
#include "engine/CallCounter.h"
#include "engine/CallHelper.h"
#include "engine/CountedCalls.h"
#include "engine/LocalDay.h"
#include "engine/PlanComparison.h"
#include "platform/DeviceLocale.h"
#include "platform/DevicePaths.h"
#include "platform/SqliteDatabase.h"
#include "platform/SqliteStatement.h"

namespace tollmeter {

namespace {

// A cycle is a month long; this bounds the walk over its days should the
// calendar ever fail to reach the next start.
constexpr int kMaxDays = 62;
// A fixed range may be years long: a century of days at most.
constexpr int kMaxRangeDays = 36'600;

// The first instants of the local days after the one that holds
// cycle.start, up to cycle.nextStart (exclusive), appended to dayStarts;
// false when the calendar fails.
bool addDays(CycleForecast::Cycle& cycle, int maxDays) {
    LocalDay days;
    const std::optional<LocalDay::Date> first = days.dateOf(cycle.start);
    if (!first) {
        return false;
    }
    cycle.dayStarts.push_back(cycle.start);
    for (int i = 1; i < maxDays; ++i) {
        const std::optional<TimePoint> start =
            days.start(first->year, first->month, first->day + i);
        if (!start) {
            return false;
        }
        if (*start >= cycle.nextStart) {
            break;
        }
        cycle.dayStarts.push_back(std::max(*start, cycle.dayStarts.back()));
    }
    return true;
}

}  // namespace

// The day holding `t` is the one before the first start after `t`. With starts 0, 100 and 200, 100
// gives index 1 and 199 also 1; a time before the cycle gives 0, one past its end the last day.
std::int32_t CycleForecast::Cycle::dayIndex(TimePoint t) const {
    if (dayStarts.empty()) {
        return 0;
    }
    const auto after = std::upper_bound(dayStarts.begin(), dayStarts.end(), t);
    const auto index = static_cast<std::int32_t>(after - dayStarts.begin()) - 1;
    return std::clamp(index, 0, days() - 1);
}

std::optional<CycleForecast::Cycle> CycleForecast::cycleOf(std::int32_t day, TimePoint now) {
    const std::optional<BillingCalendar::Bounds> bounds = BillingCalendar::cycleHolding(day, now);
    if (!bounds) {
        return std::nullopt;
    }
    Cycle cycle;
    cycle.start = bounds->start;
    cycle.nextStart = bounds->nextStart;
    // Each day from its own first instant: where the clocks skipped the
    // cycle's first midnight, its first day starts at 01:00 and the next at
    // midnight again.
    if (!addDays(cycle, kMaxDays)) {
        return std::nullopt;
    }
    return cycle;
}

std::optional<CycleForecast::Cycle> CycleForecast::rangeOf(TimePoint from, TimePoint to) {
    Cycle range;
    range.start = from;
    range.nextStart = std::max(from, to) + 1;
    if (!addDays(range, kMaxRangeDays)) {
        return std::nullopt;
    }
    return range;
}

void CycleForecast::project(Result& result, std::int32_t quotaMinutes) {
    const Cycle& cycle = result.cycle;
    const std::int32_t days = cycle.days();
    const std::int32_t today = cycle.dayIndex(result.now);
    result.dayOfCycle = today + 1;
    result.dailySeconds.resize(static_cast<std::size_t>(result.dayOfCycle), 0);
    result.billedSeconds = 0;
    for (std::int64_t seconds : result.dailySeconds) {
        result.billedSeconds = CallCounter::saturatingAdd(result.billedSeconds, seconds);
    }

    const TimePoint todayStart = cycle.dayStarts[static_cast<std::size_t>(today)];
    TimePoint todayEnd =
        today + 1 < days ? cycle.dayStarts[static_cast<std::size_t>(today) + 1] : cycle.nextStart;
    if (result.fixedRange && today + 1 == days) {
        // A range may end within its last day: the day is still as long as
        // the local day, of which the part up to the range's end is gone.
        LocalDay localDays;
        todayEnd = std::max(todayEnd, localDays.nextStart(todayStart).value_or(todayEnd));
    }
    const TimePoint reached = std::min(result.now, cycle.nextStart);
    const double gone =
        todayEnd > todayStart
            ? static_cast<double>(std::clamp(reached, todayStart, todayEnd) - todayStart) /
                  static_cast<double>(todayEnd - todayStart)
            : 1.0;
    result.elapsedDays = today + gone;
    const double counted = std::clamp(result.elapsedDays, 1.0, static_cast<double>(days));
    const double billed = static_cast<double>(result.billedSeconds);
    result.paceSecondsPerDay = billed / counted;
    result.ended = result.fixedRange && result.now >= cycle.nextStart - 1;
    result.projectedSeconds = result.ended ? billed : result.paceSecondsPerDay * days;

    result.quotaSeconds.reset();
    result.leftSeconds = 0;
    result.remainingDays = result.ended ? 0 : days - today;
    result.leftPerRemainingDay = 0;
    result.runOutDay.reset();
    result.usedUp = false;
    if (quotaMinutes <= 0) {
        return;
    }
    const std::int64_t quota = std::int64_t{quotaMinutes} * 60;
    result.quotaSeconds = quota;
    result.leftSeconds = std::max<std::int64_t>(0, quota - result.billedSeconds);
    if (result.remainingDays > 0) {
        result.leftPerRemainingDay =
            static_cast<double>(result.leftSeconds) / static_cast<double>(result.remainingDays);
    }
    if (result.billedSeconds >= quota) {
        result.usedUp = true;
        std::int64_t cumulative = 0;
        for (std::size_t i = 0; i < result.dailySeconds.size(); ++i) {
            cumulative = CallCounter::saturatingAdd(cumulative, result.dailySeconds[i]);
            if (cumulative >= quota) {
                result.runOutDay = static_cast<std::int32_t>(i);
                break;
            }
        }
        return;
    }
    if (!result.ended && result.projectedSeconds > static_cast<double>(quota) &&
        result.paceSecondsPerDay > 0) {
        // The quota is reached `reach` days after the cycle's start; the day
        // that holds that moment.
        const double reach =
            counted + static_cast<double>(quota - result.billedSeconds) / result.paceSecondsPerDay;
        const auto day = static_cast<std::int32_t>(std::ceil(reach)) - 1;
        result.runOutDay = std::clamp(day, today, days - 1);
    }
}

namespace {

// The count of a forecast over result.cycle from its start to `end`.
void countDays(CycleForecast::Result& result, TimePoint end, std::int32_t quotaMinutes,
               const Person* forPerson, CallType messageType, const CountFilter& filter,
               std::int32_t billingPlan) {
    result.dayOfCycle = result.cycle.dayIndex(result.now) + 1;
    SqliteDatabase store;
    if (!store.open(DevicePaths::callStore(), SqliteDatabase::Mode::Reading)) {
        result.status = StoreStatus::StoreUnavailable;
        result.failure = {SQLITE_CANTOPEN, store.errorMessage()};
        return;
    }
    SqliteStatement query = CountedCalls::prepare(
        store.get(), PlanComparison::rowsQuery(messageType), result.cycle.start, end, forPerson);
    std::vector<std::int64_t>& daily = result.dailySeconds;
    daily.assign(static_cast<std::size_t>(result.dayOfCycle), 0);
    CountedCalls counted(filter);
    const bool read =
        counted.forEach(query, [&](const CallerInfo&, TimePoint start, std::int64_t duration) {
            auto& sum = daily[static_cast<std::size_t>(result.cycle.dayIndex(start))];
            sum = CallCounter::saturatingAdd(
                sum, CallHelper::calculateBillingSec(duration, billingPlan));
        });
    if (!read) {
        // Not prepared, or a row could not be read: no forecast of a part.
        result.status = StoreStatus::QueryFailed;
        result.failure = SqliteFailure::of(query);
        daily.assign(daily.size(), 0);
        return;
    }
    CycleForecast::project(result, quotaMinutes);
}

}  // namespace

CycleForecast::Result CycleForecast::forecast(std::int32_t billingDay, TimePoint now,
                                              std::int32_t quotaMinutes, const Person* forPerson,
                                              CallType messageType, const CountFilter& filter,
                                              std::int32_t billingPlan) {
    Result result;
    result.now = now;
    std::optional<Cycle> cycle = cycleOf(billingDay, now);
    if (!cycle) {
        result.status = StoreStatus::CalendarFailed;
        return result;
    }
    result.cycle = std::move(*cycle);
    countDays(result, now, quotaMinutes, forPerson, messageType, filter, billingPlan);
    return result;
}

CycleForecast::Result CycleForecast::forecastRange(TimePoint from, TimePoint to, TimePoint now,
                                                   std::int32_t quotaMinutes,
                                                   const Person* forPerson, CallType messageType,
                                                   const CountFilter& filter,
                                                   std::int32_t billingPlan) {
    Result result;
    result.now = now;
    result.fixedRange = true;
    std::optional<Cycle> range = rangeOf(from, to);
    if (!range) {
        result.status = StoreStatus::CalendarFailed;
        return result;
    }
    result.cycle = std::move(*range);
    countDays(result, std::min(now, result.cycle.nextStart - 1), quotaMinutes, forPerson,
              messageType, filter, billingPlan);
    return result;
}

}  // namespace tollmeter
