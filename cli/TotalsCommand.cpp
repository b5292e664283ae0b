#include "cli/TotalsCommand.h"

#include <ostream>

#include "cli/CliText.h"
#include "engine/CallCounter.h"
#include "engine/CallHelper.h"
#include "engine/DurationText.h"

namespace tollmeter::cli {

int TotalsCommand::execute(MeterContext& context, std::ostream& out, std::ostream& err) {
    SqliteFailure failure;
    const std::optional<CallCounter::Totals> totals = CallHelper::countCallsFrom(
        context.messageType, context.from, context.to, context.personFilter(),
        context.state.countFilter(), context.state.billingPlan, nullptr, &failure);
    if (!totals) {
        return storeFailure(err, failure);
    }
    const std::int64_t incoming = totals->incoming;
    const std::int64_t outgoing = totals->outgoing;
    const std::int64_t total = totals->total();
    if (context.options.json) {
        CliJson::Json json = context.queryJson();
        json["incoming_s"] = incoming;
        json["outgoing_s"] = outgoing;
        json["total_s"] = total;
        CliJson::print(out, json);
        return kExitOk;
    }
    out << "range     " << context.dates.isoTime(context.from) << " to "
        << context.dates.isoTime(context.to) << '\n'
        << "plan      " << CliText::planText(context.state.billingPlan) << '\n';
    if (context.person) {
        out << "person    " << context.person->name() << '\n';
    }
    if (context.incoming()) {
        out << "incoming  " << DurationText::compact(incoming) << " (" << incoming << " s)\n";
    }
    if (context.outgoing()) {
        out << "outgoing  " << DurationText::compact(outgoing) << " (" << outgoing << " s)\n";
    }
    out << "total     " << DurationText::compact(total) << " (" << total << " s)\n";
    return kExitOk;
}

}  // namespace tollmeter::cli
