/*
 * Writes the counted calls in one of four forms: CSV, a JSON array, JSON lines or plain text. Each
 * form passes its own callback to context.forEachCall; the callback writes one record and returns
 * true. The two JSON forms share one object builder, so a call has the same keys in both. When
 * forEachCall returns false, storeFailure reports the failure and its result is returned as the
 * exit status.
 */
#include "cli/CallsCommand.h"

#include <ostream>

#include "cli/CliText.h"
#include "cli/JsonArrayWriter.h"
#include "engine/CallCsv.h"
#include "engine/CallHelper.h"
#include "engine/DurationText.h"

namespace tollmeter::cli {

int CallsCommand::execute(MeterContext& context, std::ostream& out, std::ostream& err) {
    // Every form is written call by call as the store gives the calls: a
    // failure after the first of them leaves a part written, and the status
    // and the message on `err` say that it is one.
    SqliteFailure failure;
    // contact is null when the record identifier is 0, but name and number are written either way,
    // so a reader must look at contact to learn whether the call has an address book entry.
    auto callJson = [&](const CallRecord& record, std::int64_t id) {
        CliJson::Json call;
        call["id"] = id;
        call["date"] = context.dates.isoTime(record.date());
        call["direction"] = CliText::directionName(record.flags());
        call["duration_s"] = record.duration();
        call["billed_s"] =
            CallHelper::calculateBillingSec(record.duration(), context.state.billingPlan);
        call["name"] = record.person().name();
        call["number"] = record.number();
        call["contact"] = record.person().recordID() != 0
                              ? CliJson::contact(record.person().recordID(), record.person().name())
                              : CliJson::Json();
        return call;
    };
    // The flags are tested in the order csv, json, jsonl, and each branch returns: if two were set
    // here, the first one tested would decide.
    if (context.options.csv) {
        // CallCsv's text, line by line: the header, "\n" and a line per
        // call, and a last "\n".
        CallCsv csv;
        std::string line;
        out << CallCsv::kHeader;
        const bool read = context.forEachCall(
            [&](const CallRecord& record, std::int64_t) {
                line.clear();
                csv.appendLine(line, record);
                out << line;
                return true;
            },
            failure);
        if (!read) {
            return storeFailure(err, failure);
        }
        // Written only after a complete read; a failed one has returned above without this last
        // newline.
        out << '\n';
        return kExitOk;
    }
    if (context.options.json) {
        JsonArrayWriter array(out);
        const bool read = context.forEachCall(
            [&](const CallRecord& record, std::int64_t id) {
                array.add(callJson(record, id));
                return true;
            },
            failure);
        if (!read) {
            return storeFailure(err, failure);
        }
        array.finish();
        return kExitOk;
    }
    if (context.options.jsonl) {
        const bool read = context.forEachCall(
            [&](const CallRecord& record, std::int64_t id) {
                // The indent of -1 keeps the object on one line, which this form needs because the
                // newline is what separates the records.
                out << CliJson::dumped(callJson(record, id), -1) << '\n';
                return true;
            },
            failure);
        return read ? kExitOk : storeFailure(err, failure);
    }
    const bool read = context.forEachCall(
        [&](const CallRecord& record, std::int64_t) {
            const std::int64_t billed =
                CallHelper::calculateBillingSec(record.duration(), context.state.billingPlan);
            out << context.dates.isoTime(record.date()) << "  "
                << (record.flags() == CallRecord::kIncoming ? "in " : "out") << "  "
                << CliText::padded(DurationText::compact(record.duration()), 9) << "  billed "
                << CliText::padded(DurationText::compact(billed), 9) << "  "
                << record.person().name();
            // For a record identifier of 0 the name stands alone, without the number in brackets.
            if (record.person().recordID() != 0) {
                out << " (" << record.number() << ")";
            }
            out << '\n';
            return true;
        },
        failure);
    return read ? kExitOk : storeFailure(err, failure);
}

}  // namespace tollmeter::cli
