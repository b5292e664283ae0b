// tollmeter-cli as scripts use it: output that does not depend on the
// locale, one JSON vocabulary (every key in the manual page), calls written
// as they are read in every form, local days in zones whose clocks change at
// midnight, the moments of `explain --at`, the person of another writing of
// a number, the forecast of a fixed start date, and the store's failures.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/CallHelper.h"
#include "platform/AddressBook.h"
#include "tests/cli/CliTest.h"
#include "tests/support/MountNamespace.h"
#include "tests/support/TestName.h"

namespace tollmeter::test {

namespace {

using Json = nlohmann::json;

// Checks the program's output as scripts would read it, mostly by parsing its JSON and comparing
// values or whole objects. Tests that depend on the current time run the program in process, where
// the fixture's clock stands at 10:00 on 20 March 2026; tests of the real environment, of
// streaming or of a damaged store start the built program and give it a range. Calls and settings
// added to the test device before a run decide what it counts. The small helpers here parse a
// result, gather keys, split lines and measure the width of text.
Json parse(const Outcome& outcome) {
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    return Json::parse(outcome.out);
}

// Every key of a JSON value, nested ones included.
void collectKeys(const Json& json, std::set<std::string>& keys) {
    // Numbers, strings and null match neither branch and end the recursion. The set folds keys
    // that recur in each element of a list.
    if (json.is_object()) {
        for (const auto& item : json.items()) {
            keys.insert(item.key());
            collectKeys(item.value(), keys);
        }
    } else if (json.is_array()) {
        for (const Json& element : json) {
            collectKeys(element, keys);
        }
    }
}

// Columns of UTF-8 text on a terminal, one per character.
std::size_t columns(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) {
        // Bytes of the form 10xxxxxx continue a character and are not counted: "März" has 5 bytes
        // and 4 columns.
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    // A newline at the end adds no empty line, so "a\nb\n" gives two lines; an empty line in
    // between is kept.
    for (std::string line; std::getline(in, line);) {
        out.push_back(line);
    }
    return out;
}

}  // namespace

// --- Output that does not depend on the locale --------------------------------------------

struct MonthCase {
    const char* locale;
    const char* text;  // the month as the report shows it in the locale
};

class CliMonthTest : public CliTest, public ::testing::WithParamInterface<MonthCase> {};

TEST_P(CliMonthTest, ReportJsonNamesTheMonthAsIsoBesideItsText) {
    ScopedEnvironment locale({{"LC_ALL", std::string(GetParam().locale)}});
    // The one call of that September, so the report has a single month. September is where these
    // locales part: "Sept.", "sep." and "Sep".
    device.addStoredCall("5550002", localTime(2026, 9, 14, 10), 125, kIn);
    const Json report =
        parse(runProcess({"report", "--json", "--from", "2026-09-01", "--to", "2026-09-30"}));
    ASSERT_EQ(report["months"].size(), 1u);
    // The form for programs stays the same in each locale; only month_text follows the language.
    EXPECT_EQ(report["months"][0]["month"], "2026-09");
    EXPECT_EQ(report["months"][0]["month_text"], GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Locales, CliMonthTest,
                         ::testing::Values(MonthCase{"de_DE.UTF-8", "Sept. 2026"},
                                           MonthCase{"sv_SE.UTF-8", "sep. 2026"},
                                           MonthCase{"en_US.UTF-8", "Sep 2026"}),
                         [](const ::testing::TestParamInfo<MonthCase>& param) {
                             // Test names may hold only letters, digits and underscores, and a
                             // locale such as de_DE.UTF-8 has a dot and a hyphen.
                             return testNameOf(param.param.locale);
                         });

// A number written without its country code belongs to a contact only in
// the contact's region: a cron job without LANG reads it as a number of the
// default region, --region as the application does.
TEST(CliRegion, TheRegionComesFromTheCommandLineBeforeTheLocale) {
    ScopedEnvironment environment(ScopedEnvironment::locale({{"TZ", std::string("UTC")}}));
    ScopedTimeZone zone("UTC");
    TestDevice device;
    device.addContact("Mei", "Tan", std::nullopt, {"+65 9123 4567"});
    device.seed();
    // The contact's number without its +65: only a run that reads it as a number of Singapore
    // finds Mei Tan.
    device.addStoredCall("91234567", localTime(2026, 3, 2, 9), 61, kOut);
    const std::vector<std::string> calls{"calls",      "--json", "--from",
                                         "2026-03-01", "--to",   "2026-03-31"};
    // What is added to the command line, what is added to the child's environment, and the name
    // that the call must then show: the contact's, or the bare number when no contact matches.
    struct Case {
        std::vector<std::string> options;
        std::vector<std::string> environment;
        const char* name;
    };
    for (const Case& c :
         std::vector<Case>{{{}, {}, "91234567"},
                           {{"--region", "SG"}, {}, "Mei Tan"},
                           {{"--region", "sg"}, {}, "Mei Tan"},
                           {{}, {"LC_TELEPHONE=en_SG.UTF-8"}, "Mei Tan"},
                           {{}, {"LANG=en_SG.UTF-8"}, "Mei Tan"},
                           // The command line wins over the locale.
                           {{"--region", "US"}, {"LC_ALL=en_SG.UTF-8"}, "91234567"}}) {
        std::vector<std::string> args = calls;
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Outcome outcome = runProcess(args, c.environment);
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        const Json json = Json::parse(outcome.out);
        ASSERT_EQ(json.size(), 1u);
        EXPECT_EQ(json[0]["name"], c.name)
            << ::testing::PrintToString(c.options) << ::testing::PrintToString(c.environment);
        // In process too, one run after the other.
        EXPECT_EQ(Json::parse(runInProcess(args).out)[0]["name"],
                  c.environment.empty() ? c.name : "91234567");
    }
    // Two letters, but no region that has phone numbers. Status 2 marks a wrong command line,
    // apart from the 1 of a store that cannot be read.
    const Outcome wrong = runProcess({"totals", "--region", "XX"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_EQ(wrong.err,
              "tollmeter-cli: --region must be a country code of phone numbers such as DE or "
              "SG, not 'XX'\n");
}

// --- One JSON vocabulary -------------------------------------------------------------------

TEST_F(CliTest, EachCallOfTheListHasTheIdThatExplainTakes) {
    const Json calls = parse(runInProcess({"calls", "--json"}));
    ASSERT_EQ(calls.size(), 3u);
    // The whole object, so that an extra key fails as well as a missing one. The 61 s are billed
    // as 90: the plan is 60 / 30, a first minute and then blocks of 30 s.
    Json first = Json::parse(R"({"id": 1, "date": "2026-03-02T09:00:00+01:00",
        "direction": "outgoing", "duration_s": 61, "billed_s": 90,
        "name": "J\u00fcrgen Wei\u00df", "number": "+49301234567",
        "contact": {"name": "J\u00fcrgen Wei\u00df"}})");
    // The address book gives out the record number, so it is looked up here instead of being
    // written into the literal.
    first["contact"]["record"] =
        CallHelper::initAddressBook().findPersonMatchingPhoneNumber("+49301234567")->recordID;
    EXPECT_EQ(calls[0], first);
    // A default Json is null. The key has to be there with that value, since reading a const
    // object by a key it lacks is not allowed.
    EXPECT_EQ(calls[1]["contact"], Json());
    for (const Json& call : calls) {
        const Json explained = parse(
            runInProcess({"explain", "--json", "--id", std::to_string(call["id"].get<int>())}));
        ASSERT_EQ(explained.size(), 1u);
        // The same call in the same words.
        for (const char* key :
             {"id", "date", "direction", "duration_s", "billed_s", "number", "contact"}) {
            // Compared value by value, so a script can go from the list to `explain` without
            // translating a key or a number format.
            EXPECT_EQ(explained[0][key], call[key]) << key;
        }
        EXPECT_FALSE(explained[0].contains("length_s"));
    }
}

TEST_F(CliTest, PlansJsonCarriesTheRangeTheOwnersPlanAndTheCheapest) {
    const Json plans = parse(runInProcess({"plans", "--json"}));
    ASSERT_TRUE(plans.is_object()) << plans;
    EXPECT_EQ(plans["from"], "2026-03-01T00:00:00+01:00");
    // The range ends at the fixture's present moment, not at the end of the day or of the cycle.
    EXPECT_EQ(plans["to"], "2026-03-20T10:00:00+01:00");
    EXPECT_EQ(plans["plan"], 4);
    EXPECT_EQ(plans["label"], "60 / 30");
    EXPECT_EQ(plans["type"], "both");
    EXPECT_EQ(plans["person"], Json());
    // A list, because several plans can share the lowest total; it holds their codes in ascending
    // order.
    EXPECT_EQ(plans["cheapest"], Json::parse("[0, 2, 3, 5, 10]"));
    ASSERT_EQ(plans["plans"].size(), 13u);
    // The position in the array is the plan's code, 0 to 12. Plan 4 adds up to 150 + 1290 = 1440.
    EXPECT_EQ(plans["plans"][4], Json::parse(R"({"plan": 4, "label": "60 / 30",
        "incoming_s": 150, "outgoing_s": 1290, "total_s": 1440})"));
}

TEST_F(CliTest, WithoutAQuotaItsFiguresAreNull) {
    // Replaces the settings with the plan alone, so the quota goes, and with it the exclusion of
    // weekends and of a number. That is why the sum below grows from 1440 by 120 and 300 to 1860.
    device.writeSettings({{"billingplan", "<integer>4</integer>"}});
    const Json forecast = parse(runInProcess({"forecast", "--json"}));
    // Null and not 0: a quota of 0 or nothing left would be a statement about a quota that was not
    // set.
    for (const char* key : {"quota_s", "left_s", "left_per_day_s", "runs_out", "used_up"}) {
        EXPECT_TRUE(forecast[key].is_null()) << key << ": " << forecast[key];
    }
    // The weekend and the number counts too.
    EXPECT_EQ(forecast["billed_s"], 1440 + 120 + 300);
}

TEST_F(CliTest, ThePersonIsTheNumberGivenWithThePersonItFound) {
    // "number" repeats what was typed, blanks included, while "numbers" has the writing that the
    // store uses.
    const Json totals = parse(runInProcess({"totals", "--json", "--person", "+49 30 1234567"}));
    EXPECT_EQ(totals["person"], Json::parse(R"({"number": "+49 30 1234567",
        "name": "J\u00fcrgen Wei\u00df", "numbers": ["+49301234567"]})"));
}

// The keys of every JSON form, each one named in the manual page.
TEST_F(CliTest, EveryJsonKeyIsInTheManualPage) {
    const std::filesystem::path page =
        std::filesystem::path(TOLLMETER_SOURCE_RESOURCES) / "tollmeter-cli.1";
    if (!std::filesystem::exists("/usr/bin/groff")) {
        GTEST_SKIP() << "groff is not installed (Debian package groff-base)";
    }
    // Plain text, words never hyphenated.
    const Outcome rendered = ChildProcess::run(
        "/usr/bin/groff",
        {"-man", "-Tutf8", "-rHY=0", "-P-c", "-P-b", "-P-u", "-P-o", page.string()},
        {"LC_ALL=C.UTF-8"});
    // Stops here on failure, since an empty page would report each key as missing and hide the
    // real cause.
    ASSERT_EQ(rendered.status, 0) << rendered.err;
    // The rendered words, lines joined where groff hyphenated or broke them.
    std::string text;
    // Takes the indent off each line and joins the lines with one blank, so a phrase broken across
    // two lines is found. For a line of blanks only, the start is set to the line's size, which
    // gives an empty string; substr would throw at npos.
    for (const std::string& line : lines(rendered.out)) {
        text += line.substr(line.find_first_not_of(' ') == std::string::npos
                                ? line.size()
                                : line.find_first_not_of(' '));
        text += ' ';
    }

    // Gathered from runs chosen to bring out different parts of the output: a person, several
    // months, a call by time and a call by id.
    std::set<std::string> keys;
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"totals", "--json", "--person", "5550002"},
                                               {"report", "--json", "--from", "2026-02-01"},
                                               {"calls", "--json"},
                                               {"plans", "--json"},
                                               {"forecast", "--json"},
                                               {"explain", "--json", "--at", "2026-03-04 11:00"},
                                               {"explain", "--json", "--id", "4"}}) {
        collectKeys(parse(runInProcess(args)), keys);
    }
    // The output as a whole is not one JSON document, so each line is parsed by itself.
    for (const std::string& line : lines(runInProcess({"calls", "--jsonl"}).out)) {
        collectKeys(Json::parse(line), keys);
    }
    // Set only now, so that the runs above keep the fixture's billing cycle. A fixed start date
    // puts the forecast in its other mode, whose keys have to be in the page as well.
    device.writeSettings({{"lastfromdate", "<real>1767913200</real>"}});
    collectKeys(parse(runInProcess({"forecast", "--json"})), keys);
    // Guards the loop below, which would pass without checking anything if the set were empty.
    EXPECT_GT(keys.size(), 40u);
    for (const std::string& key : keys) {
        // The key must stand as a word of its own, with a blank or a bracket before it and a blank
        // or punctuation after it. The word "plans" therefore does not count as naming "plan".
        const bool named = text.find(" " + key + " ") != std::string::npos ||
                           text.find(" " + key + ",") != std::string::npos ||
                           text.find(" " + key + ")") != std::string::npos ||
                           text.find(" " + key + ";") != std::string::npos ||
                           text.find("(" + key + " ") != std::string::npos ||
                           text.find("(" + key + ",") != std::string::npos ||
                           text.find(" " + key + ".") != std::string::npos ||
                           text.find(" " + key + ":") != std::string::npos;
        EXPECT_TRUE(named) << "the key " << key << " is not in " << page;
    }
    // The region's sources, and no stray text where a status is told.
    for (const char* word : {"LC_TELEPHONE", "--region", "--jsonl", "partial"}) {
        EXPECT_NE(text.find(word), std::string::npos) << word;
    }
    EXPECT_EQ(text.find("tollmeter-cli: ."), std::string::npos);
}

// --- Calls written as they are read ---------------------------------------------------------

TEST_F(CliTest, JsonLinesAreTheObjectsOfTheJsonArrayOnePerLine) {
    // The process's clock is the real one: each range is given.
    for (const std::vector<std::string>& filter : std::vector<std::vector<std::string>>{
             {"--from", "2026-03-01", "--to", "2026-03-20"},
             {"--type", "in", "--from", "2026-03-01", "--to", "2026-03-20"},
             {"--person", "+49301234567", "--from", "2026-02-01", "--to", "2026-03-20"},
             {"--from", "2026-02-01", "--to", "2026-03-31"},
             {"--from", "2026-01-01", "--to", "2026-01-31"}}) {
        // Both forms get the same filter, so a difference can only come from the way of writing.
        std::vector<std::string> json{"calls", "--json"};
        std::vector<std::string> jsonl{"calls", "--jsonl"};
        json.insert(json.end(), filter.begin(), filter.end());
        jsonl.insert(jsonl.end(), filter.begin(), filter.end());
        const Json array = parse(runProcess(json));
        const Outcome streamed = runProcess(jsonl);
        ASSERT_EQ(streamed.status, 0) << streamed.err;
        const std::vector<std::string> objects = lines(streamed.out);
        // Has to hold before the loop, which uses one index for both. In January there are no
        // calls: no lines on one side, an empty array on the other.
        ASSERT_EQ(objects.size(), array.size());
        for (std::size_t i = 0; i < objects.size(); ++i) {
            EXPECT_EQ(Json::parse(objects[i]), array[i]);
            EXPECT_EQ(objects[i].find('\n'), std::string::npos);
        }
        // The in-process run writes the same.
        EXPECT_EQ(runInProcess(jsonl).out, streamed.out);
        // Compared as text, not as parsed JSON, so blanks and line breaks have to agree too.
        EXPECT_EQ(runInProcess(json).out, runProcess(json).out);
    }
    // An empty result is still a JSON document, where JSON Lines writes nothing.
    EXPECT_EQ(runInProcess({"calls", "--json", "--from", "2026-01-01", "--to", "2026-01-31"}).out,
              "[]\n");
}

// A store that fails on the way (a damaged page in the middle of the rows)
// fails every form, however much it wrote already.
TEST_F(CliTest, AReadThatFailsMidwayFailsTheRunHoweverMuchItWrote) {
    // 4000 calls, 300 s apart, span 1200000 s, just under 14 days from 1 March, so they lie within
    // the range given below and fill many pages.
    TestDevice::exec(device.storePath(),
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                     "WHERE i < 4000) INSERT INTO call (address, date, duration, flags, id) "
                     "SELECT '5550' || (i % 97), 1772319600 + i * 300, 30 + i % 50, 4 + i % 2, i "
                     "FROM n");
    // Needed to turn a page number into a place in the file.
    const std::int64_t pageSize = TestDevice::queryInt(device.storePath(), "PRAGMA page_size");
    // dbstat has a row for each page of the database. Only leaves are counted; the pages above
    // them just lead there.
    const std::int64_t leaves = TestDevice::queryInt(
        device.storePath(),
        "SELECT count(*) FROM dbstat WHERE name = 'call_date' AND pagetype = 'leaf'");
    // With more than 4 leaves the middle one has others on both sides: of 5, the offset 2 picks
    // the third. A smaller store could fail on the first page and would not test a failure midway.
    ASSERT_GT(leaves, 4);
    const std::int64_t middle =
        TestDevice::queryInt(device.storePath(),
                             "SELECT pageno FROM dbstat WHERE name = 'call_date' AND "
                             "pagetype = 'leaf' ORDER BY path LIMIT 1 OFFSET " +
                                 std::to_string(leaves / 2));
    {
        // The block closes the stream, so the bytes are in the file before the first run reads it.
        std::fstream store(device.storePath(), std::ios::in | std::ios::out | std::ios::binary);
        // SQLite counts pages from 1, so page 1 starts at 0 and, with pages of 4096 bytes, page 7
        // at 24576.
        store.seekp((middle - 1) * pageSize);
        // A b-tree page starts with a byte for its type, which is 2, 5, 10 or 13. 0x7f is none of
        // them, so SQLite reports the page as malformed instead of reading wrong rows from it.
        const std::string garbage(64, '\x7f');
        store.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }
    const std::string failure = "tollmeter-cli: cannot read the call store " +
                                device.storePath().string() +
                                ": database disk image is malformed\n";
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"calls"},
                                               {"calls", "--csv"},
                                               {"calls", "--json"},
                                               {"calls", "--jsonl"},
                                               {"report"},
                                               {"report", "--json"},
                                               {"totals"},
                                               {"plans"}}) {
        // The process's clock is the real one: the range is given.
        std::vector<std::string> ranged = args;
        ranged.insert(ranged.end(), {"--from", "2026-03-01", "--to", "2026-03-20"});
        const Outcome outcome = runProcess(ranged);
        EXPECT_EQ(outcome.status, 1) << args.back();
        EXPECT_EQ(outcome.err, failure) << args.back();
        // What was written before the failure is a part, never a whole: a
        // JSON array is left open.
        if (args.back() == "--json") {
            // accept only tests the text, where parse would throw. Output that is empty is no JSON
            // either, so a form that wrote nothing passes as well.
            EXPECT_FALSE(Json::accept(outcome.out)) << args.front();
        }
    }
}

// A writer killed within its transaction (a daemon killed in a sync) leaves
// a hot journal: the tool rolls it back and reads the store as it was before
// that change, in every command.
class CliHotJournalTest : public CliTest, public testing::WithParamInterface<const char*> {
protected:
    // Hides the base class's SetUp, which therefore has to be called first. The many rows spread
    // the later change over many pages, so there is something real to undo.
    void SetUp() override {
        CliTest::SetUp();
        TestDevice::exec(device.storePath(),
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                         "WHERE i < 4000) INSERT INTO call (address, date, duration, flags, id) "
                         "SELECT '5550002', 1772319600 + i * 300, 30, 4, i FROM n");
    }

    // SQLite keeps the rollback journal beside the database, under its full name with "-journal"
    // added.
    std::filesystem::path journal() const { return device.storePath().string() + "-journal"; }

    // The process's clock is the real one: the range is given.
    static std::vector<std::string> command() {
        // GetParam is static in the parameter interface, so a static function may call it. The
        // parameter is the name of the command.
        return {GetParam(), "--from", "2026-03-01", "--to", "2026-03-20"};
    }
};

TEST_P(CliHotJournalTest, IsRolledBackAndTheStoreReadAsBeforeTheChange) {
    const Outcome before = runProcess(command());
    ASSERT_EQ(before.status, 0) << before.err;
    const std::string seconds = "SELECT total(duration) FROM call";
    // Read before the journal is left: opening the store for a query afterwards could roll the
    // change back and take the work from the program. total() gives 0 for a table without rows,
    // where sum() would give null.
    const std::int64_t secondsBefore = TestDevice::queryInt(device.storePath(), seconds);
    // Alters every row, so a run that read the unfinished change would find each call one second
    // longer.
    leaveHotJournal(device.storePath(), "UPDATE call SET duration = duration + 1");

    const Outcome after = runProcess(command());
    EXPECT_EQ(after.status, 0) << after.err;
    EXPECT_EQ(after.err, "");
    EXPECT_EQ(after.out, before.out);
    // Checked before the query below, which opens the store itself and could remove a journal that
    // the program had left.
    EXPECT_FALSE(std::filesystem::exists(journal()));
    // The raw seconds in the file, which no plan rounds: they show that the store itself was
    // restored, not only the printed figures.
    EXPECT_EQ(TestDevice::queryInt(device.storePath(), seconds), secondsBefore);
}

TEST_P(CliHotJournalTest, InAFolderTheUserMayNotWriteAsksForItsWriter) {
    if (!MountNamespace::available()) {
        GTEST_SKIP() << "no mount namespace for a read-only folder";
    }
    // The whole folder is made read-only, not just the store, because the journal lies in it and
    // undoing the change means deleting the journal.
    const std::filesystem::path folder = device.storePath().parent_path();
    // Shows that a read-only folder alone is no obstacle, so the failure below comes from the
    // journal.
    const Outcome before =
        MountNamespace::runReadOnly(folder, ChildProcess::binary("tollmeter-cli"), command());
    ASSERT_EQ(before.status, 0) << before.err;

    leaveHotJournal(device.storePath(), "UPDATE call SET duration = duration + 1");
    const Outcome after =
        MountNamespace::runReadOnly(folder, ChildProcess::binary("tollmeter-cli"), command());
    // The run fails instead of printing figures from a half-made change, which it can neither undo
    // nor tell apart from finished rows.
    EXPECT_EQ(after.status, 1);
    EXPECT_EQ(after.out, "");
    EXPECT_EQ(after.err, "tollmeter-cli: cannot read the call store " +
                             device.storePath().string() +
                             ": its last writer stopped within a change that only a "
                             "writer can undo (starting Tollmeter or tollwatch once "
                             "does it)\n");
    // The tool left the journal to a writer.
    EXPECT_TRUE(std::filesystem::exists(journal()));
}

INSTANTIATE_TEST_SUITE_P(Commands, CliHotJournalTest,
                         testing::Values("totals", "calls", "report", "plans"),
                         [](const testing::TestParamInfo<const char*>& param) {
                             return std::string(param.param);
                         });

// --- Local days ------------------------------------------------------------------------------

struct DayCase {
    // The zone, the day asked for, and its first and last second as the program writes them. The
    // offsets are part of the expectation, since they differ within a day on which the clocks
    // change.
    const char* zone;
    const char* date;
    const char* first;
    const char* last;
};

class CliDayTest : public ::testing::TestWithParam<DayCase> {};

// A day runs from its first instant to where the next day starts: in
// Santiago, Havana and Beirut the clocks change at midnight.
TEST_P(CliDayTest, ADayEndsWhereTheNextDayStarts) {
    const DayCase& c = GetParam();
    ScopedTimeZone zone(c.zone);
    ScopedEnvironment environment(
        ScopedEnvironment::locale({{"LC_ALL", "en_US.UTF-8"}, {"TZ", std::string(c.zone)}}));
    TestDevice device;
    device.seed();
    // The same date at both ends: `--to` takes in the whole day that it names.
    const Json totals = parse(runProcess({"totals", "--json", "--from", c.date, "--to", c.date}));
    EXPECT_EQ(totals["from"], c.first);
    EXPECT_EQ(totals["to"], c.last);
}

// In Santiago 6 September begins at 01:00, as the hour before is skipped, and has 23 hours; the
// day before ends normally. In Havana midnight comes twice on 1 November, and the day begins with
// the first, at -04:00. Berlin changes in the night, not at midnight, so its day of 25 hours only
// shows two offsets.
INSTANTIATE_TEST_SUITE_P(
    Zones, CliDayTest,
    ::testing::Values(DayCase{"America/Santiago", "2026-09-05", "2026-09-05T00:00:00-04:00",
                              "2026-09-05T23:59:59-04:00"},
                      DayCase{"America/Santiago", "2026-09-06", "2026-09-06T01:00:00-03:00",
                              "2026-09-06T23:59:59-03:00"},
                      DayCase{"America/Havana", "2026-11-01", "2026-11-01T00:00:00-04:00",
                              "2026-11-01T23:59:59-05:00"},
                      DayCase{"Asia/Beirut", "2024-03-31", "2024-03-31T01:00:00+03:00",
                              "2024-03-31T23:59:59+03:00"},
                      DayCase{"Europe/Berlin", "2026-10-25", "2026-10-25T00:00:00+02:00",
                              "2026-10-25T23:59:59+01:00"}),
    [](const ::testing::TestParamInfo<DayCase>& param) {
        // The date belongs to the name because Santiago occurs twice and test names must differ.
        return testNameOf(param.param.zone) + "_" + testNameOf(param.param.date);
    });

TEST(CliDays, ACallJustAfterMidnightIsInOneDayOnly) {
    ScopedTimeZone zone("America/Santiago");
    ScopedEnvironment environment(ScopedEnvironment::locale(
        {{"LC_ALL", "en_US.UTF-8"}, {"TZ", std::string("America/Santiago")}}));
    TestDevice device;
    device.seed();
    // The 6th starts at 01:00, so an end reckoned as 24 hours later would fall at 01:00 on the
    // 7th. It would take in the call at 00:30 and give 180 instead of 60.
    device.addStoredCall("5550002", localTime(2026, 9, 6, 23, 30), 60, kIn);
    device.addStoredCall("5550002", localTime(2026, 9, 7, 0, 30), 120, kIn);
    // The two calls have different lengths, so each total tells which of them was counted.
    auto total = [](const char* day) {
        return parse(runProcess({"totals", "--json", "--from", day, "--to", day}))["total_s"];
    };
    EXPECT_EQ(total("2026-09-06"), 60);
    EXPECT_EQ(total("2026-09-07"), 120);
}

// --- explain --at ------------------------------------------------------------------------

TEST_F(CliTest, ExplainAtTakesTheToolsOwnTimesWithTheirOffset) {
    // Five writings of one moment, 10:00 UTC: 12:00 at +0200 and 05:00 at -05 are both 11:00 in
    // Berlin. They cover Z, offsets with and without a colon, an offset of hours only, and times
    // without seconds.
    for (const char* at :
         {"2026-03-04T11:00:00+01:00", "2026-03-04T10:00:00Z", "2026-03-04T11:00+01:00",
          "2026-03-04T12:00:00+0200", "2026-03-04T05:00-05"}) {
        const Outcome outcome = runInProcess({"explain", "--at", at});
        EXPECT_EQ(outcome.status, 0) << at << ": " << outcome.err;
        // rfind from position 0 can match only at the start, so the call must be the first thing
        // printed.
        EXPECT_EQ(outcome.out.rfind("call       3: incoming, 2026-03-04T11:00:00+01:00\n", 0), 0u)
            << at << ":\n"
            << outcome.out;
    }
    // Each call's own date, as the tool writes it, finds that call.
    for (const Json& call : parse(runInProcess({"calls", "--json"}))) {
        const Json explained =
            parse(runInProcess({"explain", "--json", "--at", call["date"].get<std::string>()}));
        ASSERT_EQ(explained.size(), 1u);
        EXPECT_EQ(explained[0]["id"], call["id"]);
    }
    // No zone is 25 hours from UTC, so this is an error of the command line, not a moment without
    // calls.
    const Outcome wrong = runInProcess({"explain", "--at", "2026-03-04T11:00:00+25:00"});
    EXPECT_EQ(wrong.status, 2);
}

TEST_F(CliTest, ExplainAtATimeThatOccursTwiceListsTheCallsOfBoth) {
    // 25 October 2026, 02:30 in Berlin: first in summer time, an hour later
    // in winter time.
    const TimePoint summer = localTime(2026, 10, 25) + 2 * 3600 + 30 * 60;
    // The moment is reckoned in seconds from midnight, because 02:30 on the clock would not say
    // which of the two is meant. One hour later the clock shows 02:30 again.
    device.addStoredCall("5550002", summer, 40, kIn);
    device.addStoredCall("5550002", summer + 3600, 50, kOut);
    const Outcome outcome = runInProcess({"explain", "--at", "2026-10-25 02:30"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // The two new calls follow the fixture's eight and get the ids 9 and 10; only the offset tells
    // their times apart.
    EXPECT_NE(outcome.out.find("call       9: incoming, 2026-10-25T02:30:00+02:00\n"),
              std::string::npos)
        << outcome.out;
    EXPECT_NE(outcome.out.find("call       10: outgoing, 2026-10-25T02:30:00+01:00\n"),
              std::string::npos)
        << outcome.out;
    // Seconds in the time do not settle which of the two is meant: both calls are still listed.
    const Json json = parse(runInProcess({"explain", "--json", "--at", "2026-10-25 02:30:00"}));
    EXPECT_EQ(json.size(), 2u);
    // With its offset the moment is one of the two.
    EXPECT_EQ(parse(runInProcess({"explain", "--json", "--at", "2026-10-25T02:30+01:00"})).size(),
              1u);
}

// --- The person ---------------------------------------------------------------------------

TEST_F(CliTest, APersonsNumberInAnotherWritingFindsTheGroupOfThatNumber) {
    // One contact, two numbers that are not the same number: two persons in
    // the store, as on the contact screen.
    device.addContact("Lena", "Vogel", std::nullopt, {"+49301112222", "+491711234567"});
    // Billed 300 s here and 90 s for the other number's 61 s, so a total of 390 would show that
    // the contact's two numbers were counted together.
    device.addStoredCall("+49301112222", localTime(2026, 3, 9, 9), 300, kOut);
    device.addStoredCall("+491711234567", localTime(2026, 3, 12, 9), 61, kOut);
    // The last two writings have no country code and are the same number only when read in
    // Germany, hence the region in the command.
    for (const char* number :
         {"+49301112222", "+49 30 111 2222", "030 1112222", "(030) 111-2222"}) {
        const Outcome outcome =
            runInProcess({"totals", "--json", "--region", "DE", "--person", number});
        // Looked at before parsing: a number that found nothing would leave a warning here and
        // still end with status 0.
        EXPECT_EQ(outcome.err, "") << number;
        const Json totals = parse(outcome);
        EXPECT_EQ(totals["total_s"], 300) << number;
        EXPECT_EQ(totals["person"]["numbers"], Json::parse(R"(["+49301112222"])")) << number;
    }
    // Needs no region, as the country code is written out. The 61 s are billed as 90.
    EXPECT_EQ(parse(runInProcess({"totals", "--json", "--person", "+49 171 1234567"}))["total_s"],
              90);
}

TEST_F(CliTest, APersonOfNoCallIsSaid) {
    // No calls is an answer and not a failure, so the status stays 0. The warning, with the number
    // as typed, lets the user notice a slip that a total of 0 would hide.
    for (const char* number : {"5559999", "+49 171 0000000"}) {
        const Outcome outcome = runProcess({"totals", "--person", number});
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(
            outcome.err,
            std::string("tollmeter-cli: warning: the call store has no calls of ") + number + "\n");
        EXPECT_NE(outcome.out.find("total     0m (0 s)\n"), std::string::npos) << outcome.out;
    }
}

// --- The forecast of a fixed start date ------------------------------------------------------

// With a fixed start date the forecast is of the application's own range
// and quota: what is left is what the main screen's "Duration Left" shows.
TEST_F(CliTest, WithAFixedStartDateTheForecastIsOfTheApplicationsRange) {
    // Lies before the billing cycle that begins on 1 March, so it counts only if the fixed start
    // date is used.
    device.addStoredCall("5550002", localTime(2026, 2, 12, 10), 300, kOut);
    // The start date has a fraction of a second, as a real number may; the range must still begin
    // at midnight exactly.
    device.writeSettings(
        {{"billingplan", "<integer>4</integer>"},
         {"callquota", "<integer>100</integer>"},
         {"lastfromdate", "<real>" + std::to_string(localTime(2026, 2, 10)) + ".25</real>"}});
    const Json totals = parse(runInProcess({"totals", "--json"}));
    EXPECT_EQ(totals["from"], "2026-02-10T00:00:00+01:00");
    const std::int64_t billed = totals["total_s"].get<std::int64_t>();
    // Together 2220 s, the 37 minutes of the text below. The calls of the weekend and of the
    // otherwise excluded number are in it, since the settings written here name no exclusions.
    EXPECT_EQ(billed, 300 + 60 + 90 + 150 + 300 + 120 + 1200);

    const Json forecast = parse(runInProcess({"forecast", "--json"}));
    EXPECT_EQ(forecast["mode"], "fixed_start_date");
    EXPECT_EQ(forecast["cycle_start"], "2026-02-10T00:00:00+01:00");
    // The range ends now, so there is no next cycle and no billing day to tell.
    EXPECT_EQ(forecast["cycle_end"], "2026-03-20");
    EXPECT_TRUE(forecast["next_cycle_start"].is_null());
    EXPECT_TRUE(forecast["billing_day"].is_null());
    // 19 days from 10 to 28 February and 20 in March. Today is the last of them, which leaves 0
    // days.
    EXPECT_EQ(forecast["days_in_cycle"], 39);
    EXPECT_EQ(forecast["day_of_cycle"], 39);
    EXPECT_EQ(forecast["billed_s"], billed);
    // With no days to come there is nothing to add to what was billed.
    EXPECT_EQ(forecast["projected_s"], billed);
    // The quota of 100 minutes is 6000 s; 3780 s, or 63 minutes, are left.
    EXPECT_EQ(forecast["left_s"], 6000 - billed);
    EXPECT_EQ(forecast["remaining_days"], 0);

    const Outcome text = runInProcess({"forecast"});
    // The pace goes by the time passed, 38 days and 10 hours: 37 minutes over that is 0.96 and
    // shows as 1.0. Divided by 39 whole days it would show as 0.9.
    EXPECT_EQ(text.out,
              "range      2026-02-10 to 2026-03-20 (day 39 of 39): from the fixed start date "
              "to now\n"
              "so far     37m (2220 s)\n"
              "pace       1.0 min per day\n"
              "quota      100 min: 63m left\n");
    // The billing cycle's forecast is told as before.
    device.writeSettings(
        {{"billingplan", "<integer>4</integer>"}, {"callquota", "<integer>100</integer>"}});
    // Without the start date in the settings the mode goes back, so the earlier forecast left
    // nothing behind.
    EXPECT_EQ(parse(runInProcess({"forecast", "--json"}))["mode"], "billing_cycle");
}

// --- Plans and tables ------------------------------------------------------------------------

TEST_F(CliTest, APlanCodeOutsideTheTableIsNamedAndMarksNoPlan) {
    // The table ends at 12, so the code has no label and no rule for billing.
    device.writeSettings({{"billingplan", "<integer>99</integer>"}});
    const Outcome totals = runInProcess({"totals", "--from", "2026-03-02", "--to", "2026-03-02"});
    EXPECT_NE(totals.out.find("plan      99 (unknown plan)\n"), std::string::npos) << totals.out;
    const Outcome plans = runInProcess({"plans"});
    // No row may carry the owner's mark, since none of the plans listed is the owner's.
    EXPECT_EQ(plans.out.find("your plan"), std::string::npos) << plans.out;
    EXPECT_NE(plans.out.find("plan      99 (unknown plan), billed per second\n"), std::string::npos)
        << plans.out;
    const Json json = parse(runInProcess({"plans", "--json"}));
    // The code is kept as it was saved and only the label is null, so a script can still tell
    // which value is unknown.
    EXPECT_EQ(json["plan"], 99);
    EXPECT_TRUE(json["label"].is_null());
}

TEST_F(CliTest, TheReportsColumnsAlignWithMonthNamesOfAnyLetters) {
    ScopedEnvironment locale({{"LC_ALL", std::string("de_DE.UTF-8")}});
    const std::vector<std::string> table =
        lines(runInProcess({"report", "--from", "2026-02-01"}).out);
    // The lines are picked by position below: 3 is the heading, 4 and 5 are the months.
    ASSERT_EQ(table.size(), 7u);
    // The place of the first figure's column. The heading up to there is plain ASCII, so its place
    // in bytes is also its place on the screen.
    const std::size_t column = table[3].find("incoming");
    ASSERT_NE(column, std::string::npos);
    for (const auto& [line, month] : std::vector<std::pair<std::string, std::string>>{
             {table[4], "Feb. 2026"}, {table[5], "M\u00e4rz 2026"}}) {
        ASSERT_EQ(line.rfind(month, 0), 0u) << line;
        // The blanks between the month and its first figure, counted from the end of the month's
        // bytes.
        const std::size_t blanks = line.find_first_not_of(' ', month.size()) - month.size();
        // "März 2026" has 10 bytes but 9 columns, the same as "Feb. 2026". Padding reckoned in
        // bytes would put March's figures one column too far left, which a comparison of byte
        // positions would not show.
        EXPECT_EQ(columns(month) + blanks, column) << line;
    }
}

}  // namespace tollmeter::test
