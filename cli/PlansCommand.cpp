/*
 * Compares what the calls of the range come to under each billing plan and prints the result as
 * JSON or as a table. One comparison feeds both forms, so they show the same figures: JSON in
 * plain seconds, the table as compact durations. The comparison finishes before anything is
 * written to the output, so a store that cannot be read leaves only the error line.
 */
#include "cli/PlansCommand.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "cli/CliText.h"
#include "engine/BillingPlan.h"
#include "engine/DurationText.h"
#include "engine/PlanComparison.h"

namespace tollmeter::cli {

int PlansCommand::execute(MeterContext& context, std::ostream& out, std::ostream& err) {
    const PlanComparison::Result result =
        PlanComparison::compare(context.from, context.to, context.personFilter(),
                                context.messageType, context.state.countFilter());
    if (result.status != StoreStatus::OK) {
        return storeFailure(err, result.failure);
    }
    // A list, since more than one plan may be cheapest; each of them gets the mark in the table.
    const std::vector<std::int32_t> cheapest = result.cheapest();
    if (context.options.json) {
        CliJson::Json json = context.queryJson();
        CliJson::Json plans = CliJson::Json::array();
        for (const PlanComparison::Figures& figures : result.plans) {
            CliJson::Json plan;
            plan["plan"] = figures.plan;
            plan["label"] = BillingPlan::label(figures.plan);
            plan["incoming_s"] = figures.incoming;
            plan["outgoing_s"] = figures.outgoing;
            plan["total_s"] = figures.total();
            plans.push_back(std::move(plan));
        }
        json["plans"] = std::move(plans);
        // Stays an array of plan codes even when it holds one.
        json["cheapest"] = cheapest;
        CliJson::print(out, json);
        return kExitOk;
    }
    out << "range     " << context.dates.isoTime(context.from) << " to "
        << context.dates.isoTime(context.to) << '\n';
    if (!CliText::isPlan(context.state.billingPlan)) {
        // Such a code bills as plan 0 does, and none of the rows is it.
        out << "plan      " << CliText::planText(context.state.billingPlan)
            << ", billed per second\n";
    }
    out << '\n'
        << "   " << CliText::padded("plan", 28) << CliText::padded("incoming", 12)
        << CliText::padded("outgoing", 12) << "total\n";
    for (const PlanComparison::Figures& figures : result.plans) {
        // A row may carry both marks, or neither.
        std::string marks;
        if (figures.plan == context.state.billingPlan) {
            marks += "  your plan";
        }
        if (std::find(cheapest.begin(), cheapest.end(), figures.plan) != cheapest.end()) {
            marks += "  cheapest";
        }
        // A code of one or two digits fills three characters with its blank, matching the three
        // blanks that open the heading; snprintf cuts a longer one to fit the buffer.
        char code[8];
        std::snprintf(code, sizeof code, "%2d ", figures.plan);
        std::string line = code + CliText::padded(BillingPlan::label(figures.plan), 28) +
                           CliText::padded(DurationText::compact(figures.incoming), 12) +
                           CliText::padded(DurationText::compact(figures.outgoing), 12) +
                           CliText::padded(DurationText::compact(figures.total()), 10) + marks;
        line.erase(line.find_last_not_of(' ') + 1);  // no blanks at the ends of lines
        out << line << '\n';
    }
    return kExitOk;
}

}  // namespace tollmeter::cli
