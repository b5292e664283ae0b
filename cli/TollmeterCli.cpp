#include "TollmeterCli.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <span>
#include <string_view>
#include <tuple>

#include "AddressBook.h"
#include "BillingCycle.h"
#include "BillingPlan.h"
#include "CallCounter.h"
#include "CallCsv.h"
#include "CallExplanation.h"
#include "CallHelper.h"
#include "CycleForecast.h"
#include "DevicePaths.h"
#include "ExclusionSettings.h"
#include "MonthlyReport.h"
#include "PlanComparison.h"
#include "SettingsFile.h"
#include "SettingsKeys.h"
#include "SqliteDatabase.h"
#include "SqliteStatement.h"

namespace tollmeter::cli {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kName = "tollmeter-cli";

void printJson(std::ostream& out, const Json& json) {
    // A name that is not valid UTF-8 is written with U+FFFD in its place
    // rather than failing the whole output.
    out << json.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
}

const char* typeName(std::int32_t messageType) {
    switch (messageType) {
        case PlanComparison::kIncomingOnly:
            return "in";
        case PlanComparison::kOutgoingOnly:
            return "out";
        default:
            return "both";
    }
}

std::string planText(std::int32_t plan) {
    return std::to_string(plan) + " (" + BillingPlan::label(plan) + ")";
}

// Text padded with blanks to `width` bytes (names may be longer).
std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) {
        text.resize(width, ' ');
    }
    return text;
}

std::string minutesText(double seconds, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, seconds / 60.0);
    return text;
}

}  // namespace

// What every command works from: the settings as the application reads them
// and the range, person and call type of the command line.
struct TollmeterCli::Context {
    CliOptions options;
    TimePoint now = 0;
    std::int32_t plan = 0;
    std::int32_t quota = 0;
    std::vector<Period> periods;
    std::vector<Person> entries;
    BillingCycle::AppStart start;
    TimePoint from = 0;
    TimePoint to = 0;
    std::int32_t messageType = PlanComparison::kBoth;
    std::optional<Person> person;

    const Person* personFilter() const { return person ? &*person : nullptr; }
    bool incoming() const { return messageType != PlanComparison::kOutgoingOnly; }
    bool outgoing() const { return messageType != PlanComparison::kIncomingOnly; }

    // The counted calls of the range, oldest first (the call list's order);
    // nullopt when the call store cannot be read.
    std::optional<std::vector<CallRecord>> records(SqliteFailure& failure) const {
        std::vector<CallRecord> list;
        if (!CallHelper::countCallsFrom(messageType, from, to, personFilter(), periods, entries,
                                        plan, &list, &failure)) {
            return std::nullopt;
        }
        std::stable_sort(list.begin(), list.end(),
                         [](const CallRecord& a, const CallRecord& b) { return a.compare(b) < 0; });
        return list;
    }

    // What the figures of totals and report are of, the start of their JSON.
    Json queryJson(LocalDates& dates) const {
        Json json;
        json["from"] = dates.isoTime(from);
        json["to"] = dates.isoTime(to);
        json["plan"] = plan;
        json["label"] = BillingPlan::label(plan);
        json["type"] = typeName(messageType);
        json["person"] = person ? Json(person->getFirstNumber()) : Json();
        return json;
    }
};

TollmeterCli::TollmeterCli() = default;
TollmeterCli::~TollmeterCli() = default;

std::string TollmeterCli::lengthText(std::int64_t seconds) {
    const std::int64_t minutes = seconds / 60;
    const std::int64_t rest = seconds % 60;
    if (rest > 0 && minutes > 0) {
        return std::to_string(minutes) + "m " + std::to_string(rest) + "s";
    }
    if (rest != 0) {
        return std::to_string(rest) + "s";
    }
    return std::to_string(minutes) + "m";
}

void TollmeterCli::printHelp(std::ostream& out) {
    out << "Usage: tollmeter-cli COMMAND [OPTIONS]\n"
           "The figures of Tollmeter from the device's call store and settings (read, never\n"
           "written). The device lives under TOLLMETER_DEVICE_ROOT, or\n"
           "$XDG_DATA_HOME/tollmeter/device.\n"
           "\n"
           "Commands:\n"
           "  totals    billed incoming, outgoing and total time of the range\n"
           "  report    the same month by month, with the numbers of calls\n"
           "  calls     the counted calls, oldest first (--csv: the application's export)\n"
           "  plans     what each of the 13 billing plans would have billed\n"
           "  forecast  the billing cycle so far: pace, projection, the quota per day left\n"
           "  explain   why the calls at a moment count or not (--at or --id)\n"
           "\n"
           "Options:\n"
           "  --from DATE     first day of the range (YYYY-MM-DD, local time)\n"
           "  --to DATE       last day of the range, included\n"
           "                  (default: the application's range: the fixed start date, or\n"
           "                  the billing cycle's start, to now)\n"
           "  --person NUMBER only the calls of this person's numbers\n"
           "  --type in|out|both\n"
           "                  only incoming or outgoing calls (default: both)\n"
           "  --json          JSON for scripts (times in ISO 8601 with the offset,\n"
           "                  durations in seconds)\n"
           "  --csv           calls: the CSV of the application's \"Email Data\"\n"
           "  --at 'YYYY-MM-DD HH:MM[:SS]'\n"
           "                  explain: the calls starting in that minute (or second)\n"
           "  --id N          explain: the call of that row of the call store\n"
           "  --help          this text\n"
           "  --version       the name and version of the tool\n"
           "\n"
           "Exit status: 0 done, 1 the device's files could not be read or no call was\n"
           "found, 2 wrong use. See tollmeter-cli(1).\n";
}

int TollmeterCli::fail(std::ostream& err, int status, const std::string& message) {
    err << kName << ": " << message << '\n';
    return status;
}

int TollmeterCli::storeFailure(std::ostream& err, const SqliteFailure& failure) {
    return fail(
        err, kExitFailure,
        "cannot read the call store " + DevicePaths::callStore().string() + ": " + failure.message);
}

bool TollmeterCli::load(const CliOptions& options, Context& context, std::ostream& err,
                        int& status) {
    context.options = options;
    context.now = Clock::now();
    const std::string& command = options.command;
    auto usage = [&](const std::string& message) {
        status = fail(err, kExitUsage, message);
        return false;
    };
    if (options.csv && command != "calls") {
        return usage("--csv is an option of 'calls' only");
    }
    if (options.csv && options.json) {
        return usage("--csv and --json cannot go together");
    }
    if ((options.at || options.id) && command != "explain") {
        return usage("--at and --id are options of 'explain' only");
    }
    if (command == "explain" && (options.at.has_value() == options.id.has_value())) {
        return usage("explain needs --at 'YYYY-MM-DD HH:MM' or --id N (one of them)");
    }
    if ((options.from || options.to) && (command == "forecast" || command == "explain")) {
        return usage(command + " has no range: --from and --to do not apply");
    }
    if (options.type) {
        if (*options.type == "in") {
            context.messageType = PlanComparison::kIncomingOnly;
        } else if (*options.type == "out") {
            context.messageType = PlanComparison::kOutgoingOnly;
        } else if (*options.type == "both") {
            context.messageType = PlanComparison::kBoth;
        } else {
            return usage("--type must be in, out or both, not '" + *options.type + "'");
        }
    }
    if (options.person && options.person->empty()) {
        return usage("--person needs a number");
    }
    std::optional<LocalDates::Day> from;
    std::optional<LocalDates::Day> to;
    for (const auto& [text, day, name] :
         {std::tuple{&options.from, &from, "--from"}, std::tuple{&options.to, &to, "--to"}}) {
        if (*text) {
            *day = m_dates.parseDate(**text);
            if (!*day) {
                return usage(std::string(name) + " must be a date YYYY-MM-DD, not '" + **text +
                             "'");
            }
        }
    }

    // The device's files: the call store must be there and readable.
    const std::filesystem::path storePath = DevicePaths::callStore();
    if (!std::filesystem::exists(storePath)) {
        status = fail(err, kExitFailure,
                      "no call store at " + storePath.string() +
                          " (the application and the daemon make it when they first start)");
        return false;
    }
    {
        SqliteDatabase store;
        if (!store.open(storePath, SqliteDatabase::Mode::ReadOnly)) {
            status = fail(
                err, kExitFailure,
                "cannot read the call store " + storePath.string() + ": " + store.errorMessage());
            return false;
        }
        SqliteStatement probe(store.get(),
                              "select rowid, address, date, duration, flags from call limit 0");
        if (!probe.prepared()) {
            status = fail(
                err, kExitFailure,
                "cannot read the call store " + storePath.string() + ": " + store.errorMessage());
            return false;
        }
    }
    const SettingsFile settings = SettingsFile::load();
    if (!settings.readable() && std::filesystem::exists(DevicePaths::settingsFile())) {
        err << kName << ": warning: cannot read the settings file "
            << DevicePaths::settingsFile().string() << "; using the defaults\n";
    }
    context.plan = settings.int32Value(SettingsKeys::kBillingPlan, 0);
    context.quota = settings.int32Value(SettingsKeys::kCallQuota, 0);
    context.periods = ExclusionSettings::loadPeriods(settings);
    context.entries = ExclusionSettings::loadEntries(
        settings, ExclusionSettings::Naming::FirstLastOrOrganization);
    context.start = BillingCycle::appStart(settings, context.now);
    context.from = from ? from->first : context.start.from;
    context.to = to ? to->last : context.now;
    if (context.from > context.to) {
        return usage("the range is empty: it starts " + m_dates.isoTime(context.from) +
                     " and ends " + m_dates.isoTime(context.to));
    }

    if (options.person) {
        // The store's person that holds the number (its contact's other
        // numbers too), else the contact the number belongs to, else the
        // bare number.
        std::vector<Person> persons;
        SqliteFailure failure;
        if (!CallHelper::getUniquePerson(persons, &failure)) {
            status = storeFailure(err, failure);
            return false;
        }
        const std::string& number = *options.person;
        auto found = std::find_if(persons.begin(), persons.end(), [&](const Person& person) {
            const auto& numbers = person.numSet();
            return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
        });
        if (found == persons.end()) {
            if (const ABRecord* record =
                    CallHelper::initAddressBook().findPersonMatchingPhoneNumber(number)) {
                found = std::find_if(persons.begin(), persons.end(), [&](const Person& person) {
                    return person.recordID() == record->recordID;
                });
            }
        }
        if (found != persons.end()) {
            context.person = *found;
        } else {
            Person bare;
            bare.setName(number);
            bare.setRecordID(Person::kNoRecord);
            bare.addNumber(number);
            context.person = std::move(bare);
        }
    }
    return true;
}

int TollmeterCli::run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CliOptions options;
    std::string error;
    if (!CliOptions::parse(args, options, error)) {
        return fail(err, kExitUsage, error + " (try 'tollmeter-cli --help')");
    }
    if (options.help) {
        printHelp(out);
        return kExitOk;
    }
    if (options.version) {
        if (!options.command.empty()) {
            return fail(err, kExitUsage, "--version takes no command");
        }
        out << kName << " " TOLLMETER_VERSION "\n";
        return kExitOk;
    }
    if (options.command.empty()) {
        return fail(err, kExitUsage, "no command given (try 'tollmeter-cli --help')");
    }
    static const char* const kCommands[] = {"totals", "report",   "calls",
                                            "plans",  "forecast", "explain"};
    if (std::none_of(std::begin(kCommands), std::end(kCommands),
                     [&](const char* name) { return options.command == name; })) {
        return fail(err, kExitUsage,
                    "unknown command '" + options.command + "' (try 'tollmeter-cli --help')");
    }
    Context context;
    int status = kExitOk;
    if (!load(options, context, err, status)) {
        return status;
    }
    const std::string& command = options.command;
    if (command == "totals") {
        return totals(context, out, err);
    }
    if (command == "report") {
        return report(context, out, err);
    }
    if (command == "calls") {
        return calls(context, out, err);
    }
    if (command == "plans") {
        return plans(context, out, err);
    }
    if (command == "forecast") {
        return forecast(context, out, err);
    }
    return explain(context, out, err);
}

// --- totals ---------------------------------------------------------------------

int TollmeterCli::totals(const Context& context, std::ostream& out, std::ostream& err) {
    SqliteFailure failure;
    const std::optional<CallCounter::Totals> totals = CallHelper::countCallsFrom(
        context.messageType, context.from, context.to, context.personFilter(), context.periods,
        context.entries, context.plan, nullptr, &failure);
    if (!totals) {
        return storeFailure(err, failure);
    }
    const std::int64_t incoming = totals->incoming;
    const std::int64_t outgoing = totals->outgoing;
    const std::int64_t total = totals->total();
    if (context.options.json) {
        Json json = context.queryJson(m_dates);
        json["incoming_s"] = incoming;
        json["outgoing_s"] = outgoing;
        json["total_s"] = total;
        printJson(out, json);
        return kExitOk;
    }
    out << "range     " << m_dates.isoTime(context.from) << " to " << m_dates.isoTime(context.to)
        << '\n'
        << "plan      " << planText(context.plan) << '\n';
    if (context.person) {
        out << "person    " << context.person->name() << '\n';
    }
    if (context.incoming()) {
        out << "incoming  " << lengthText(incoming) << " (" << incoming << " s)\n";
    }
    if (context.outgoing()) {
        out << "outgoing  " << lengthText(outgoing) << " (" << outgoing << " s)\n";
    }
    out << "total     " << lengthText(total) << " (" << total << " s)\n";
    return kExitOk;
}

// --- report ---------------------------------------------------------------------

int TollmeterCli::report(const Context& context, std::ostream& out, std::ostream& err) {
    SqliteFailure failure;
    const std::optional<std::vector<CallRecord>> read = context.records(failure);
    if (!read) {
        return storeFailure(err, failure);
    }
    const std::vector<CallRecord>& records = *read;
    MonthlyReport monthly;
    const MonthlyReport::Result result = monthly.build(records, context.plan);
    auto figures = [](const MonthlyReport::Figures& f) {
        Json json;
        json["incoming_s"] = f.durationIncoming;
        json["incoming_calls"] = f.incomingCount;
        json["outgoing_s"] = f.durationOutgoing;
        json["outgoing_calls"] = f.outgoingCount;
        return json;
    };
    if (context.options.json) {
        Json json = context.queryJson(m_dates);
        Json months = Json::array();
        for (const MonthlyReport::Month& month : result.months) {
            Json row;
            row["month"] = month.text;
            row.update(figures(month.figures));
            months.push_back(std::move(row));
        }
        json["months"] = std::move(months);
        json["total"] = figures(result.total);
        printJson(out, json);
        return kExitOk;
    }
    auto cell = [](std::int64_t seconds, std::int64_t calls) {
        return padded(lengthText(seconds) + " (" + std::to_string(calls) + ")", 20);
    };
    out << "range     " << m_dates.isoTime(context.from) << " to " << m_dates.isoTime(context.to)
        << '\n'
        << "plan      " << planText(context.plan) << "\n\n"
        << padded("month", 12) << padded("incoming (count)", 20) << "outgoing (count)\n";
    for (const MonthlyReport::Month& month : result.months) {
        out << padded(month.text, 12)
            << cell(month.figures.durationIncoming, month.figures.incomingCount)
            << lengthText(month.figures.durationOutgoing) << " (" << month.figures.outgoingCount
            << ")\n";
    }
    if (!records.empty()) {
        out << padded("total", 12)
            << cell(result.total.durationIncoming, result.total.incomingCount)
            << lengthText(result.total.durationOutgoing) << " (" << result.total.outgoingCount
            << ")\n";
    }
    return kExitOk;
}

// --- calls ----------------------------------------------------------------------

int TollmeterCli::calls(const Context& context, std::ostream& out, std::ostream& err) {
    SqliteFailure failure;
    const std::optional<std::vector<CallRecord>> read = context.records(failure);
    if (!read) {
        return storeFailure(err, failure);
    }
    const std::vector<CallRecord>& records = *read;
    if (context.options.csv) {
        CallCsv csv;
        out << csv.text(records);
        return kExitOk;
    }
    if (context.options.json) {
        Json json = Json::array();
        for (const CallRecord& record : records) {
            Json call;
            call["date"] = m_dates.isoTime(record.date());
            call["direction"] = record.flags() == CallRecord::kIncoming ? "incoming" : "outgoing";
            call["duration_s"] = record.duration();
            call["billed_s"] = CallHelper::calculateBillingSec(record.duration(), context.plan);
            call["name"] = record.person().name();
            call["number"] = record.number();
            call["contact"] = record.person().recordID() != 0;
            json.push_back(std::move(call));
        }
        printJson(out, json);
        return kExitOk;
    }
    for (const CallRecord& record : records) {
        const std::int64_t billed =
            CallHelper::calculateBillingSec(record.duration(), context.plan);
        out << m_dates.isoTime(record.date()) << "  "
            << (record.flags() == CallRecord::kIncoming ? "in " : "out") << "  "
            << padded(lengthText(record.duration()), 9) << "  billed "
            << padded(lengthText(billed), 9) << "  " << record.person().name();
        if (record.person().recordID() != 0) {
            out << " (" << record.number() << ")";
        }
        out << '\n';
    }
    return kExitOk;
}

// --- plans ----------------------------------------------------------------------

int TollmeterCli::plans(const Context& context, std::ostream& out, std::ostream& err) {
    const PlanComparison::Result result =
        PlanComparison::compare(context.from, context.to, context.personFilter(),
                                context.messageType, context.periods, context.entries);
    if (result.status != PlanComparison::Status::OK) {
        return storeFailure(err, result.failure);
    }
    if (context.options.json) {
        Json json = Json::array();
        for (const PlanComparison::Figures& figures : result.plans) {
            Json plan;
            plan["plan"] = figures.plan;
            plan["label"] = BillingPlan::label(figures.plan);
            plan["incoming_s"] = figures.incoming;
            plan["outgoing_s"] = figures.outgoing;
            plan["total_s"] = figures.total();
            json.push_back(std::move(plan));
        }
        printJson(out, json);
        return kExitOk;
    }
    const std::vector<std::int32_t> cheapest = result.cheapest();
    out << "range     " << m_dates.isoTime(context.from) << " to " << m_dates.isoTime(context.to)
        << "\n\n"
        << "   " << padded("plan", 28) << padded("incoming", 12) << padded("outgoing", 12)
        << "total\n";
    for (const PlanComparison::Figures& figures : result.plans) {
        std::string marks;
        if (figures.plan == context.plan) {
            marks += "  your plan";
        }
        if (std::find(cheapest.begin(), cheapest.end(), figures.plan) != cheapest.end()) {
            marks += "  cheapest";
        }
        char code[8];
        std::snprintf(code, sizeof code, "%2d ", figures.plan);
        std::string line = code + padded(BillingPlan::label(figures.plan), 28) +
                           padded(lengthText(figures.incoming), 12) +
                           padded(lengthText(figures.outgoing), 12) +
                           padded(lengthText(figures.total()), 10) + marks;
        line.erase(line.find_last_not_of(' ') + 1);  // no blanks at the ends of lines
        out << line << '\n';
    }
    return kExitOk;
}

// --- forecast -------------------------------------------------------------------

int TollmeterCli::forecast(const Context& context, std::ostream& out, std::ostream& err) {
    // The billing day of billing cycle mode, or, with a fixed start date,
    // that date's day of the month.
    const std::int32_t billingDay = CycleForecast::billingDayOf(
        context.start.saveFromDate, context.start.cycleDay, context.start.from);
    const CycleForecast::Result result = CycleForecast::forecast(
        billingDay, context.now, context.quota, context.personFilter(), context.messageType,
        context.periods, context.entries, context.plan);
    if (result.status == CycleForecast::Status::CalendarFailed) {
        return fail(err, kExitFailure, "cannot make the local calendar");
    }
    if (result.status != CycleForecast::Status::OK) {
        return storeFailure(err, result.failure);
    }
    const CycleForecast::Cycle& cycle = result.cycle;
    const std::optional<std::string> runsOut =
        result.runOutDay ? std::optional(m_dates.isoDate(
                               cycle.dayStarts[static_cast<std::size_t>(*result.runOutDay)]))
                         : std::nullopt;
    if (context.options.json) {
        Json json;
        json["now"] = m_dates.isoTime(result.now);
        json["billing_day"] = billingDay;
        json["cycle_start"] = m_dates.isoTime(cycle.start);
        json["cycle_end"] = m_dates.isoDate(cycle.lastDay());
        json["next_cycle_start"] = m_dates.isoTime(cycle.nextStart);
        json["days_in_cycle"] = cycle.days();
        json["day_of_cycle"] = result.dayOfCycle;
        json["elapsed_days"] = result.elapsedDays;
        json["plan"] = context.plan;
        json["type"] = typeName(context.messageType);
        json["person"] = context.person ? Json(context.person->getFirstNumber()) : Json();
        json["billed_s"] = result.billedSeconds;
        json["pace_s_per_day"] = result.paceSecondsPerDay;
        json["projected_s"] = std::llround(result.projectedSeconds);
        json["quota_s"] = result.quotaSeconds ? Json(*result.quotaSeconds) : Json();
        json["left_s"] = result.leftSeconds;
        json["remaining_days"] = result.remainingDays;
        json["left_per_day_s"] = result.leftPerRemainingDay;
        json["runs_out"] = runsOut ? Json(*runsOut) : Json();
        json["used_up"] = result.usedUp;
        Json days = Json::array();
        std::int64_t cumulative = 0;
        for (std::size_t i = 0; i < result.dailySeconds.size(); ++i) {
            cumulative = CallCounter::saturatingAdd(cumulative, result.dailySeconds[i]);
            Json day;
            day["date"] = m_dates.isoDate(cycle.dayStarts[i]);
            day["billed_s"] = result.dailySeconds[i];
            day["cumulative_s"] = cumulative;
            days.push_back(std::move(day));
        }
        json["days"] = std::move(days);
        printJson(out, json);
        return kExitOk;
    }
    out << "cycle      " << m_dates.isoDate(cycle.start) << " to "
        << m_dates.isoDate(cycle.lastDay()) << " (day " << result.dayOfCycle << " of "
        << cycle.days() << ")\n"
        << "so far     " << lengthText(result.billedSeconds) << " (" << result.billedSeconds
        << " s)\n"
        << "pace       " << minutesText(result.paceSecondsPerDay, 1) << " min per day\n"
        << "projected  " << minutesText(result.projectedSeconds, 0) << " min at the cycle's end\n";
    if (!result.quotaSeconds) {
        out << "quota      none\n";
        return kExitOk;
    }
    out << "quota      " << *result.quotaSeconds / 60 << " min: ";
    if (result.usedUp) {
        out << "used up on " << *runsOut << '\n';
        return kExitOk;
    }
    out << minutesText(static_cast<double>(result.leftSeconds), 0) << " min left, "
        << minutesText(result.leftPerRemainingDay, 1) << " min per day for " << result.remainingDays
        << (result.remainingDays == 1 ? " day\n" : " days\n");
    out << "runs out   " << (runsOut ? "on " + *runsOut + " at this pace" : "not at this pace")
        << '\n';
    return kExitOk;
}

// --- explain --------------------------------------------------------------------

int TollmeterCli::explain(const Context& context, std::ostream& out, std::ostream& err) {
    std::vector<CallExplanation::StoredCall> calls;
    CallExplanation::Status status = CallExplanation::Status::OK;
    SqliteFailure failure;
    std::string where;
    if (context.options.id) {
        char* end = nullptr;
        const std::string& text = *context.options.id;
        const long long id = std::strtoll(text.c_str(), &end, 10);
        if (text.empty() || *end != '\0' || text[0] == '-' || text[0] == '+' || text[0] == ' ') {
            return fail(err, kExitUsage, "--id must be a row number, not '" + text + "'");
        }
        CallExplanation::StoredCall call;
        status = CallExplanation::callWithId(id, call, &failure);
        if (status == CallExplanation::Status::OK) {
            calls.push_back(std::move(call));
        }
        where = "with id " + text;
    } else {
        const std::optional<LocalDates::Day> moment = m_dates.parseMoment(*context.options.at);
        if (!moment) {
            return fail(err, kExitUsage,
                        "--at must be 'YYYY-MM-DD HH:MM' or 'YYYY-MM-DD HH:MM:SS', not '" +
                            *context.options.at + "'");
        }
        status = CallExplanation::callsStartingIn(moment->first, moment->last, calls, &failure);
        where = "at " + *context.options.at;
    }
    if (status == CallExplanation::Status::StoreUnavailable ||
        status == CallExplanation::Status::QueryFailed) {
        return storeFailure(err, failure);
    }
    // The person and the call type choose among the calls of the moment.
    const Person* person = context.personFilter();
    std::erase_if(calls, [&](const CallExplanation::StoredCall& call) {
        if (context.messageType == PlanComparison::kIncomingOnly &&
            call.flags != CallRecord::kIncoming) {
            return true;
        }
        if (context.messageType == PlanComparison::kOutgoingOnly &&
            call.flags != CallRecord::kOutgoing) {
            return true;
        }
        if (person != nullptr) {
            const auto& numbers = person->numSet();
            return !call.address ||
                   std::find(numbers.begin(), numbers.end(), *call.address) == numbers.end();
        }
        return false;
    });
    if (calls.empty()) {
        return fail(err, kExitFailure, "no call " + where);
    }
    auto direction = [](std::int32_t flags) {
        return flags == CallRecord::kIncoming   ? std::string("incoming")
               : flags == CallRecord::kOutgoing ? std::string("outgoing")
                                                : "direction code " + std::to_string(flags);
    };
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
        const CallExplanation e =
            CallExplanation::explain(call, context.periods, context.entries, context.plan);
        const std::string rule = BillingPlan::ruleText(context.plan, call.duration);
        if (context.options.json) {
            Json item;
            item["id"] = call.id;
            item["date"] = m_dates.isoTime(call.date);
            item["number"] = call.address ? Json(*call.address) : Json();
            item["direction"] = direction(call.flags);
            if (e.inAddressBook) {
                Json contact;
                contact["record"] = e.recordID;
                contact["name"] = e.contactName ? Json(*e.contactName) : Json();
                item["contact"] = std::move(contact);
            } else {
                item["contact"] = Json();
            }
            item["length_s"] = call.duration;
            item["billed_s"] = e.billedSeconds;
            item["plan"] = context.plan;
            item["label"] = BillingPlan::label(context.plan);
            item["rule"] = rule;
            item["counts"] = e.counts;
            item["listed"] = e.listed;
            item["dropped_by"] = dropName(e.drop);
            item["entry"] = e.entry ? Json(CallExplanation::entryText(*e.entry)) : Json();
            item["window"] =
                e.entry && e.entry->period() ? Json(e.entry->period()->description()) : Json();
            item["period"] = e.period ? Json(e.period->description()) : Json();
            item["reason"] = e.reasonText();
            json.push_back(std::move(item));
            continue;
        }
        if (!first) {
            out << '\n';
        }
        first = false;
        out << "call       " << call.id << ": " << direction(call.flags) << ", "
            << m_dates.isoTime(call.date) << '\n'
            << "number     " << (call.address ? *call.address : std::string("(none)")) << '\n'
            << "contact    "
            << (!e.inAddressBook ? std::string("none")
                : e.contactName  ? *e.contactName
                                 : std::string("a contact without a name"))
            << '\n'
            << "length     " << call.duration << " s\n"
            << "billed     " << e.billedSeconds << " s under plan " << planText(context.plan)
            << ": " << rule << '\n';
        for (const std::size_t index : e.windowMissed) {
            const Person& entry = context.entries[index];
            out << "passed     excluded entry " << CallExplanation::entryText(entry)
                << ": outside its window " << entry.period()->description() << '\n';
        }
        out << "result     " << e.reasonText() << '\n';
    }
    if (context.options.json) {
        printJson(out, json);
    }
    return kExitOk;
}

}  // namespace tollmeter::cli
