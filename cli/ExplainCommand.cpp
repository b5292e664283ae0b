/*
 * Finds stored calls by row number or by moment, narrows them by call type and person, and tells
 * for each one left why it counts or not. CallExplanation does the lookup and the judgement; the
 * code here turns its result into blocks of text or one JSON array. --id is looked at first, and
 * without it --at is read unchecked, so one of the two must be set before execute runs.
 */
#include "cli/ExplainCommand.h"

#include <algorithm>
#include <charconv>
#include <ostream>
#include <system_error>

#include "cli/CliText.h"
#include "engine/BillingPlan.h"
#include "engine/CallExplanation.h"

namespace tollmeter::cli {

using Json = CliJson::Json;

int ExplainCommand::execute(MeterContext& context, std::ostream& out, std::ostream& err) {
    std::vector<CallExplanation::StoredCall> calls;
    StoreStatus status = StoreStatus::OK;
    SqliteFailure failure;
    std::string where;
    if (context.options.id) {
        const std::string& text = *context.options.id;
        std::int64_t id = 0;
        // from_chars stops at the first character that is not a digit, so the end is compared too:
        // "12x" yields 12 but is refused. A number too large for 64 bits sets the error, and the
        // test for '-' refuses "-5", which would otherwise parse.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
        if (text.empty() || text[0] == '-' || error != std::errc() ||
            end != text.data() + text.size()) {
            return fail(err, kExitUsage, "--id must be a row number, not '" + text + "'");
        }
        CallExplanation::StoredCall call;
        status = CallExplanation::callWithId(id, call, &failure);
        // A status that is neither OK nor one of the two read failures tested below leaves the
        // list empty and ends as "no call with id".
        if (status == StoreStatus::OK) {
            calls.push_back(std::move(call));
        }
        where = "with id " + text;
    } else {
        // A local time that occurs twice (the hour the clocks go back) is
        // both of its moments.
        const std::vector<LocalDates::Day> moments = context.dates.parseMoment(*context.options.at);
        if (moments.empty()) {
            return fail(err, kExitUsage,
                        "--at must be a local time 'YYYY-MM-DD HH:MM[:SS]' or an ISO 8601 time "
                        "with its offset, not '" +
                            *context.options.at + "'");
        }
        // The calls of all moments gather in one list. The loop stops at the first status that is
        // not OK, since the next lookup would overwrite it and hide the failure.
        for (const LocalDates::Day& moment : moments) {
            status = CallExplanation::callsStartingIn(moment.first, moment.last, calls, &failure);
            if (status != StoreStatus::OK) {
                break;
            }
        }
        where = "at " + *context.options.at;
    }
    if (status == StoreStatus::StoreUnavailable || status == StoreStatus::QueryFailed) {
        return storeFailure(err, failure);
    }
    // The person and the call type choose among the calls of the moment.
    const Person* person = context.personFilter();
    // True removes the call. A call type other than Incoming and Outgoing keeps both directions.
    // With a person set, a call without a number cannot match and is removed, and the others stay
    // only if their number equals one of the person's.
    std::erase_if(calls, [&](const CallExplanation::StoredCall& call) {
        if (context.messageType == CallType::Incoming && call.flags != CallRecord::kIncoming) {
            return true;
        }
        if (context.messageType == CallType::Outgoing && call.flags != CallRecord::kOutgoing) {
            return true;
        }
        if (person != nullptr) {
            const auto& numbers = person->numSet();
            return !call.address ||
                   std::find(numbers.begin(), numbers.end(), *call.address) == numbers.end();
        }
        return false;
    });
    // Reached both when the store had no such call and when the filters removed all that were
    // found; the message is the same.
    if (calls.empty()) {
        return fail(err, kExitFailure, "no call " + where);
    }
    // These strings are part of the JSON output, so renaming one changes what readers of it see.
    // Null means that nothing dropped the call.
    auto dropName = [](CallExplanation::Drop drop) -> Json {
        switch (drop) {
            case CallExplanation::Drop::None:
                return Json();
            case CallExplanation::Drop::NotACall:
                return "not_a_call";
            case CallExplanation::Drop::NoNumber:
                return "no_number";
            case CallExplanation::Drop::UnnamedContact:
                return "unnamed_contact";
            case CallExplanation::Drop::ExcludedEntry:
                return "excluded_entry";
            case CallExplanation::Drop::EntryWindow:
                return "entry_window";
            case CallExplanation::Drop::ExcludedPeriod:
                return "excluded_period";
        }
        return Json();
    };
    Json json = Json::array();
    bool first = true;
    for (const CallExplanation::StoredCall& call : calls) {
        // The judgement uses the saved count filter and plan; the person and type given for this
        // run only chose which calls are explained.
        const CallExplanation e =
            CallExplanation::explain(call, context.state.countFilter(), context.state.billingPlan);
        const std::string rule = BillingPlan::ruleText(context.state.billingPlan, call.duration);
        if (context.options.json) {
            Json item;
            item["id"] = call.id;
            item["date"] = context.dates.isoTime(call.date);
            // Values that do not apply are written as null, not left out, so the items of the
            // array all have the same keys.
            item["number"] = call.address ? Json(*call.address) : Json();
            item["direction"] = CliText::directionName(call.flags);
            item["contact"] =
                e.inAddressBook ? CliJson::contact(e.recordID, e.contactName) : Json();
            item["duration_s"] = call.duration;
            item["billed_s"] = e.billedSeconds;
            item["plan"] = context.state.billingPlan;
            item["label"] = CliJson::planLabel(context.state.billingPlan);
            item["rule"] = rule;
            item["counts"] = e.counts;
            item["listed"] = e.listed;
            item["dropped_by"] = dropName(e.drop);
            item["entry"] = e.entry ? Json(CallExplanation::entryText(*e.entry)) : Json();
            // Needs both an entry and a window on it: an excluded entry without a window gives
            // null here, while "entry" still names it.
            item["window"] =
                e.entry && e.entry->period() ? Json(e.entry->period()->description()) : Json();
            item["period"] = e.period ? Json(e.period->description()) : Json();
            item["reason"] = e.reasonText();
            json.push_back(std::move(item));
            continue;
        }
        // An empty line goes between two blocks, not before the first or after the last.
        if (!first) {
            out << '\n';
        }
        first = false;
        out << "call       " << call.id << ": " << CliText::directionName(call.flags) << ", "
            << context.dates.isoTime(call.date) << '\n'
            << "number     " << (call.address ? *call.address : std::string("(none)")) << '\n'
            << "contact    "
            << (!e.inAddressBook ? std::string("none")
                : e.contactName  ? *e.contactName
                                 : std::string("a contact without a name"))
            << '\n'
            << "length     " << call.duration << " s\n"
            << "billed     " << e.billedSeconds << " s under plan "
            << CliText::planText(context.state.billingPlan) << ": " << rule << '\n';
        // The indexes point into excludedPersonArray, so that array must not change between
        // explain and this loop. The entry's period is read without a test: an index belongs in
        // windowMissed only if its entry has a window.
        for (const std::size_t index : e.windowMissed) {
            const Person& entry = context.state.excludedPersonArray[index];
            out << "passed     excluded entry " << CallExplanation::entryText(entry)
                << ": outside its window " << entry.period()->description() << '\n';
        }
        out << "result     " << e.reasonText() << '\n';
    }
    // The array is printed whole after the loop, and it is an array even for the single call of
    // --id.
    if (context.options.json) {
        CliJson::print(out, json);
    }
    return kExitOk;
}

}  // namespace tollmeter::cli
