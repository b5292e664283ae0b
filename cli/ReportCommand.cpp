/*
 * Sums the counted calls of the range into months and writes them as a table or as JSON. One pass
 * of context.forEachCall feeds MonthlyReport, which does the grouping, and both forms are then
 * written from its finished result. Nothing reaches `out` before that pass ends, so a store that
 * fails midway gives a message and a status but no partial report.
 */
#include "cli/ReportCommand.h"

#include <algorithm>
#include <ostream>

#include "cli/CliText.h"
#include "engine/DurationText.h"
#include "engine/MonthlyReport.h"
#include "platform/DeviceLocale.h"

namespace tollmeter::cli {

int ReportCommand::execute(MeterContext& context, std::ostream& out, std::ostream& err) {
    using Json = CliJson::Json;
    auto figures = [](const MonthlyReport::Figures& f) {
        Json json;
        json["incoming_s"] = f.durationIncoming;
        json["incoming_calls"] = f.incomingCount;
        json["outgoing_s"] = f.durationOutgoing;
        json["outgoing_calls"] = f.outgoingCount;
        return json;
    };
    // The months as the application's report names and groups them; for
    // JSON those of the Gregorian calendar, named in the locale's language,
    // so that "month" is the same in every locale. The first call of each
    // month gives its ISO month.
    icu::Locale locale = DeviceLocale::dates();
    if (context.options.json) {
        UErrorCode status = U_ZERO_ERROR;
        locale.setKeywordValue("calendar", "gregorian", status);
    }
    MonthlyReport monthly(locale);
    std::vector<TimePoint> firstDates;
    SqliteFailure failure;
    const bool read = context.forEachCall(
        [&](const CallRecord& record, std::int64_t) {
            // The call is added first and the month count compared afterwards: a count that has
            // grown means this call opened a month. For calls on 30 January, 31 January and 2
            // February the first and the third are kept, so firstDates[i] stays the date that
            // belongs to months[i].
            monthly.add(record, context.state.billingPlan);
            if (monthly.result().months.size() > firstDates.size()) {
                firstDates.push_back(record.date());
            }
            return true;
        },
        failure);
    if (!read) {
        return storeFailure(err, failure);
    }
    const MonthlyReport::Result& result = monthly.result();
    if (context.options.json) {
        Json json = context.queryJson();
        Json months = Json::array();
        for (std::size_t i = 0; i < result.months.size(); ++i) {
            Json row;
            row["month"] = context.dates.isoMonth(firstDates[i]);
            row["month_text"] = result.months[i].text;
            // Merges the four figures into the row after the two month keys; the total below is
            // built by the same lambda, so both carry the same keys.
            row.update(figures(result.months[i].figures));
            months.push_back(std::move(row));
        }
        json["months"] = std::move(months);
        json["total"] = figures(result.total);
        CliJson::print(out, json);
        return kExitOk;
    }
    // The column is at least 12 wide and leaves two blanks after the longest name: a name of 14
    // columns makes it 16. Width is counted in terminal columns, not bytes.
    std::size_t monthWidth = 12;
    for (const MonthlyReport::Month& month : result.months) {
        monthWidth = std::max(monthWidth, CliText::displayWidth(month.text) + 2);
    }
    auto cell = [](std::int64_t seconds, std::int64_t calls) {
        return CliText::padded(DurationText::compact(seconds) + " (" + std::to_string(calls) + ")",
                               20);
    };
    out << "range     " << context.dates.isoTime(context.from) << " to "
        << context.dates.isoTime(context.to) << '\n'
        << "plan      " << CliText::planText(context.state.billingPlan) << "\n\n"
        << CliText::padded("month", monthWidth) << CliText::padded("incoming (count)", 20)
        << "outgoing (count)\n";
    for (const MonthlyReport::Month& month : result.months) {
        out << CliText::padded(month.text, monthWidth)
            << cell(month.figures.durationIncoming, month.figures.incomingCount)
            << DurationText::compact(month.figures.durationOutgoing) << " ("
            << month.figures.outgoingCount << ")\n";
    }
    // A range without calls ends after the headings, with no total row.
    if (!result.months.empty()) {
        out << CliText::padded("total", monthWidth)
            << cell(result.total.durationIncoming, result.total.incomingCount)
            << DurationText::compact(result.total.durationOutgoing) << " ("
            << result.total.outgoingCount << ")\n";
    }
    return kExitOk;
}

}  // namespace tollmeter::cli
