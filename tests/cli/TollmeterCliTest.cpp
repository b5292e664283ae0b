// tollmeter-cli over a small fixed device: every command's text and JSON at a
// pinned moment, the real executable's output and errors, the options it
// refuses.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/CallCsv.h"
#include "engine/CallHelper.h"
#include "settings/ExclusionSettings.h"
#include "settings/SettingsFile.h"
#include "tests/cli/CliTest.h"

namespace tollmeter::test {

namespace {

using Json = nlohmann::json;

}  // namespace

// --- Text -------------------------------------------------------------------------------

TEST_F(CliTest, TotalsOfTheApplicationsRange) {
    // Without --from and --to the range runs from the start of the billing cycle to the pinned
    // moment, so the expected text depends on the fixture's clock. Plan 4 bills the first 60 s and
    // then steps of 30 s: 61 s becomes 90 s, 125 s becomes 60 + 3 x 30 = 150 s, and 1200 s stays
    // as it is. Outgoing is therefore 90 + 1200 = 1290 s.
    const Outcome totals = runInProcess({"totals"});
    EXPECT_EQ(totals.status, 0);
    EXPECT_EQ(totals.err, "");
    EXPECT_EQ(totals.out,
              "range     2026-03-01T00:00:00+01:00 to 2026-03-20T10:00:00+01:00\n"
              "plan      4 (60 / 30)\n"
              "incoming  2m 30s (150 s)\n"
              "outgoing  21m 30s (1290 s)\n"
              "total     24m (1440 s)\n");
    // One direction, one person, another range.
    EXPECT_EQ(runInProcess({"totals", "--type", "in", "--from", "2026-02-27"}).out,
              "range     2026-02-27T00:00:00+01:00 to 2026-03-20T10:00:00+01:00\n"
              "plan      4 (60 / 30)\n"
              "incoming  2m 30s (150 s)\n"
              "total     2m 30s (150 s)\n");
    // Both spellings of a value are used here, --from=DATE and --to DATE. A --to day is taken to
    // its last second, so the 28th is included whole. The one call in range lasted 30 s and bills
    // the 60 s minimum, and the incoming line stays, at zero, because no --type was given.
    EXPECT_EQ(
        runInProcess({"totals", "--person", "5550002", "--from=2026-02-01", "--to", "2026-02-28"})
            .out,
        "range     2026-02-01T00:00:00+01:00 to 2026-02-28T23:59:59+01:00\n"
        "plan      4 (60 / 30)\n"
        "person    5550002\n"
        "incoming  0m (0 s)\n"
        "outgoing  1m (60 s)\n"
        "total     1m (60 s)\n");
}

TEST_F(CliTest, ReportCallsPlansForecastAndExplanationAsText) {
    // Starting in February brings in call 7, which gives that month its own row. The March count
    // of outgoing calls is 2, not 3, because the call of 0 s is left out of the counts just as it
    // is left out of the list.
    EXPECT_EQ(runInProcess({"report", "--from", "2026-02-01"}).out,
              "range     2026-02-01T00:00:00+01:00 to 2026-03-20T10:00:00+01:00\n"
              "plan      4 (60 / 30)\n"
              "\n"
              "month       incoming (count)    outgoing (count)\n"
              "Feb 2026    0m (0)              1m (1)\n"
              "Mar 2026    2m 30s (1)          21m 30s (2)\n"
              "total       2m 30s (1)          22m 30s (3)\n");
    // Real length and billed length stand side by side, in order of time. A number with no contact
    // takes the place of the name and is not repeated in brackets.
    EXPECT_EQ(runInProcess({"calls"}).out,
              "2026-03-02T09:00:00+01:00  out  1m 1s      billed 1m 30s     J\u00fcrgen Wei\u00df "
              "(+49301234567)\n"
              "2026-03-03T10:00:00+01:00  in   2m 5s      billed 2m 30s     5550002\n"
              "2026-03-16T18:00:00+01:00  out  20m        billed 20m        J\u00fcrgen Wei\u00df "
              "(+49301234567)\n");
    // The plans bill the same counted calls: 125 s incoming, and 61 s and 1200 s outgoing. Plan 0
    // gives 125 + 1261 = 1386 s, or 23m 6s, and four other plans reach the same total, so a tie
    // marks five rows. Plan 1 rounds to whole minutes: 180 + 120 + 1200 = 1500 s, or 25m. Plan 6
    // bills 61 s as 30 + 6 x 6 = 66 s.
    EXPECT_EQ(runInProcess({"plans"}).out,
              "range     2026-03-01T00:00:00+01:00 to 2026-03-20T10:00:00+01:00\n"
              "\n"
              "   plan                        incoming    outgoing    total\n"
              " 0 Per second                  2m 5s       21m 1s      23m 6s      cheapest\n"
              " 1 Round up to the higher min  3m          22m         25m\n"
              " 2 60 / 1                      2m 5s       21m 1s      23m 6s      cheapest\n"
              " 3 45 / 1                      2m 5s       21m 1s      23m 6s      cheapest\n"
              " 4 60 / 30                     2m 30s      21m 30s     24m         your plan\n"
              " 5 30 / 1                      2m 5s       21m 1s      23m 6s      cheapest\n"
              " 6 30 / 6                      2m 6s       21m 6s      23m 12s\n"
              " 7 60 / 10                     2m 10s      21m 10s     23m 20s\n"
              " 8 60 / 6                      2m 6s       21m 6s      23m 12s\n"
              " 9 30 / 30                     2m 30s      21m 30s     24m\n"
              "10 Free 1st min and per sec    2m 5s       21m 1s      23m 6s      cheapest\n"
              "11 6 / 6                       2m 6s       21m 6s      23m 12s\n"
              "12 10 / 10                     2m 10s      21m 10s     23m 20s\n");
    // 24 minutes in 19 days and 10 hours: 1.2 a day, 38 by the 31st.
    EXPECT_EQ(runInProcess({"forecast"}).out,
              "cycle      2026-03-01 to 2026-03-31 (day 20 of 31)\n"
              "so far     24m (1440 s)\n"
              "pace       1.2 min per day\n"
              "projected  38 min at the cycle's end\n"
              "quota      100 min: 76m left, 6.3 min per day for 12 days\n"
              "runs out   not at this pace\n");
    // The billed line is worked out even though the call is dropped, so the text shows what the
    // call would have cost: 60 s and then eight steps of 30 s make exactly 300 s. The result line
    // names the entry that dropped it.
    EXPECT_EQ(runInProcess({"explain", "--at", "2026-03-04 11:00"}).out,
              "call       3: incoming, 2026-03-04T11:00:00+01:00\n"
              "number     5550009\n"
              "contact    none\n"
              "length     300 s\n"
              "billed     300 s under plan 4 (60 / 30): first 60 s, then 30 s steps: 300 s bills "
              "300 s\n"
              "result     dropped: excluded entry 5550009\n");
    // The id is the row number in the store, here the fourth call added. Its 100 s bill 60 + 2 x
    // 30 = 120 s, the second step being only partly used. The call falls on a Saturday, so the
    // reason is the period and not an entry.
    EXPECT_EQ(runInProcess({"explain", "--id", "4"}).out,
              "call       4: incoming, 2026-03-07T12:00:00+01:00\n"
              "number     +49301234567\n"
              "contact    J\u00fcrgen Wei\u00df\n"
              "length     100 s\n"
              "billed     120 s under plan 4 (60 / 30): first 60 s, then 30 s steps: 100 s bills "
              "120 s\n"
              "result     dropped: excluded period Sat 0000 hrs - Sun 2359 hrs\n");
}

TEST_F(CliTest, TheCheapestPlanIsMarkedAlone) {
    // Within the free first minute: plan 10 bills less than any other.
    device.addStoredCall("5550002", localTime(2026, 3, 18, 10), 40, kIn);
    // The added 40 s bill nothing under plan 10, whose row keeps its 2m 5s incoming, while the
    // per-second plans rise to 165 s. That breaks the tie between the five cheapest plans.
    const std::string plans = runInProcess({"plans"}).out;
    EXPECT_NE(plans.find("10 Free 1st min and per sec    2m 5s       21m 1s      23m 6s      "
                         "cheapest\n"),
              std::string::npos)
        << plans;
    // The first and the last occurrence being at the same place means the word stands there once.
    // Two failed searches would also compare equal, so this relies on the check above having found
    // the word.
    EXPECT_EQ(plans.find("cheapest"), plans.rfind("cheapest"));
}

TEST_F(CliTest, EveryDroppingRuleIsExplained) {
    // The call of 0 s is stored at 08:30:15, so its moment has to be given with seconds, while the
    // others start on a full minute. The line break at the end of each expected text matters:
    // without it "counts" would also match "counts, but bills 0 s".
    for (const auto& [at, result] : std::vector<std::pair<std::string, std::string>>{
             {"2026-03-11 10:00", "result     dropped: its contact has no name\n"},
             {"2026-03-10 08:30:15",
              "result     counts, but bills 0 s and is not listed (a call of 0 s)\n"},
             {"2026-03-16 18:00", "result     counts\n"}}) {
        const std::string text = runInProcess({"explain", "--at", at}).out;
        EXPECT_NE(text.find(result), std::string::npos) << at << "\n" << text;
    }
    // The entry's own window, and an entry passed for its window.
    device.writeSettings({{"billingplan", "<integer>4</integer>"},
                          {"epersoncountNA", "<integer>2</integer>"},
                          {"epersonNA0", "<string>5550002</string>"},
                          {"epersonperiodepersonNA0", "<string>0 9 0 0 17 0</string>"},
                          {"epersonNA1", "<string>555*</string>"},
                          {"epersonperiodepersonNA1", "<string>1 9 0 1 17 0</string>"}});
    // In a stored window the first number is the day counted from Monday, followed by hour and
    // minute, so 0 9 0 is Mon 0900 and 1 9 0 is Tue 0900. 3 March 2026 is a Tuesday: the exact
    // entry matches the number but not the time, and the search goes on to 555*, which matches
    // both. The entry that was passed over is reported before the one that dropped the call.
    EXPECT_EQ(runInProcess({"explain", "--at", "2026-03-03 10:00"}).out,
              "call       2: incoming, 2026-03-03T10:00:00+01:00\n"
              "number     5550002\n"
              "contact    none\n"
              "length     125 s\n"
              "billed     150 s under plan 4 (60 / 30): first 60 s, then 30 s steps: 125 s bills "
              "150 s\n"
              "passed     excluded entry 5550002: outside its window Mon 0900 hrs - Mon 1700 hrs\n"
              "result     dropped: excluded entry 555* within its window Tue 0900 hrs - Tue 1700 "
              "hrs\n");
}

// --- JSON -------------------------------------------------------------------------------

TEST_F(CliTest, JsonHasTheDocumentedKeys) {
    // The whole object is compared, so a key added, lost or renamed fails here. Without --person
    // the key is still present, as null, and durations are plain seconds.
    Json totals = Json::parse(runInProcess({"totals", "--json"}).out);
    EXPECT_EQ(totals, Json::parse(R"({"from": "2026-03-01T00:00:00+01:00",
        "to": "2026-03-20T10:00:00+01:00", "plan": 4, "label": "60 / 30", "type": "both",
        "person": null, "incoming_s": 150, "outgoing_s": 1290, "total_s": 1440})"));

    const Json plans = Json::parse(runInProcess({"plans", "--json"}).out)["plans"];
    ASSERT_TRUE(plans.is_array());
    // A fatal check, because the loop and the lines after it index into the array, and reading
    // past the end of a const array is undefined.
    ASSERT_EQ(plans.size(), 13u);
    for (std::size_t plan = 0; plan < plans.size(); ++plan) {
        const Json& object = plans[plan];
        std::vector<std::string> keys;
        for (const auto& item : object.items()) {
            keys.push_back(item.key());
        }
        // The JSON type used here keeps its keys sorted, so this compares the set of keys in
        // alphabetical order and says nothing about the order in which they were written.
        EXPECT_EQ(keys, (std::vector<std::string>{"incoming_s", "label", "outgoing_s", "plan",
                                                  "total_s"}));
        // The place in the array is the plan's number. The checks below and
        // TheOwnersPlanIsTheTotals depend on this when they take element 4 as the owner's plan.
        EXPECT_EQ(object["plan"], plan);
        EXPECT_EQ(
            object["total_s"].get<std::int64_t>(),
            object["incoming_s"].get<std::int64_t>() + object["outgoing_s"].get<std::int64_t>());
    }
    EXPECT_EQ(plans[4], Json::parse(R"({"plan": 4, "label": "60 / 30", "incoming_s": 150,
        "outgoing_s": 1290, "total_s": 1440})"));
    // Billing by the second leaves the lengths as they are: 125 + 61 + 1200 = 1386 s.
    EXPECT_EQ(plans[0]["total_s"], 1386);

    const Json report = Json::parse(runInProcess({"report", "--json", "--from", "2026-02-01"}).out);
    // Months come oldest first, and a direction without calls is written as zero instead of being
    // left out. February's 30 s call is billed as 60 s.
    EXPECT_EQ(report["months"], Json::parse(R"([
        {"month": "2026-02", "month_text": "Feb 2026", "incoming_s": 0, "incoming_calls": 0,
         "outgoing_s": 60, "outgoing_calls": 1},
        {"month": "2026-03", "month_text": "Mar 2026", "incoming_s": 150, "incoming_calls": 1,
         "outgoing_s": 1290, "outgoing_calls": 2}])"));
    EXPECT_EQ(report["total"]["outgoing_calls"], 3);

    const Json calls = Json::parse(runInProcess({"calls", "--json", "--type", "out"}).out);
    // Two calls and not three, since the outgoing call of 0 s is not listed. The check is fatal
    // because the following lines read the first element.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0]["date"], "2026-03-02T09:00:00+01:00");
    EXPECT_EQ(calls[0]["direction"], "outgoing");
    EXPECT_EQ(calls[0]["duration_s"], 61);
    EXPECT_EQ(calls[0]["billed_s"], 90);
    EXPECT_EQ(calls[0]["name"], "J\u00fcrgen Wei\u00df");
    EXPECT_EQ(calls[0]["number"], "+49301234567");
    EXPECT_EQ(calls[0]["contact"]["name"], "J\u00fcrgen Wei\u00df");

    const Json forecast = Json::parse(runInProcess({"forecast", "--json"}).out);
    EXPECT_EQ(forecast["cycle_start"], "2026-03-01T00:00:00+01:00");
    EXPECT_EQ(forecast["cycle_end"], "2026-03-31");
    // The offset changes from +01:00 to +02:00 because Berlin goes over to summer time on 29
    // March, inside this cycle. The boundary is local midnight, not a fixed number of hours after
    // the start.
    EXPECT_EQ(forecast["next_cycle_start"], "2026-04-01T00:00:00+02:00");
    EXPECT_EQ(forecast["days_in_cycle"], 31);
    // The first day of the cycle is day 1, so the 20th is day 20, even though its last 14 hours
    // are still to come.
    EXPECT_EQ(forecast["day_of_cycle"], 20);
    EXPECT_EQ(forecast["billed_s"], 1440);
    // The pace is taken over the 466 hours gone by and stretched over 31 days of 24 hours: 1440 x
    // 744 / 466 is about 2299. The hour lost to summer time is not subtracted; with 743 hours the
    // result would be 2296.
    EXPECT_EQ(forecast["projected_s"], 2299);
    EXPECT_EQ(forecast["quota_s"], 6000);
    EXPECT_EQ(forecast["left_s"], 4560);
    // Today counts as remaining: the 20th to the 31st are 12 days. The quota of 100 minutes is
    // 6000 s, so 4560 s are left, and 4560 / 12 = 380 s a day.
    EXPECT_EQ(forecast["remaining_days"], 12);
    EXPECT_DOUBLE_EQ(forecast["left_per_day_s"].get<double>(), 380);
    // The projected 2299 s stay below the 6000 s of the quota, so there is no date to give and the
    // key holds null.
    EXPECT_TRUE(forecast["runs_out"].is_null());
    EXPECT_EQ(forecast["used_up"], false);
    // There is one entry for each day up to and including today, with or without calls. Index 1 is
    // therefore 2 March and index 19 is the 20th, whose running sum must equal billed_s.
    ASSERT_EQ(forecast["days"].size(), 20u);
    EXPECT_EQ(forecast["days"][1], Json::parse(R"({"date": "2026-03-02", "billed_s": 90,
        "cumulative_s": 90})"));
    EXPECT_EQ(forecast["days"][19]["cumulative_s"], 1440);

    const Json explained = Json::parse(runInProcess({"explain", "--json", "--id", "4"}).out);
    // The answer is an array even when a single row is asked for by its id.
    ASSERT_EQ(explained.size(), 1u);
    EXPECT_EQ(explained[0]["contact"]["name"], "J\u00fcrgen Wei\u00df");
    EXPECT_EQ(explained[0]["billed_s"], 120);
    // A dropped call keeps its billed_s, so a reader of this JSON has to look at counts before
    // adding anything up.
    EXPECT_EQ(explained[0]["counts"], false);
    EXPECT_EQ(explained[0]["dropped_by"], "excluded_period");
    EXPECT_EQ(explained[0]["period"], "Sat 0000 hrs - Sun 2359 hrs");
    EXPECT_EQ(explained[0]["rule"], "first 60 s, then 30 s steps: 100 s bills 120 s");
}

// The owner's plan in `plans` is what `totals` counts, in every filter.
TEST_F(CliTest, TheOwnersPlanIsTheTotals) {
    // The filters cover no option, a direction, a person and a range that crosses a month. In the
    // last one both commands must reach 60 s for February's call and 90 s for that of 2 March
    // outgoing, and 150 s incoming.
    for (const std::vector<std::string>& filter :
         std::vector<std::vector<std::string>>{{},
                                               {"--type", "in"},
                                               {"--person", "+49301234567"},
                                               {"--from", "2026-02-01", "--to", "2026-03-03"}}) {
        std::vector<std::string> plans{"plans", "--json"};
        std::vector<std::string> totals{"totals", "--json"};
        plans.insert(plans.end(), filter.begin(), filter.end());
        totals.insert(totals.end(), filter.begin(), filter.end());
        // Index 4 is the billing plan in the fixture's settings. If the owner's plan there
        // changes, this index has to change with it.
        const Json owner = Json::parse(runInProcess(plans).out)["plans"][4];
        const Json counted = Json::parse(runInProcess(totals).out);
        for (const char* key : {"incoming_s", "outgoing_s", "total_s"}) {
            EXPECT_EQ(owner[key], counted[key]) << key;
        }
    }
}

// --- The executable ----------------------------------------------------------------------

TEST_F(CliTest, TheExecutableWritesWhatTheCommandsWrite) {
    // The pinned clock exists only in this process, and the executable reads the real one. The
    // commands that work on a range therefore get both ends here; with a default end the two
    // outputs would differ.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"totals", "--from", "2026-03-01", "--to", "2026-03-20"},
             {"totals", "--from", "2026-03-01", "--to", "2026-03-20", "--json"},
             {"plans", "--from", "2026-02-01", "--to", "2026-03-31", "--json"},
             {"report", "--from", "2026-02-01", "--to", "2026-03-31"},
             {"calls", "--from", "2026-02-01", "--to", "2026-03-31", "--csv"},
             {"explain", "--id", "3", "--json"},
             {"--help"},
             {"--version"}}) {
        const Outcome process = runProcess(args);
        const Outcome inProcess = runInProcess(args);
        EXPECT_EQ(process.status, 0) << args.front();
        // A warning would go to the error stream without changing the status, so an empty stream
        // is checked separately.
        EXPECT_EQ(process.err, "");
        EXPECT_EQ(process.out, inProcess.out) << args.front();
    }
    // The version is joined to the text at compile time, so the macro has to be a string literal.
    EXPECT_EQ(runProcess({"--version"}).out, "tollmeter-cli " TOLLMETER_VERSION "\n");
    // The forecast at the real now: a cycle of the real calendar.
    const Outcome forecast = runProcess({"forecast", "--json"});
    // Fatal, with the error text shown, because parsing the output of a failed run would throw and
    // hide the cause.
    ASSERT_EQ(forecast.status, 0) << forecast.err;
    const Json json = Json::parse(forecast.out);
    // The date is not known here, so only relations that hold on any day are checked: one entry
    // per day so far, and a cycle no shorter than the shortest month.
    EXPECT_EQ(json["days"].size(), json["day_of_cycle"].get<std::size_t>());
    EXPECT_GE(json["days_in_cycle"].get<int>(), 28);
}

TEST_F(CliTest, CsvIsTheApplicationsExportByteForByte) {
    const SettingsFile settings = SettingsFile::load();
    std::vector<CallRecord> records;
    // The engine is asked directly for the same calls, with the device's own exclusions and plan
    // 4, and puts them into records. The end is 23:59:59 because that is how the command reads its
    // --to day; another end could select other calls.
    EXPECT_TRUE(CallHelper::countIncomingFrom(
        localTime(2026, 2, 1), localTime(2026, 3, 31, 23, 59, 59), nullptr,
        {ExclusionSettings::loadPeriods(settings),
         ExclusionSettings::loadEntries(settings,
                                        ExclusionSettings::Naming::FirstLastOrOrganization)},
        4, &records));
    const Outcome csv = runProcess(
        {"calls", "--from", "2026-02-01", "--to", "2026-03-31", "--csv", "--type", "in"});
    EXPECT_EQ(csv.status, 0);
    // The duration is the real 125 s and not the billed 150 s, and a number without a contact also
    // fills the name column. The other incoming calls are missing because the exclusions loaded
    // above drop them.
    EXPECT_EQ(csv.out,
              "Name,Number,Date,Duration,Type\n"
              "5550002,5550002,03 Mar 2026 10:00:00 AM,125,INCOMING\n");
    // The literal pins the format, and this comparison ties it to the application's own writer, so
    // a change in one of them alone is noticed.
    EXPECT_EQ(csv.out, CallCsv().text(records));
}

// One command line that must fail, and how it fails.
struct ErrorCase {
    // Becomes part of the test's name, so it must be unique within the suite and made of letters,
    // digits or underscores.
    const char* name;
    std::vector<std::string> args;
    // 2 when the command line itself is wrong, 1 when it is valid but no such call is found.
    int status;
    // Without the program's name in front and the line break at the end; the test adds both.
    const char* message;
};

// The fixture already derives from the test class, so the parameter comes in through the interface
// alone. Each case gets a fresh device, which the cases that search for a call need.
class CliErrorTest : public CliTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(CliErrorTest, OneLineAndAStatus) {
    const ErrorCase& c = GetParam();
    const Outcome outcome = runProcess(c.args);
    EXPECT_EQ(outcome.status, c.status);
    // A refused run leaves standard output empty, so a script that reads it never takes an error
    // for data.
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, std::string("tollmeter-cli: ") + c.message + "\n");
}

// Mistakes in the shape of the command line end with the hint at --help; a bad value or a bad
// combination names what was expected instead. In EmptyRange the end is one second before the
// start, since a --to day lasts until 23:59:59. The id of twenty nines does not fit in 64 bits and
// must be refused, not wrapped round to some other row. A call starts at 11:00, so asking for
// 11:01 shows that the nearest call is not taken.
INSTANTIATE_TEST_SUITE_P(
    Errors, CliErrorTest,
    ::testing::Values(
        ErrorCase{"NoCommand", {}, 2, "no command given (try 'tollmeter-cli --help')"},
        ErrorCase{
            "UnknownCommand", {"total"}, 2, "unknown command 'total' (try 'tollmeter-cli --help')"},
        ErrorCase{"UnknownOption",
                  {"totals", "--bogus"},
                  2,
                  "unknown option '--bogus' (try 'tollmeter-cli --help')"},
        ErrorCase{"MissingValue",
                  {"totals", "--from"},
                  2,
                  "option '--from' needs a value (try 'tollmeter-cli --help')"},
        ErrorCase{"ValueOfAFlag",
                  {"totals", "--json=yes"},
                  2,
                  "option '--json' takes no value (try 'tollmeter-cli --help')"},
        ErrorCase{"OptionTwice",
                  {"totals", "--type", "in", "--type", "out"},
                  2,
                  "option '--type' given twice (try 'tollmeter-cli --help')"},
        ErrorCase{"ASecondCommand",
                  {"totals", "plans"},
                  2,
                  "unexpected argument 'plans' (try 'tollmeter-cli --help')"},
        ErrorCase{"NoSuchDay",
                  {"totals", "--from", "2026-02-30"},
                  2,
                  "--from must be a date YYYY-MM-DD, not '2026-02-30'"},
        ErrorCase{"NotADate",
                  {"totals", "--to", "20.3.2026"},
                  2,
                  "--to must be a date YYYY-MM-DD, not '20.3.2026'"},
        ErrorCase{"EmptyRange",
                  {"totals", "--from", "2026-03-10", "--to", "2026-03-09"},
                  2,
                  "the range is empty: it starts 2026-03-10T00:00:00+01:00 and ends "
                  "2026-03-09T23:59:59+01:00"},
        ErrorCase{"WrongType",
                  {"totals", "--type", "incoming"},
                  2,
                  "--type must be in, out or both, not 'incoming'"},
        ErrorCase{"CsvElsewhere", {"plans", "--csv"}, 2, "--csv is an option of 'calls' only"},
        ErrorCase{"CsvAndJson",
                  {"calls", "--csv", "--json"},
                  2,
                  "--csv, --json and --jsonl cannot go together"},
        ErrorCase{"JsonAndJsonLines",
                  {"calls", "--jsonl", "--json"},
                  2,
                  "--csv, --json and --jsonl cannot go together"},
        ErrorCase{
            "JsonLinesElsewhere", {"report", "--jsonl"}, 2, "--jsonl is an option of 'calls' only"},
        ErrorCase{"RangeOfTheForecast",
                  {"forecast", "--from", "2026-03-01"},
                  2,
                  "forecast has no range: --from and --to do not apply"},
        ErrorCase{"ExplainWithoutACall",
                  {"explain"},
                  2,
                  "explain needs --at 'YYYY-MM-DD HH:MM' or --id N (one of them)"},
        ErrorCase{"ExplainAtADay",
                  {"explain", "--at", "2026-03-04"},
                  2,
                  "--at must be a local time 'YYYY-MM-DD HH:MM[:SS]' or an ISO 8601 time with "
                  "its offset, not '2026-03-04'"},
        ErrorCase{"ExplainANegativeId",
                  {"explain", "--id", "-3"},
                  2,
                  "--id must be a row number, not '-3'"},
        ErrorCase{"ExplainAnIdBeyondAnyRow",
                  {"explain", "--id", "99999999999999999999"},
                  2,
                  "--id must be a row number, not '99999999999999999999'"},
        ErrorCase{"NoCallAtTheMoment",
                  {"explain", "--at", "2026-03-04 11:01"},
                  1,
                  "no call at 2026-03-04 11:01"},
        ErrorCase{"NoCallWithTheId", {"explain", "--id", "99"}, 1, "no call with id 99"}),
    [](const ::testing::TestParamInfo<ErrorCase>& param) { return std::string(param.param.name); });

// Which options each command takes: the others are refused by name.
struct CommandOptionsCase {
    const char* command;
    std::vector<std::string> needed;  // what the command cannot run without
    // Whether --from and --to apply.
    bool range;
    // Whether the output forms --csv and --jsonl apply.
    bool callForms;
    // Whether the command picks a call by --at or --id.
    bool moment;
};

class CliCommandOptionsTest : public CliTest,
                              public ::testing::WithParamInterface<CommandOptionsCase> {};

TEST_P(CliCommandOptionsTest, TakesItsOwnOptionsAndRefusesTheOthers) {
    const CommandOptionsCase& c = GetParam();
    // One option with its value, and what should become of it. The refusal is read only when the
    // option is not taken, so it stays empty for options that suit each command.
    struct Option {
        std::vector<std::string> args;
        bool taken;
        std::string refusal;
    };
    // The message begins with the command's own name, so forecast and explain share this one text.
    const std::string noRange =
        std::string(c.command) + " has no range: --from and --to do not apply";
    const std::vector<Option> options{
        {{"--from", "2026-03-02"}, c.range, noRange},
        {{"--to", "2026-03-19"}, c.range, noRange},
        {{"--csv"}, c.callForms, "--csv is an option of 'calls' only"},
        {{"--jsonl"}, c.callForms, "--jsonl is an option of 'calls' only"},
        {{"--json"}, true, ""},
        {{"--type", "out"}, true, ""},
        {{"--person", "+49301234567"}, true, ""},
        {{"--region", "DE"}, true, ""},
    };
    for (const Option& option : options) {
        std::vector<std::string> args{c.command};
        // What the command needs goes in first. Without it explain would fail for want of a call,
        // and a status of 2 would say nothing about the option under test.
        args.insert(args.end(), c.needed.begin(), c.needed.end());
        args.insert(args.end(), option.args.begin(), option.args.end());
        // Run in this process for the pinned clock: --from and --to are given alone here, and the
        // other end comes from the current cycle. With the real clock, 19 March 2026 could lie
        // before the default start and the range would be empty.
        const Outcome outcome = runInProcess(args);
        if (option.taken) {
            EXPECT_EQ(outcome.status, 0) << option.args[0] << ": " << outcome.err;
        } else {
            EXPECT_EQ(outcome.status, 2) << option.args[0];
            EXPECT_EQ(outcome.err, "tollmeter-cli: " + option.refusal + "\n") << option.args[0];
        }
    }
    // The needed arguments are left out here, since explain wants exactly one of --at and --id and
    // would otherwise get two. Both forms point at the same call, the first row, at 09:00 on 2
    // March.
    for (const std::vector<std::string>& moment :
         {std::vector<std::string>{"--at", "2026-03-02 09:00"},
          std::vector<std::string>{"--id", "1"}}) {
        std::vector<std::string> args{c.command};
        args.insert(args.end(), moment.begin(), moment.end());
        const Outcome outcome = runInProcess(args);
        if (c.moment) {
            EXPECT_EQ(outcome.status, 0) << moment[0] << ": " << outcome.err;
        } else {
            EXPECT_EQ(outcome.status, 2) << moment[0];
            EXPECT_EQ(outcome.err, "tollmeter-cli: --at and --id are options of 'explain' only\n")
                << moment[0];
        }
    }
}

// A new command needs a row here, or its options go unchecked by this suite.
INSTANTIATE_TEST_SUITE_P(Commands, CliCommandOptionsTest,
                         ::testing::Values(CommandOptionsCase{"totals", {}, true, false, false},
                                           CommandOptionsCase{"report", {}, true, false, false},
                                           CommandOptionsCase{"calls", {}, true, true, false},
                                           CommandOptionsCase{"plans", {}, true, false, false},
                                           CommandOptionsCase{"forecast", {}, false, false, false},
                                           CommandOptionsCase{
                                               "explain", {"--id", "1"}, false, false, true}),
                         [](const ::testing::TestParamInfo<CommandOptionsCase>& param) {
                             return std::string(param.param.command);
                         });

TEST_F(CliTest, AStoreThatIsMissingOrDamagedIsReportedAndNeverMade) {
    // The file stays but its table is gone, which tests a store that can be found and not read.
    // The database's own message is passed on after the path.
    TestDevice::exec(device.storePath(), "DROP TABLE call");
    Outcome outcome = runProcess({"totals"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "tollmeter-cli: cannot read the call store " +
                               device.storePath().string() + ": no such table: call\n");
    // The second case, with no file at all, has a message of its own that tells the user where the
    // store comes from.
    std::filesystem::remove(device.storePath());
    outcome = runProcess({"plans", "--json"});
    EXPECT_EQ(outcome.status, 1);
    // Even with --json the error is plain text on the error stream, and no half-written object is
    // left on standard output.
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "tollmeter-cli: no call store at " + device.storePath().string() +
                               " (the application and the daemon make it when they first start)\n");
    // Opening a database can create the file as a side effect. An empty store made that way would
    // turn this clear error into a misleading one on the next run.
    EXPECT_FALSE(std::filesystem::exists(device.storePath()));
}

TEST_F(CliTest, ADamagedSettingsFileGivesTheDefaultsAndAWarning) {
    device.writeFile(device.settingsPath(), "not a property list");
    // The start is given because the executable's default would be the cycle of the real date. The
    // expected sum has the bare lengths, as plan 0 bills by the second, and it still lacks the 60
    // s of the nameless contact: that rule applies without any settings.
    const Outcome outcome = runProcess({"totals", "--from", "2026-03-01", "--json"});
    // Damaged settings are not an error: the run succeeds, and the warning stays out of standard
    // output so that the JSON can still be parsed.
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "tollmeter-cli: warning: cannot read the settings file " +
                               device.settingsPath().string() +
                               ": it is not a property list; using the defaults\n");
    // Plan 0, no exclusions: every call of March, the weekend's too.
    EXPECT_EQ(Json::parse(outcome.out)["total_s"], 61 + 125 + 300 + 100 + 0 + 1200);
}

// No fixture here: help has to work without a device, a store or settings.
TEST(CliHelp, NamesEveryCommandAndOption) {
    const Outcome help = runInProcess({"--help"});
    EXPECT_EQ(help.status, 0);
    // The options are searched for together with their placeholders, so changing a placeholder in
    // the help text fails here too.
    for (const char* word :
         {"totals", "report", "calls", "plans", "forecast", "explain", "--from DATE", "--to DATE",
          "--person NUMBER", "--type in|out|both", "--region CC", "--json", "--jsonl", "--csv",
          "--at", "--id N", "--version", "LC_TELEPHONE", "TOLLMETER_DEVICE_ROOT"}) {
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    }
    // Help asked for after a command is the same general text, and the command itself is not run.
    EXPECT_EQ(runInProcess({"plans", "-h"}).out, help.out);
}

}  // namespace tollmeter::test
