/*
 * Runs one command of the tool from its arguments to its exit status. run parses the options and
 * settles help, version and the command's name, load then checks the options against each other
 * and fills a Context from the settings and the call store, and one method per command turns that
 * Context into text, JSON or CSV. Figures go to `out`, messages and warnings to `err`. The
 * commands take the Context as const, so what load decided about range, plan, person and
 * exclusions holds for the whole run. The phone region is the one piece of shared state changed on
 * the way: it is set before numbers are looked up and cleared when run returns.
 */
#include "cli/TollmeterCli.h"

#include <nlohmann/json.hpp>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <span>
#include <string_view>
#include <system_error>
#include <tuple>

#include "engine/BillingPlan.h"
#include "engine/CallCounter.h"
#include "engine/CallCsv.h"
#include "engine/CallExplanation.h"
#include "engine/CallHelper.h"
#include "engine/CallType.h"
#include "engine/CountedCallStream.h"
#include "engine/CycleForecast.h"
#include "engine/MonthlyReport.h"
#include "engine/PlanComparison.h"
#include "platform/AddressBook.h"
#include "platform/DeviceLocale.h"
#include "platform/DevicePaths.h"
#include "platform/OwnFile.h"
#include "platform/SqliteDatabase.h"
#include "platform/SqliteStatement.h"
#include "settings/BillingCycle.h"
#include "settings/ExclusionSettings.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsKeys.h"

namespace tollmeter::cli {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kName = "tollmeter-cli";

// A name that is not valid UTF-8 is written with U+FFFD in its place rather
// than failing the whole output.
std::string dumped(const Json& json, int indent) {
    return json.dump(indent, ' ', false, Json::error_handler_t::replace);
}

void printJson(std::ostream& out, const Json& json) {
    out << dumped(json, 2) << '\n';
}

// A JSON array written one element at a time, as printJson writes a whole
// one: "[]" when empty. A run that fails midway leaves it open.
class JsonArrayWriter {
public:
    explicit JsonArrayWriter(std::ostream& out) : m_out(out) {}

    // Each element brings its own separator in front, so the writer need not know whether another
    // one follows: the first opens the bracket, later ones start with a comma.
    void add(const Json& element) {
        m_text.assign(m_count == 0 ? "[\n  " : ",\n  ");
        for (const char c : dumped(element, 2)) {
            m_text.push_back(c);
            // Moves the element two columns in, to the depth it has inside an array. Line breaks
            // within JSON strings are escaped as \n, so the ones met here are layout and no value
            // is changed.
            if (c == '\n') {
                m_text.append("  ");
            }
        }
        m_out << m_text;
        ++m_count;
    }
    // Has to follow the last add, once. After two elements it closes the line and the bracket;
    // with none it writes the whole "[]" itself, since add has not opened anything.
    void finish() { m_out << (m_count == 0 ? "[]\n" : "\n]\n"); }

private:
    // Held by reference, so the stream has to outlive the writer.
    std::ostream& m_out;
    // Kept between calls of add so that its storage can be used again for the next element.
    std::string m_text;
    std::size_t m_count = 0;
};

// Gives back the words that --type accepts, so the "type" of the JSON can be passed to the option
// again; Both is the default branch.
const char* typeName(CallType messageType) {
    switch (messageType) {
        case CallType::Incoming:
            return "in";
        case CallType::Outgoing:
            return "out";
        default:
            return "both";
    }
}

// The plan code comes from the settings file as a plain integer and may lie outside the table. The
// label lookups for it go through this test first, because the code is used to pick a table entry.
bool isPlan(std::int32_t plan) {
    return plan >= 0 && plan < BillingPlan::kCount;
}

// An unknown code is still shown with its number: -1 becomes "-1 (unknown plan)".
std::string planText(std::int32_t plan) {
    return std::to_string(plan) + " (" +
           (isPlan(plan) ? std::string(BillingPlan::label(plan)) : "unknown plan") + ")";
}

// The label of a plan, null for a code outside the table.
Json planLabel(std::int32_t plan) {
    return isPlan(plan) ? Json(BillingPlan::label(plan)) : Json();
}

// A contact of the address book in every JSON form: its record identifier
// and name (null for a contact without one).
Json contactJson(std::int32_t recordID, const std::optional<std::string>& name) {
    Json contact;
    contact["record"] = recordID;
    contact["name"] = name ? Json(*name) : Json();
    return contact;
}

// The columns UTF-8 text takes on a terminal: a wide (East Asian) character
// two, a combining mark none, every other character one.
std::size_t displayWidth(std::string_view text) {
    // U8_NEXT moves `at` past the character it decodes, which is why the loop has no step of its
    // own, and it sets `c` below zero for an ill-formed sequence. The index is 32 bits wide
    // because the ICU macro and its offsets work with that type.
    std::size_t width = 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t at = 0; at < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, at, length, c);
        if (c < 0) {
            ++width;  // a byte that is not UTF-8 shows as one replacement
            continue;
        }
        // Tested before the width, since these characters add no column whatever their East Asian
        // width says. An "e" followed by a combining acute accent therefore counts one column, not
        // two.
        const auto category = static_cast<UCharCategory>(u_charType(c));
        if (category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK ||
            category == U_FORMAT_CHAR) {
            continue;
        }
        // Wide and fullwidth forms take two columns; all other classes, the ambiguous one
        // included, take one. A Latin letter followed by a Chinese character gives 3.
        const auto east = u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH);
        width += east == U_EA_WIDE || east == U_EA_FULLWIDTH ? 2 : 1;
    }
    return width;
}

// Text padded with blanks to `width` columns (names may be longer).
std::string padded(std::string text, std::size_t width) {
    // Measures columns rather than bytes, so names with accents or East Asian characters line up.
    // Text that already fills the width comes back unchanged, with no blank added: "2m 5s" in 9
    // columns gets 4 blanks, a text of 11 columns gets none.
    const std::size_t columns = displayWidth(text);
    if (columns < width) {
        text.append(width - columns, ' ');
    }
    return text;
}

// A flags value that is neither of the two known codes is written with its number, so explain can
// still describe such a row.
std::string directionName(std::int32_t flags) {
    return flags == CallRecord::kIncoming   ? std::string("incoming")
           : flags == CallRecord::kOutgoing ? std::string("outgoing")
                                            : "direction code " + std::to_string(flags);
}

// Rounds to the decimals asked for, it does not cut: 100 seconds give "1.7" with one decimal and
// "2" with none.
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
    // Read once in load. The default end of the range, the billing cycle and the forecast all use
    // this one moment, so they cannot disagree when a run crosses midnight.
    TimePoint now = 0;
    // May be a code outside the plan table; it is kept as the settings give it, and the output
    // helpers test it with isPlan.
    std::int32_t plan = 0;
    std::int32_t quota = 0;
    std::vector<Period> periods;
    std::vector<Person> entries;
    // Where the application's own range starts and in which mode. It gives the default for `from`,
    // and forecast takes its cycle day or fixed date from here.
    BillingCycle::AppStart start;
    TimePoint from = 0;
    TimePoint to = 0;
    CallType messageType = CallType::Both;
    // Empty without --person. When the option is given, load puts a person here even if the store
    // has no call of the number.
    std::optional<Person> person;

    // Points into this Context, so the pointer is good as long as the Context lives and `person`
    // is not assigned again; null means calls of everyone.
    const Person* personFilter() const { return person ? &*person : nullptr; }
    // Both tests ask whether the other direction was chosen alone, so both are true for
    // CallType::Both.
    bool incoming() const { return messageType != CallType::Outgoing; }
    bool outgoing() const { return messageType != CallType::Incoming; }

    // Visits the counted calls of the range, oldest first (the call list's
    // order), as they are read; false when the call store cannot be read to
    // the end (the calls visited are then a part).
    bool forEachCall(const CountedCallStream::Visit& visit, SqliteFailure& failure) const {
        // Passes on type, range, person and exclusions together, so report and calls work from the
        // same selection of calls and differ in what they do with each one.
        return CountedCallStream::forEach(messageType, from, to, personFilter(), {periods, entries},
                                          visit, &failure);
    }

    // The person of --person: the number given, the name and the numbers
    // whose calls are counted.
    Json personJson() const {
        if (!person) {
            return Json();
        }
        Json json;
        // The number is repeated as it was typed, which may differ in writing from the stored ones
        // listed under "numbers".
        json["number"] = options.person.value_or(person->getFirstNumber());
        json["name"] = person->name();
        json["numbers"] = person->numSet();
        return json;
    }

    // What the figures of totals, report and plans are of, the start of
    // their JSON.
    Json queryJson(LocalDates& dates) const {
        // The JSON type is the ordered one, so keys come out in the order of these assignments and
        // the figures a command adds follow them.
        Json json;
        json["from"] = dates.isoTime(from);
        json["to"] = dates.isoTime(to);
        json["plan"] = plan;
        json["label"] = planLabel(plan);
        json["type"] = typeName(messageType);
        json["person"] = personJson();
        return json;
    }
};

TollmeterCli::TollmeterCli() = default;
TollmeterCli::~TollmeterCli() = default;

// Minutes are not broken down into hours and a part that is zero is left out: 3725 gives "62m 5s",
// 120 gives "2m", 45 gives "45s". Zero seconds reach the last line and give "0m".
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

// The commands and the number of plans are spelled out in this text. A new command has to be added
// here as well as to kCommands and the dispatch in run, and a change of the plan table means a
// change of the number here.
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
           "  --region CC     the country of numbers written without a country code\n"
           "                  (default: the locale's: LC_ALL, LC_TELEPHONE, LANG)\n"
           "  --json          JSON for scripts (times in ISO 8601 with the offset,\n"
           "                  durations in seconds)\n"
           "  --jsonl         calls: one JSON object per line\n"
           "  --csv           calls: the CSV of the application's \"Email Data\"\n"
           "  --at 'YYYY-MM-DD HH:MM[:SS]'\n"
           "                  explain: the calls starting in that local minute (or second),\n"
           "                  or at an ISO 8601 time with its offset\n"
           "  --id N          explain: the call of that row of the call store\n"
           "  --help          this text\n"
           "  --version       the name and version of the tool\n"
           "\n"
           "Exit status: 0 done, 1 the device's files could not be read (a part of the\n"
           "output may have been written) or no call was found, 2 wrong use. See\n"
           "tollmeter-cli(1).\n";
}

// Returns the status it was given, so that a caller can write the message and leave in one
// statement.
int TollmeterCli::fail(std::ostream& err, int status, const std::string& message) {
    err << kName << ": " << message << '\n';
    return status;
}

// SQLite puts extended result codes above the low byte, so masking with 0xff finds the primary
// code: 264, the read-only error about recovery, gives 8, which is SQLITE_READONLY. Other failures
// keep the message SQLite gave.
int TollmeterCli::storeFailure(std::ostream& err, const SqliteFailure& failure) {
    // A reader only meets "attempt to write a readonly database" where
    // SQLite would first have to undo the change of a writer that died (a
    // hot journal, a WAL to recover) in a file this user may not write.
    const std::string reason =
        (failure.code & 0xff) == SQLITE_READONLY
            ? "its last writer stopped within a change that only a writer can undo (starting "
              "Tollmeter or tollwatch once does it)"
            : failure.message;
    return fail(err, kExitFailure,
                "cannot read the call store " + DevicePaths::callStore().string() + ": " + reason);
}

// Fills the Context or returns false with the message already written and `status` set; on success
// `status` is left as it was. Checks that need nothing but the options come first, so wrong use is
// reported as such even where no call store exists. The person comes last, because finding it
// reads the store in the chosen region.
bool TollmeterCli::load(const CliOptions& options, Context& context, std::ostream& err,
                        int& status) {
    context.options = options;
    context.now = Clock::now();
    const std::string& command = options.command;
    // Returns false so that a failed check can report and leave load with a single return.
    auto usage = [&](const std::string& message) {
        status = fail(err, kExitUsage, message);
        return false;
    };
    if (options.csv && command != "calls") {
        return usage("--csv is an option of 'calls' only");
    }
    if (options.jsonl && command != "calls") {
        return usage("--jsonl is an option of 'calls' only");
    }
    // Adds the three flags up as 0 or 1; a sum of 2 or 3 means that more than one output form was
    // asked for.
    if (int{options.csv} + int{options.json} + int{options.jsonl} > 1) {
        return usage("--csv, --json and --jsonl cannot go together");
    }
    if ((options.at || options.id) && command != "explain") {
        return usage("--at and --id are options of 'explain' only");
    }
    // The two has_value() results are equal both when neither option is given and when both are,
    // so one comparison refuses both cases.
    if (command == "explain" && (options.at.has_value() == options.id.has_value())) {
        return usage("explain needs --at 'YYYY-MM-DD HH:MM' or --id N (one of them)");
    }
    // These two commands take their moments from elsewhere: forecast from the billing cycle or the
    // fixed date, explain from --at or --id.
    if ((options.from || options.to) && (command == "forecast" || command == "explain")) {
        return usage(command + " has no range: --from and --to do not apply");
    }
    // Without the option the type stays Both, the initial value in Context.
    if (options.type) {
        if (*options.type == "in") {
            context.messageType = CallType::Incoming;
        } else if (*options.type == "out") {
            context.messageType = CallType::Outgoing;
        } else if (*options.type == "both") {
            context.messageType = CallType::Both;
        } else {
            return usage("--type must be in, out or both, not '" + *options.type + "'");
        }
    }
    if (options.person && options.person->empty()) {
        return usage("--person needs a number");
    }
    if (options.region) {
        std::string region = *options.region;
        // Changes ASCII letters alone and does not ask the C locale, so "de" becomes "DE" in the
        // same way everywhere. The message below still quotes what the user typed.
        std::transform(region.begin(), region.end(), region.begin(), [](char c) {
            return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        });
        if (!DeviceLocale::isPhoneRegion(region)) {
            return usage(
                "--region must be a country code of phone numbers such as DE or SG, not '" +
                *options.region + "'");
        }
        // Set before the address book is reset and before persons are read, since numbers without
        // a country code are understood by this region. It stays in force beyond load, until run
        // returns.
        DeviceLocale::setPhoneRegion(region);
    }
    // Each is a whole local day with its first and last moment; empty means the option was not
    // given and the default applies.
    std::optional<LocalDates::Day> from;
    std::optional<LocalDates::Day> to;
    // The tuples hold pointers, so one loop body reads each option and writes its result into the
    // matching variable above. In the body `*text` asks whether the option is there and `**text`
    // is its string.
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
    std::error_code ec;
    // symlink_status looks at the link itself, not at its target. A link that leads nowhere thus
    // passes as present and is reported below as a store that cannot be opened, instead of as one
    // not made yet. The error_code form keeps the call from throwing.
    if (!std::filesystem::exists(std::filesystem::symlink_status(storePath, ec))) {
        // A file that is simply absent may also leave an error in `ec`, so that one code is
        // excluded and falls through to the plain message that there is no call store.
        if (ec && ec != std::errc::no_such_file_or_directory) {
            // A folder on the way that this user may not enter.
            const std::string problem = OwnFile::accessProblem(storePath);
            // The explanation from OwnFile is preferred; the system's own text stands in when it
            // has none to give.
            status = storeFailure(err, {SQLITE_CANTOPEN, problem.empty() ? ec.message() : problem});
            return false;
        }
        status = fail(err, kExitFailure,
                      "no call store at " + storePath.string() +
                          " (the application and the daemon make it when they first start)");
        return false;
    }
    {
        // The connection is for checking and lives no longer than this block. `probe` is declared
        // after `store` and so is destroyed before it, the order SQLite wants for a statement and
        // its database.
        SqliteDatabase store;
        if (!store.open(storePath, SqliteDatabase::Mode::Reading)) {
            status = storeFailure(err, {SQLITE_CANTOPEN, store.errorMessage()});
            return false;
        }
        // Preparing makes SQLite read the schema and resolve the table and its columns, so a file
        // that is no database or lacks a column is found here, before output begins. The statement
        // is not stepped, and the limit of 0 asks for no row.
        SqliteStatement probe(store.get(),
                              "select rowid, address, date, duration, flags from call limit 0");
        if (!probe.prepared()) {
            status = storeFailure(err, SqliteFailure::of(probe));
            return false;
        }
    }
    // The numbers of the address book are read in the region of this run,
    // when the first count looks one up (a book read by an earlier run in
    // this process may be of another region).
    AddressBook::resetShared();
    const SettingsFile settings = SettingsFile::load();
    // Unreadable settings do not stop the run: it goes on with default values, and the exit status
    // does not show it, so this warning is the one sign. An unreadable file without a failure text
    // gives no warning.
    if (!settings.readable() && !settings.failure().empty()) {
        err << kName << ": warning: cannot read the settings file "
            << DevicePaths::settingsFile().string() << ": " << settings.failure()
            << "; using the defaults\n";
    }
    // A missing key gives plan 0 and quota 0.
    context.plan = settings.int32Value(SettingsKeys::kBillingPlan, 0);
    context.quota = settings.int32Value(SettingsKeys::kCallQuota, 0);
    context.periods = ExclusionSettings::loadPeriods(settings);
    context.entries = ExclusionSettings::loadEntries(
        settings, ExclusionSettings::Naming::FirstLastOrOrganization);
    // Worked out even when --from is given, because forecast reads the mode and the cycle day from
    // it.
    context.start = BillingCycle::appStart(settings, context.now);
    // A date stands for its first moment as a start and for its last as an end, so the same date
    // given twice covers that whole day. The defaults are single moments: the application's start
    // and now.
    context.from = from ? from->first : context.start.from;
    context.to = to ? to->last : context.now;
    // Checked on the final values, not on the options, so a --to before the application's own
    // start is refused even without --from. A range whose ends are equal passes.
    if (context.from > context.to) {
        return usage("the range is empty: it starts " + m_dates.isoTime(context.from) +
                     " and ends " + m_dates.isoTime(context.to));
    }

    if (options.person) {
        // The person of the store, as the contact screen lists them, that a
        // call from the number would be counted to: for a number of the
        // address book (in any writing) the contact's person whose numbers
        // overlap it, otherwise the person that holds the number.
        std::vector<Person> persons;
        // A store that cannot be read here stops the run; it must not look like a number without
        // calls.
        SqliteFailure failure;
        if (!CallHelper::getUniquePerson(persons, &failure)) {
            status = storeFailure(err, failure);
            return false;
        }
        const std::string& number = *options.person;
        // Stays empty if the number is in no contact, or in one for which contactName gives
        // nothing. The search below then goes by the number alone.
        std::optional<Person> contactCaller;
        if (const ABRecord* record =
                CallHelper::initAddressBook().findPersonMatchingPhoneNumber(number)) {
            if (std::optional<std::string> name = CallHelper::contactName(*record, true)) {
                contactCaller.emplace();
                // Built from the contact's name and record, with the number as typed, so that
                // isEqual can compare it with the persons of the store.
                contactCaller->setName(std::move(*name));
                contactCaller->setRecordID(record->recordID);
                contactCaller->addNumber(number);
            }
        }
        const auto found = std::find_if(persons.begin(), persons.end(), [&](const Person& person) {
            // With a contact the persons are compared as persons, which can find one stored under
            // another writing of the number; without a contact the person has to hold the number
            // itself.
            return contactCaller ? contactCaller->isEqual(person) : person.containsNumber(number);
        });
        if (found != persons.end()) {
            // A copy, since `persons` ends with this block while the Context goes on to the
            // command.
            context.person = *found;
        } else {
            err << kName << ": warning: the call store has no calls of " << number << '\n';
            // A stand-alone person named after the number keeps the filter in force. Leaving
            // `person` empty would turn the filter off and count the calls of everyone.
            Person bare;
            bare.setName(number);
            bare.setRecordID(Person::kNoRecord);
            bare.addNumber(number);
            context.person = std::move(bare);
        }
    }
    return true;
}

// The order of the checks decides what wins: a parse error comes before everything, then --help,
// which ignores the command, then --version, then the command's name. The device's files are first
// looked at in load, so help and version work without them.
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
        // TOLLMETER_VERSION has to be a string literal, because it is joined with its neighbours
        // when the program is compiled.
        out << kName << " " TOLLMETER_VERSION "\n";
        return kExitOk;
    }
    if (options.command.empty()) {
        return fail(err, kExitUsage, "no command given (try 'tollmeter-cli --help')");
    }
    // The dispatch at the end of run tests five of these names and takes the sixth, explain, for
    // granted. A name added here without a branch there would run explain.
    static const char* const kCommands[] = {"totals", "report",   "calls",
                                            "plans",  "forecast", "explain"};
    if (std::none_of(std::begin(kCommands), std::end(kCommands),
                     [&](const char* name) { return options.command == name; })) {
        return fail(err, kExitUsage,
                    "unknown command '" + options.command + "' (try 'tollmeter-cli --help')");
    }
    // The region chosen for this run, given back at its end.
    struct RegionOfTheRun {
        // A destructor does this so that each return below clears the region, those after a failed
        // load included. A later run in the same process then starts without the region chosen
        // now.
        ~RegionOfTheRun() { DeviceLocale::setPhoneRegion(std::nullopt); }
    } regionOfTheRun;
    // Lives to the end of run, so the pointers that personFilter gives out stay good while a
    // command works.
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
    // Filled in when the count fails; an empty optional is the sign of that, as a range without
    // calls is a valid result of zero.
    SqliteFailure failure;
    const std::optional<CallCounter::Totals> totals = CallHelper::countCallsFrom(
        context.messageType, context.from, context.to, context.personFilter(),
        {context.periods, context.entries}, context.plan, nullptr, &failure);
    if (!totals) {
        return storeFailure(err, failure);
    }
    const std::int64_t incoming = totals->incoming;
    const std::int64_t outgoing = totals->outgoing;
    const std::int64_t total = totals->total();
    // The JSON has both directions whatever --type says, so scripts find the same keys in every
    // run. The text form below leaves out the direction that was not asked for.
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
    // Used for the months and for the total, so both carry the same four keys.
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
    // The calendar is replaced in the locale before MonthlyReport is made from it, since that
    // object does the grouping; the language of the locale stays.
    if (context.options.json) {
        UErrorCode status = U_ZERO_ERROR;
        locale.setKeywordValue("calendar", "gregorian", status);
    }
    MonthlyReport monthly(locale);
    // Runs parallel to the report's months: entry i is the date of the first call of month i. It
    // is needed because the ISO month is made from a moment, not from the month's name.
    std::vector<TimePoint> firstDates;
    SqliteFailure failure;
    const bool read = context.forEachCall(
        [&](const CallRecord& record, std::int64_t) {
            // add has to come before the comparison, because a longer month list is how a new
            // month is noticed. With calls on 3 May, 9 May and 1 June, the first and the third are
            // pushed, giving one date per month.
            monthly.add(record, context.plan);
            if (monthly.result().months.size() > firstDates.size()) {
                firstDates.push_back(record.date());
            }
            return true;
        },
        failure);
    // Nothing has been written to `out` yet, so in contrast to the calls command a failure here
    // leaves no partial output.
    if (!read) {
        return storeFailure(err, failure);
    }
    const MonthlyReport::Result& result = monthly.result();
    if (context.options.json) {
        Json json = context.queryJson(m_dates);
        Json months = Json::array();
        for (std::size_t i = 0; i < result.months.size(); ++i) {
            Json row;
            row["month"] = m_dates.isoMonth(firstDates[i]);
            row["month_text"] = result.months[i].text;
            row.update(figures(result.months[i].figures));
            months.push_back(std::move(row));
        }
        json["months"] = std::move(months);
        json["total"] = figures(result.total);
        printJson(out, json);
        return kExitOk;
    }
    // Two blanks follow the longest name, and 12 columns is the least: a longest name of 9 columns
    // keeps 12, one of 13 makes 15.
    std::size_t monthWidth = 12;
    for (const MonthlyReport::Month& month : result.months) {
        monthWidth = std::max(monthWidth, displayWidth(month.text) + 2);
    }
    // Fits the 20 columns of its heading: 3725 seconds in 14 calls give "62m 5s (14)" and 9
    // blanks. The outgoing figures end the line and are written without padding.
    auto cell = [](std::int64_t seconds, std::int64_t calls) {
        return padded(lengthText(seconds) + " (" + std::to_string(calls) + ")", 20);
    };
    out << "range     " << m_dates.isoTime(context.from) << " to " << m_dates.isoTime(context.to)
        << '\n'
        << "plan      " << planText(context.plan) << "\n\n"
        << padded("month", monthWidth) << padded("incoming (count)", 20) << "outgoing (count)\n";
    for (const MonthlyReport::Month& month : result.months) {
        out << padded(month.text, monthWidth)
            << cell(month.figures.durationIncoming, month.figures.incomingCount)
            << lengthText(month.figures.durationOutgoing) << " (" << month.figures.outgoingCount
            << ")\n";
    }
    // Without calls there is no total row, and the output ends with the headings.
    if (!result.months.empty()) {
        out << padded("total", monthWidth)
            << cell(result.total.durationIncoming, result.total.incomingCount)
            << lengthText(result.total.durationOutgoing) << " (" << result.total.outgoingCount
            << ")\n";
    }
    return kExitOk;
}

// --- calls ----------------------------------------------------------------------

int TollmeterCli::calls(const Context& context, std::ostream& out, std::ostream& err) {
    // Every form is written call by call as the store gives the calls: a
    // failure after the first of them leaves a part written, and the status
    // and the message on `err` say that it is one.
    SqliteFailure failure;
    // Shared by --json and --jsonl, so a call has the same keys in both and the two differ in
    // layout alone. The billed length is worked out for each call from its own duration and the
    // plan.
    auto callJson = [&](const CallRecord& record, std::int64_t id) {
        Json call;
        call["id"] = id;
        call["date"] = m_dates.isoTime(record.date());
        call["direction"] = directionName(record.flags());
        call["duration_s"] = record.duration();
        call["billed_s"] = CallHelper::calculateBillingSec(record.duration(), context.plan);
        call["name"] = record.person().name();
        call["number"] = record.number();
        // A record identifier of 0 marks a caller without a contact, and "contact" is then null;
        // "name" and "number" are filled in either way.
        call["contact"] = record.person().recordID() != 0
                              ? contactJson(record.person().recordID(), record.person().name())
                              : Json();
        return call;
    };
    if (context.options.csv) {
        // CallCsv's text, line by line: the header, "\n" and a line per
        // call, and a last "\n".
        CallCsv csv;
        // One buffer serves all lines; it has to be emptied for each call because appendLine adds
        // to what is there.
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
        // The closing line break is skipped on failure, and the lines written so far stay in the
        // output.
        if (!read) {
            return storeFailure(err, failure);
        }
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
        // Returns without finish, so the bracket stays open and a JSON parser refuses the part as
        // incomplete instead of taking it for the whole list.
        if (!read) {
            return storeFailure(err, failure);
        }
        array.finish();
        return kExitOk;
    }
    // Each line is a complete value, so after a failure midway the lines already written can still
    // be parsed one by one; the exit status tells that some may be missing.
    if (context.options.jsonl) {
        const bool read = context.forEachCall(
            [&](const CallRecord& record, std::int64_t id) {
                out << dumped(callJson(record, id), -1) << '\n';
                return true;
            },
            failure);
        return read ? kExitOk : storeFailure(err, failure);
    }
    const bool read = context.forEachCall(
        [&](const CallRecord& record, std::int64_t) {
            const std::int64_t billed =
                CallHelper::calculateBillingSec(record.duration(), context.plan);
            out << m_dates.isoTime(record.date()) << "  "
                << (record.flags() == CallRecord::kIncoming ? "in " : "out") << "  "
                << padded(lengthText(record.duration()), 9) << "  billed "
                << padded(lengthText(billed), 9) << "  " << record.person().name();
            // The number follows the name where the caller has a contact record; for other callers
            // the name stands alone.
            if (record.person().recordID() != 0) {
                out << " (" << record.number() << ")";
            }
            out << '\n';
            return true;
        },
        failure);
    return read ? kExitOk : storeFailure(err, failure);
}

// --- plans ----------------------------------------------------------------------

int TollmeterCli::plans(const Context& context, std::ostream& out, std::ostream& err) {
    // One comparison gives the totals under each plan for the same calls, with the person, type
    // and exclusions of this run, so the rows differ by billing rule alone.
    const PlanComparison::Result result =
        PlanComparison::compare(context.from, context.to, context.personFilter(),
                                context.messageType, {context.periods, context.entries});
    if (result.status != StoreStatus::OK) {
        return storeFailure(err, result.failure);
    }
    // A list, because several plans can share the lowest total; each of them gets the mark.
    const std::vector<std::int32_t> cheapest = result.cheapest();
    if (context.options.json) {
        Json json = context.queryJson(m_dates);
        Json plans = Json::array();
        for (const PlanComparison::Figures& figures : result.plans) {
            Json plan;
            plan["plan"] = figures.plan;
            // The label is taken without isPlan, as these codes come from the comparison's own
            // rows and not from the settings.
            plan["label"] = BillingPlan::label(figures.plan);
            plan["incoming_s"] = figures.incoming;
            plan["outgoing_s"] = figures.outgoing;
            plan["total_s"] = figures.total();
            plans.push_back(std::move(plan));
        }
        json["plans"] = std::move(plans);
        json["cheapest"] = cheapest;
        printJson(out, json);
        return kExitOk;
    }
    out << "range     " << m_dates.isoTime(context.from) << " to " << m_dates.isoTime(context.to)
        << '\n';
    if (!isPlan(context.plan)) {
        // Such a code bills as plan 0 does, and none of the rows is it.
        out << "plan      " << planText(context.plan) << ", billed per second\n";
    }
    // The three blanks stand above the plan code, which takes two digits and a blank in each row,
    // so the headings line up with the columns.
    out << '\n'
        << "   " << padded("plan", 28) << padded("incoming", 12) << padded("outgoing", 12)
        << "total\n";
    for (const PlanComparison::Figures& figures : result.plans) {
        // One row can carry both marks, when the owner's plan is also a cheapest one.
        std::string marks;
        if (figures.plan == context.plan) {
            marks += "  your plan";
        }
        if (std::find(cheapest.begin(), cheapest.end(), figures.plan) != cheapest.end()) {
            marks += "  cheapest";
        }
        // Room for a code of two digits, its blank and the terminator, with some to spare; %2d
        // puts a blank before a single digit, so 7 becomes " 7 ".
        char code[8];
        std::snprintf(code, sizeof code, "%2d ", figures.plan);
        std::string line = code + padded(BillingPlan::label(figures.plan), 28) +
                           padded(lengthText(figures.incoming), 12) +
                           padded(lengthText(figures.outgoing), 12) +
                           padded(lengthText(figures.total()), 10) + marks;
        // A row without marks ends in the padding of its total. The line holds a plan number and
        // so is not all blanks, which means the position found is a real one.
        line.erase(line.find_last_not_of(' ') + 1);  // no blanks at the ends of lines
        out << line << '\n';
    }
    return kExitOk;
}

// --- forecast -------------------------------------------------------------------

int TollmeterCli::forecast(const Context& context, std::ostream& out, std::ostream& err) {
    // The billing cycle of the billing day; with a fixed start date there is
    // no cycle, and the forecast is of the application's own range (the
    // fixed date to now) and quota, as its main screen counts them.
    const bool fixed = context.start.saveFromDate == RangeMode::FixedStartDate;
    // Both branches give the same kind of result, so the output below is shared and `fixed` is
    // asked again just where a cycle has something that a fixed range lacks.
    const CycleForecast::Result result =
        fixed ? CycleForecast::forecastRange(context.start.from, context.now, context.now,
                                             context.quota, context.personFilter(),
                                             context.messageType,
                                             {context.periods, context.entries}, context.plan)
              : CycleForecast::forecast(context.start.cycleDay, context.now, context.quota,
                                        context.personFilter(), context.messageType,
                                        {context.periods, context.entries}, context.plan);
    // Kept apart from the store failures, whose message would blame the call store for a calendar
    // that could not be made.
    if (result.status == StoreStatus::CalendarFailed) {
        return fail(err, kExitFailure, "cannot make the local calendar");
    }
    if (result.status != StoreStatus::OK) {
        return storeFailure(err, result.failure);
    }
    const CycleForecast::Cycle& cycle = result.cycle;
    // runOutDay is an index into the days of the cycle, not a date: 0 is the day the cycle starts.
    // It is empty when the quota does not run out, and so is runsOut then.
    const std::optional<std::string> runsOut =
        result.runOutDay ? std::optional(m_dates.isoDate(
                               cycle.dayStarts[static_cast<std::size_t>(*result.runOutDay)]))
                         : std::nullopt;
    // Tells a missing quota from one with nothing left: the first gives null or "none", the second
    // gives figures.
    const bool quota = result.quotaSeconds.has_value();
    if (context.options.json) {
        Json json;
        json["mode"] = fixed ? "fixed_start_date" : "billing_cycle";
        json["now"] = m_dates.isoTime(result.now);
        // Keys that have no meaning in the current mode are written as null rather than left out,
        // so scripts find the same keys in both modes.
        json["billing_day"] = fixed ? Json() : Json(context.start.cycleDay);
        json["cycle_start"] = m_dates.isoTime(cycle.start);
        // The end is a date because that day still belongs to the cycle; the next start is a
        // moment with its time.
        json["cycle_end"] = m_dates.isoDate(cycle.lastDay());
        json["next_cycle_start"] = fixed ? Json() : Json(m_dates.isoTime(cycle.nextStart));
        json["days_in_cycle"] = cycle.days();
        json["day_of_cycle"] = result.dayOfCycle;
        json["elapsed_days"] = result.elapsedDays;
        json["plan"] = context.plan;
        json["label"] = planLabel(context.plan);
        json["type"] = typeName(context.messageType);
        json["person"] = context.personJson();
        json["billed_s"] = result.billedSeconds;
        json["pace_s_per_day"] = result.paceSecondsPerDay;
        // The projection is a fraction of seconds and is rounded to the nearest whole one, halves
        // away from zero: 5400.5 gives 5401.
        json["projected_s"] = std::llround(result.projectedSeconds);
        json["quota_s"] = quota ? Json(*result.quotaSeconds) : Json();
        json["left_s"] = quota ? Json(result.leftSeconds) : Json();
        json["remaining_days"] = result.remainingDays;
        // With no day left there is nothing to spread the rest over, so the value is null instead
        // of a figure per zero days.
        json["left_per_day_s"] =
            quota && result.remainingDays > 0 ? Json(result.leftPerRemainingDay) : Json();
        json["runs_out"] = runsOut ? Json(*runsOut) : Json();
        json["used_up"] = quota ? Json(result.usedUp) : Json();
        Json days = Json::array();
        std::int64_t cumulative = 0;
        for (std::size_t i = 0; i < result.dailySeconds.size(); ++i) {
            // Adds with a limit, because overflow of a signed integer is undefined in C++. Days of
            // 60, 0 and 120 seconds give running totals of 60, 60 and 180.
            cumulative = CallCounter::saturatingAdd(cumulative, result.dailySeconds[i]);
            Json day;
            // dailySeconds[i] and dayStarts[i] are the same day. The loop is bounded by
            // dailySeconds, so it lists the days that have a figure.
            day["date"] = m_dates.isoDate(cycle.dayStarts[i]);
            day["billed_s"] = result.dailySeconds[i];
            day["cumulative_s"] = cumulative;
            days.push_back(std::move(day));
        }
        json["days"] = std::move(days);
        printJson(out, json);
        return kExitOk;
    }
    if (fixed) {
        out << "range      " << m_dates.isoDate(cycle.start) << " to "
            << m_dates.isoDate(cycle.lastDay()) << " (day " << result.dayOfCycle << " of "
            << cycle.days() << "): from the fixed start date to now\n";
    } else {
        out << "cycle      " << m_dates.isoDate(cycle.start) << " to "
            << m_dates.isoDate(cycle.lastDay()) << " (day " << result.dayOfCycle << " of "
            << cycle.days() << ")\n";
    }
    out << "so far     " << lengthText(result.billedSeconds) << " (" << result.billedSeconds
        << " s)\n"
        << "pace       " << minutesText(result.paceSecondsPerDay, 1) << " min per day\n";
    // Once the cycle has ended there is nothing to project, and the line is left out; the same
    // test guards the last line about the pace.
    if (!result.ended) {
        out << "projected  " << minutesText(result.projectedSeconds, 0)
            << " min at the cycle's end\n";
    }
    if (!quota) {
        out << "quota      none\n";
        return kExitOk;
    }
    // Whole minutes, with the rest cut off: a quota of 6030 seconds shows as 100 min. The JSON has
    // the seconds.
    out << "quota      " << *result.quotaSeconds / 60 << " min: ";
    if (result.usedUp) {
        // Reads runsOut without a test, so it depends on CycleForecast setting runOutDay whenever
        // it sets usedUp. A change there that breaks this pairing would break this line.
        out << "used up on " << *runsOut << '\n';
        return kExitOk;
    }
    out << lengthText(result.leftSeconds) << " left";
    // On the last day there may be no day left to share the rest among, and the line then ends
    // after what is left.
    if (result.remainingDays > 0) {
        out << ", " << minutesText(result.leftPerRemainingDay, 1) << " min per day for "
            << result.remainingDays << (result.remainingDays == 1 ? " day" : " days");
    }
    out << '\n';
    if (!result.ended) {
        out << "runs out   " << (runsOut ? "on " + *runsOut + " at this pace" : "not at this pace")
            << '\n';
    }
    return kExitOk;
}

// --- explain --------------------------------------------------------------------

int TollmeterCli::explain(const Context& context, std::ostream& out, std::ostream& err) {
    std::vector<CallExplanation::StoredCall> calls;
    // Stays OK until a lookup says otherwise; both ways of naming a call, by row and by moment,
    // report through it and add to `calls`.
    StoreStatus status = StoreStatus::OK;
    SqliteFailure failure;
    std::string where;
    if (context.options.id) {
        const std::string& text = *context.options.id;
        std::int64_t id = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
        // from_chars stops at the first character that is no digit and reports success for what
        // came before, so "12x" is caught by comparing `end` with the end of the text. It takes a
        // minus sign, which is refused separately, and a number too large for 64 bits comes back
        // as an error.
        if (text.empty() || text[0] == '-' || error != std::errc() ||
            end != text.data() + text.size()) {
            return fail(err, kExitUsage, "--id must be a row number, not '" + text + "'");
        }
        CallExplanation::StoredCall call;
        status = CallExplanation::callWithId(id, call, &failure);
        // A row that is not found leaves `calls` empty and is reported further down as no call; it
        // is not treated as a failure of the store.
        if (status == StoreStatus::OK) {
            calls.push_back(std::move(call));
        }
        where = "with id " + text;
    } else {
        // A local time that occurs twice (the hour the clocks go back) is
        // both of its moments.
        const std::vector<LocalDates::Day> moments = m_dates.parseMoment(*context.options.at);
        if (moments.empty()) {
            return fail(err, kExitUsage,
                        "--at must be a local time 'YYYY-MM-DD HH:MM[:SS]' or an ISO 8601 time "
                        "with its offset, not '" +
                            *context.options.at + "'");
        }
        // The calls of each moment are gathered in the same vector, so a time that occurs twice
        // gives the calls of both. A failure stops the loop, so that a later success cannot
        // overwrite its status.
        for (const LocalDates::Day& moment : moments) {
            status = CallExplanation::callsStartingIn(moment.first, moment.last, calls, &failure);
            if (status != StoreStatus::OK) {
                break;
            }
        }
        where = "at " + *context.options.at;
    }
    // These two mean that the store could not be asked. Other results go on and end in the calls
    // found or in the message that there are none.
    if (status == StoreStatus::StoreUnavailable || status == StoreStatus::QueryFailed) {
        return storeFailure(err, failure);
    }
    // The person and the call type choose among the calls of the moment.
    const Person* person = context.personFilter();
    // Removes what does not fit the options. A call whose flags are neither incoming nor outgoing
    // survives with --type both alone, since either single direction demands its exact code.
    std::erase_if(calls, [&](const CallExplanation::StoredCall& call) {
        if (context.messageType == CallType::Incoming && call.flags != CallRecord::kIncoming) {
            return true;
        }
        if (context.messageType == CallType::Outgoing && call.flags != CallRecord::kOutgoing) {
            return true;
        }
        if (person != nullptr) {
            const auto& numbers = person->numSet();
            // Compares the stored number as it is written with the person's numbers, so the match
            // is by exact text. A call without a number cannot belong to a person and is removed.
            return !call.address ||
                   std::find(numbers.begin(), numbers.end(), *call.address) == numbers.end();
        }
        return false;
    });
    // Reached both when nothing was found and when the person or type removed everything found;
    // the message and the failure status are the same for both.
    if (calls.empty()) {
        return fail(err, kExitFailure, "no call " + where);
    }
    // These words are part of the JSON that scripts read, so renaming an enumerator should not
    // change them. There is no default branch, which lets a compiler warn when a new Drop has no
    // word here; a value outside the list gives null, as None does.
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
    // Filled during the loop and printed once after it, so the JSON output is an array even for a
    // single call.
    Json json = Json::array();
    bool first = true;
    for (const CallExplanation::StoredCall& call : calls) {
        // Judged with the same periods, entries and plan that load gave to the other commands, so
        // the answer matches what they count.
        const CallExplanation e =
            CallExplanation::explain(call, {context.periods, context.entries}, context.plan);
        const std::string rule = BillingPlan::ruleText(context.plan, call.duration);
        if (context.options.json) {
            Json item;
            item["id"] = call.id;
            item["date"] = m_dates.isoTime(call.date);
            item["number"] = call.address ? Json(*call.address) : Json();
            item["direction"] = directionName(call.flags);
            // Three cases are kept apart: null for a number in no contact, a contact whose name is
            // null, and a contact with its name. The text form below words the same three.
            item["contact"] = e.inAddressBook ? contactJson(e.recordID, e.contactName) : Json();
            item["duration_s"] = call.duration;
            item["billed_s"] = e.billedSeconds;
            item["plan"] = context.plan;
            item["label"] = planLabel(context.plan);
            item["rule"] = rule;
            item["counts"] = e.counts;
            item["listed"] = e.listed;
            item["dropped_by"] = dropName(e.drop);
            item["entry"] = e.entry ? Json(CallExplanation::entryText(*e.entry)) : Json();
            // An excluded entry may have no window, so both the entry and its period are tested
            // before the description is read.
            item["window"] =
                e.entry && e.entry->period() ? Json(e.entry->period()->description()) : Json();
            item["period"] = e.period ? Json(e.period->description()) : Json();
            item["reason"] = e.reasonText();
            json.push_back(std::move(item));
            continue;
        }
        // A blank line separates the calls; it goes before each one but the first, so the output
        // does not end with one.
        if (!first) {
            out << '\n';
        }
        first = false;
        out << "call       " << call.id << ": " << directionName(call.flags) << ", "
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
        // The indexes refer to the entries passed to explain above, so that has to be the vector
        // read here. Each of these entries is expected to have a window, as its description is
        // read without a test.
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
    // The status tells that the question was answered, not that the calls count: a dropped call
    // ends with 0 as well.
    return kExitOk;
}

}  // namespace tollmeter::cli
