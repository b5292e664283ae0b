/*
 * Makes a forecast of billed time for the billing cycle, or for the range since a fixed start
 * date, and writes it as one JSON object or as lines of text. Both modes pass the same quota,
 * filters and plan and yield the same kind of result, so the output code is shared and asks only
 * in places which mode it is. The status is tested before the first write, so a failed forecast
 * leaves `out` untouched.
 */
#include "cli/ForecastCommand.h"

#include <cmath>
#include <ostream>

#include "cli/CliText.h"
#include "engine/CallCounter.h"
#include "engine/CycleForecast.h"
#include "engine/DurationText.h"
#include "settings/BillingCycle.h"

namespace tollmeter::cli {

using Json = CliJson::Json;

int ForecastCommand::execute(MeterContext& context, std::ostream& out, std::ostream& err) {
    // The billing cycle of the billing day; with a fixed start date there is
    // no cycle, and the forecast is of the application's own range (the
    // fixed date to now) and quota, as its main screen counts them.
    const bool fixed = context.state.saveFromDate == RangeMode::FixedStartDate;
    // A fixed start mode without a stored start date falls back to now, so the range then begins
    // at the present moment.
    const CycleForecast::Result result =
        fixed
            ? CycleForecast::forecastRange(context.state.from.value_or(context.now), context.now,
                                           context.now, context.state.callquota,
                                           context.personFilter(), context.messageType,
                                           context.state.countFilter(), context.state.billingPlan)
            : CycleForecast::forecast(context.state.cycleDay, context.now, context.state.callquota,
                                      context.personFilter(), context.messageType,
                                      context.state.countFilter(), context.state.billingPlan);
    // Tested ahead of the general case because it has its own message; the other failures are
    // reported through storeFailure with the details in result.failure.
    if (result.status == StoreStatus::CalendarFailed) {
        return fail(err, kExitFailure, "cannot make the local calendar");
    }
    if (result.status != StoreStatus::OK) {
        return storeFailure(err, result.failure);
    }
    const CycleForecast::Cycle& cycle = result.cycle;
    // runOutDay is an index into dayStarts, counted from 0: a value of 4 means the fifth day.
    // Without one there is no date, and both forms of output say so.
    const std::optional<std::string> runsOut =
        result.runOutDay ? std::optional(context.dates.isoDate(
                               cycle.dayStarts[static_cast<std::size_t>(*result.runOutDay)]))
                         : std::nullopt;
    const bool quota = result.quotaSeconds.has_value();
    if (context.options.json) {
        Json json;
        json["mode"] = fixed ? "fixed_start_date" : "billing_cycle";
        json["now"] = context.dates.isoTime(result.now);
        // A fixed start has no billing day and no next cycle, so these keys are null in that mode.
        json["billing_day"] = fixed ? Json() : Json(context.state.cycleDay);
        json["cycle_start"] = context.dates.isoTime(cycle.start);
        json["cycle_end"] = context.dates.isoDate(cycle.lastDay());
        json["next_cycle_start"] = fixed ? Json() : Json(context.dates.isoTime(cycle.nextStart));
        json["days_in_cycle"] = cycle.days();
        json["day_of_cycle"] = result.dayOfCycle;
        json["elapsed_days"] = result.elapsedDays;
        json["plan"] = context.state.billingPlan;
        json["label"] = CliJson::planLabel(context.state.billingPlan);
        json["type"] = CliJson::typeName(context.messageType);
        json["person"] = context.personJson();
        json["billed_s"] = result.billedSeconds;
        json["pace_s_per_day"] = result.paceSecondsPerDay;
        // Rounds to whole seconds, halves away from zero: 5400.5 becomes 5401.
        json["projected_s"] = std::llround(result.projectedSeconds);
        // Without a quota these values are null and not 0, so that a reader can tell "no quota"
        // from "nothing left".
        json["quota_s"] = quota ? Json(*result.quotaSeconds) : Json();
        json["left_s"] = quota ? Json(result.leftSeconds) : Json();
        json["remaining_days"] = result.remainingDays;
        // With no days remaining there is nothing to spread the rest over, so this is null even
        // when a quota is set.
        json["left_per_day_s"] =
            quota && result.remainingDays > 0 ? Json(result.leftPerRemainingDay) : Json();
        json["runs_out"] = runsOut ? Json(*runsOut) : Json();
        json["used_up"] = quota ? Json(result.usedUp) : Json();
        Json days = Json::array();
        std::int64_t cumulative = 0;
        for (std::size_t i = 0; i < result.dailySeconds.size(); ++i) {
            // Days of 60, 0 and 120 seconds give running totals of 60, 60 and 180. A plain + could
            // overflow, which is undefined for signed numbers. The same index reads dayStarts,
            // which must have at least as many entries as dailySeconds.
            cumulative = CallCounter::saturatingAdd(cumulative, result.dailySeconds[i]);
            Json day;
            day["date"] = context.dates.isoDate(cycle.dayStarts[i]);
            day["billed_s"] = result.dailySeconds[i];
            day["cumulative_s"] = cumulative;
            days.push_back(std::move(day));
        }
        json["days"] = std::move(days);
        CliJson::print(out, json);
        return kExitOk;
    }
    if (fixed) {
        out << "range      " << context.dates.isoDate(cycle.start) << " to "
            << context.dates.isoDate(cycle.lastDay()) << " (day " << result.dayOfCycle << " of "
            << cycle.days() << "): from the fixed start date to now\n";
    } else {
        out << "cycle      " << context.dates.isoDate(cycle.start) << " to "
            << context.dates.isoDate(cycle.lastDay()) << " (day " << result.dayOfCycle << " of "
            << cycle.days() << ")\n";
    }
    out << "so far     " << DurationText::compact(result.billedSeconds) << " ("
        << result.billedSeconds << " s)\n"
        << "pace       " << CliText::minutesText(result.paceSecondsPerDay, 1) << " min per day\n";
    // An ended range gets neither this line nor the "runs out" line below; the JSON form writes
    // its projection in either case.
    if (!result.ended) {
        out << "projected  " << CliText::minutesText(result.projectedSeconds, 0)
            << " min at the cycle's end\n";
    }
    // The lines after this all measure against the quota, so without one the text ends here.
    if (!quota) {
        out << "quota      none\n";
        return kExitOk;
    }
    // Whole minutes only, as the integer division drops the rest: 5430 seconds show as 90 min.
    out << "quota      " << *result.quotaSeconds / 60 << " min: ";
    // runsOut is read without a test, so usedUp must come with a runOutDay. Returning here leaves
    // out the lines on what is left and on the pace.
    if (result.usedUp) {
        out << "used up on " << *runsOut << '\n';
        return kExitOk;
    }
    out << DurationText::compact(result.leftSeconds) << " left";
    if (result.remainingDays > 0) {
        out << ", " << CliText::minutesText(result.leftPerRemainingDay, 1) << " min per day for "
            << result.remainingDays << (result.remainingDays == 1 ? " day" : " days");
    }
    out << '\n';
    if (!result.ended) {
        // No run-out day means that the quota is not reached at the present pace.
        out << "runs out   " << (runsOut ? "on " + *runsOut + " at this pace" : "not at this pace")
            << '\n';
    }
    return kExitOk;
}

}  // namespace tollmeter::cli
