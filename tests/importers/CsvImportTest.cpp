// tollphone import csv: files with a header row, and the application's own
// CSV export read back.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "engine/CallCsv.h"
#include "engine/CallRecord.h"
#include "engine/Person.h"
#include "platform/DeviceLocale.h"
#include "tests/importers/ImportTestSupport.h"
#include "tests/support/ScopedEnvironment.h"

namespace tollmeter::test {

namespace {

// Dates without a zone are read as local time. A zone without clock changes lets the expected
// moment be worked out by taking 8 hours off.
constexpr const char* kZone = "Asia/Singapore";  // UTC+8 all year

// Writes the text as an input file and imports it; the checks are left to the caller. The tests
// set the time zone before they call this, as it decides what a local date means.
CommandOutcome importCsv(const TestDevice& device, const std::string& csv,
                         const std::string& name = "calls.csv") {
    return tollphone({"import", "csv", writeInput(device, name, csv).string()});
}

// Each text describes the same one call in another layout, which is why there is no expected value
// in the case.
struct HeaderCase {
    const char* name;
    const char* csv;
};

class CsvHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

// The zone is set before the import and before localTime, so both turn 14:05:09 into the same
// moment, 1772690709, which one of the cases writes out as @1772690709. Columns that are not
// needed, such as notes or cost, must be passed over without a word in the errors.
TEST_P(CsvHeaderTest, ColumnsAreFoundByTheirNamesInAnyOrder) {
    ScopedTimeZone zone(kZone);
    TestDevice device;
    const CommandOutcome outcome = importCsv(device, GetParam().csv);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(historyRows(device), std::vector<std::string>{historyRow(
                                       "+6591234567", localTime(2026, 3, 5, 14, 5, 9), 65, true)});
}

// The separator is found from the header row, and one inside quotes does not count.
// 'number;date;duration;direction;"cost, EUR"' is split at its semicolons, and the last case, with
// five commas outside quotes against one semicolon, at its commas, so that 'cost;eur' is one name.
// In a file with semicolons the value 0,15 stays one field. The length 1:05 is 65 seconds.
INSTANTIATE_TEST_SUITE_P(
    Headers, CsvHeaderTest,
    ::testing::Values(
        HeaderCase{"Plain",
                   "number,date,duration,direction\n"
                   "+6591234567,2026-03-05 14:05:09,65,outgoing\n"},
        HeaderCase{
            "OtherNamesOtherOrderAndCase",
            "Seconds,Type,Phone Number,Start,Notes\n65,OUT,+6591234567,2026-03-05T14:05:09,x\n"},
        HeaderCase{"BlanksAroundNamesAndValues",
                   " length , time ,phone, direction \n 1:05 , 2026-03-05 14:05:09 , +6591234567 , "
                   "dialled \n"},
        HeaderCase{"ByteOrderMarkAndCrlf",
                   "\xef\xbb\xbfnumber,date,duration,direction\r\n"
                   "+6591234567,2026-03-05 14:05:09,65,outgoing\r\n"},
        HeaderCase{"NoLineEndAfterTheLastRow",
                   "address,start,duration,direction\n+6591234567,@1772690709,65,outgoing"},
        HeaderCase{"BlankLinesBetween",
                   "number,date,duration,direction\n\n+6591234567,2026-03-05 14:05:09,65,out\n\n"},
        HeaderCase{"SemicolonsAsAEuropeanSpreadsheetSavesThem",
                   "\xef\xbb\xbfNumber;Date;Duration;Direction;Cost\r\n"
                   "+6591234567;2026-03-05 14:05:09;65;outgoing;0,15\r\n"},
        HeaderCase{"SemicolonsWithQuotedCommas",
                   "\"number\";\"date\";\"duration\";\"direction\";\"notes, if any\"\n"
                   "\"+6591234567\";\"2026-03-05 14:05:09\";65;out;\"call back, later\"\n"},
        HeaderCase{"CommaInANameStillSemicolons",
                   "number;date;duration;direction;\"cost, EUR\"\n"
                   "+6591234567;2026-03-05 14:05:09;65;out;1,5\n"},
        HeaderCase{"Tabs",
                   "number\tdate\tduration\tdirection\n+6591234567\t2026-03-05 "
                   "14:05:09\t65\toutgoing\n"},
        HeaderCase{"CommasBeatASemicolonInAName",
                   "number,date,duration,direction,\"note; one\",cost;eur\n"
                   "+6591234567,2026-03-05 14:05:09,65,outgoing,x,1\n"}),
    CaseName());

// One row in the spelling under test and the call it must give. The row is always for the same
// number, so the case has none.
struct ValueCase {
    const char* name;
    const char* date;
    const char* duration;
    const char* direction;
    std::int64_t expectedStart;  // in the zone above
    std::int64_t expectedDuration;
    bool outgoing;
};

class CsvValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(CsvValueTest, DatesLengthsAndDirectionsReadAsDocumented) {
    ScopedTimeZone zone(kZone);
    TestDevice device;
    const ValueCase& c = GetParam();
    // The date is put in quotes and the other two values are not, so duration and direction must
    // hold no comma.
    const CommandOutcome outcome =
        importCsv(device, std::string("number,date,duration,direction\n+6591234567,\"") + c.date +
                              "\"," + c.duration + "," + c.direction + "\n");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(historyRows(device),
              std::vector<std::string>{
                  historyRow("+6591234567", c.expectedStart, c.expectedDuration, c.outgoing)});
}

// 2026-03-05 14:05:09 in Singapore is 06:05:09 UTC.
constexpr std::int64_t kLocal = 1772690709;

// 14:05 without seconds means second 0, hence kLocal - 9. In the form of the export the hour
// already runs to 23, so PM adds nothing to 14. 00:30:00 AM is 13 h 35 min 9 s before 14:05:09.
// 07:05:09.750+01:00 is 06:05:09 UTC with the fraction dropped. The length 1:02:05 is 3600 + 120 +
// 5 = 3725. Missed and rejected calls are stored with length 0, whether the field says 65 or is
// empty.
INSTANTIATE_TEST_SUITE_P(
    Values, CsvValueTest,
    ::testing::Values(
        ValueCase{"LocalWithSeconds", "2026-03-05 14:05:09", "65", "incoming", kLocal, 65, false},
        ValueCase{"LocalWithoutSeconds", "2026-03-05 14:05", "65", "in", kLocal - 9, 65, false},
        ValueCase{"IsoUtc", "2026-03-05T06:05:09Z", "65", "received", kLocal, 65, false},
        ValueCase{"IsoWithOffsetAndFraction", "2026-03-05T07:05:09.750+01:00", "65", "INCOMING",
                  kLocal, 65, false},
        ValueCase{"SecondsSince1970", "@1772690709", "65", "Outgoing", kLocal, 65, true},
        ValueCase{"TheExportsForm", "05 Mar 2026 14:05:09 PM", "65", "OUTGOING", kLocal, 65, true},
        ValueCase{"TheExportsFormInTheMorning", "05 Mar 2026 00:30:00 AM", "65", "OUTGOING",
                  kLocal - 13 * 3600 - 35 * 60 - 9, 65, true},
        ValueCase{"MinutesAndSeconds", "2026-03-05 14:05:09", "2:05", "out", kLocal, 125, true},
        ValueCase{"HoursMinutesAndSeconds", "2026-03-05 14:05:09", "1:02:05", "dialed", kLocal,
                  3725, true},
        ValueCase{"MissedHasNoLength", "2026-03-05 14:05:09", "65", "missed", kLocal, 0, false},
        ValueCase{"RejectedHasNoLength", "2026-03-05 14:05:09", "", "Rejected", kLocal, 0, false}),
    CaseName());

// The first name holds a comma, doubled quotes and a line end. If one of them ended the field or
// the row, the columns after it would shift and the number would be wrong. The numbers are stored
// as written, with their blanks or comma.
TEST(CsvImportTest, QuotedFieldsHoldCommasQuotesAndLineEnds) {
    ScopedTimeZone zone(kZone);
    TestDevice device;
    const CommandOutcome outcome = importCsv(
        device,
        "Name,Number,Date,Duration,Type\n"
        "\"Tan, Mei \"\"Mimi\"\"\nat work\",\"+65 9123 4567\",2026-03-05 14:05:09,65,INCOMING\n"
        "Ah Kow,\"9123,4568\",2026-03-05 15:05:09,5,OUTGOING\n");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(historyRows(device),
              (std::vector<std::string>{historyRow("+65 9123 4567", kLocal, 65, false),
                                        historyRow("9123,4568", kLocal + 3600, 5, true)}));
}

// UNKNOWN and an empty field both become the empty number that stands for a withheld caller. The
// two calls differ in start and length, so neither is a copy of the other. The blocked call is
// counted apart and is neither skipped nor unreadable.
TEST(CsvImportTest, BlockedCallsAreLeftOutAndUnknownNumbersWithheld) {
    ScopedTimeZone zone(kZone);
    TestDevice device;
    const CommandOutcome outcome = importCsv(device,
                                             "number,date,duration,direction\n"
                                             "+6591234567,2026-03-05 14:05:09,0,blocked\n"
                                             "UNKNOWN,2026-03-05 14:05:09,12,incoming\n"
                                             ",2026-03-05 14:06:09,13,incoming\n");
    EXPECT_NE(outcome.out.find("added 2 calls, skipped 0 already in the history, could not read "
                               "0; left out 1 blocked call"),
              std::string::npos)
        << outcome.out;
    EXPECT_EQ(historyRows(device),
              (std::vector<std::string>{historyRow("", kLocal, 12, false),
                                        historyRow("", kLocal + 60, 13, false)}));
}

TEST(CsvImportTest, ARowThatCannotBeReadIsToldWithItsLineAndTheRestImported) {
    ScopedTimeZone zone(kZone);
    TestDevice device;
    const CommandOutcome outcome = importCsv(device,
                                             "number,date,duration,direction\n"
                                             "+6591234567,2026-03-05 14:05:09,65,outgoing\n"
                                             "\"+65\n9123\",tomorrow,65,outgoing\n"
                                             "+6591234568,2026-03-05 14:05:09,65,sideways\n"
                                             "+6591234569,2026-03-05 14:05:09\n"
                                             "+6591234570,2026-03-05 14:06:09,65,incoming\n");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_NE(outcome.out.find("added 2 calls, skipped 0 already in the history, could not read 3"),
              std::string::npos)
        << outcome.out;
    EXPECT_EQ(linesWith(outcome.err, "line 3: date 'tomorrow' is none of").size(), 1u)
        << outcome.err;
    EXPECT_EQ(linesWith(outcome.err, "line 5: direction 'sideways' is none of").size(), 1u)
        << outcome.err;
    EXPECT_EQ(linesWith(outcome.err, "line 6: a row of 2 fields, where the header names 4").size(),
              1u)
        << outcome.err;
}

// The application's export, read back: into a fresh device it gives the same
// calls, into the device it came from it adds nothing.
struct ExportCase {
    const char* name;
    // The value of LC_TIME while the test runs, since the dates of the export depend on the
    // locale.
    const char* timeLocale;
};

class CsvExportTest : public ::testing::TestWithParam<ExportCase> {};

// Puts the same five calls in two places, the history of a device and the records given to the
// export, and then reads the export back twice. Into the first device it must add nothing; into a
// fresh one it must give the same rows. Locale and zone are set before anything else because both
// writing and reading the dates depend on them.
TEST_P(CsvExportTest, TheApplicationsExportReadsBackAsTheSameCalls) {
    ScopedEnvironment locale(ScopedEnvironment::locale({{"LC_TIME", GetParam().timeLocale}}));
    ScopedTimeZone zone(kZone);
    TestDevice device;
    struct Call {
        const char* name;
        const char* number;
        std::int64_t date;
        std::int64_t duration;
        bool outgoing;
    };
    // Values that a careless round trip would change: a comma and quotes in names, a name equal to
    // its number, times just after midnight, at noon and a second before noon and midnight, and
    // lengths around a minute and of an hour.
    const std::vector<Call> calls = {
        {"Tan, Mei", "+6591234567", localTime(2026, 3, 7, 0, 30, 1), 59, false},
        {"Ah Kow", "91234568", localTime(2026, 3, 8, 11, 59, 59), 60, true},
        {"91234569", "91234569", localTime(2026, 3, 9, 12, 0, 0), 61, false},
        {"Lee \"Boss\"", "+65 6123 4567", localTime(2026, 12, 31, 23, 59, 59), 3600, true},
        {"UNKNOWN", "UNKNOWN", localTime(2026, 5, 1, 14, 5, 9), 12, false}};
    std::vector<CallRecord> records;
    for (const Call& c : calls) {
        Person person;
        person.setName(c.name);
        person.addNumber(c.number);
        records.push_back(
            CallRecord::initWithPerson(person, c.number, c.date, c.duration,
                                       c.outgoing ? CallRecord::kOutgoing : CallRecord::kIncoming));
        // The phone recorded the withheld call with an empty number.
        device.addCall(std::string(c.number) == "UNKNOWN" ? "" : c.number, c.date, c.duration,
                       c.outgoing);
    }
    CallCsv csv(DeviceLocale::dates());
    const std::string text = csv.text(records);

    // The withheld call is 'UNKNOWN' in the text and has an empty number in the history, and still
    // has to be among the five that are skipped.
    const CommandOutcome again = importCsv(device, text, "data.csv");
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("added 0 calls, skipped 5 already in the history, could not read 0"),
              std::string::npos)
        << again.out << again.err << text;

    // The import above added nothing, so these are still the rows made by addCall and can serve as
    // the expected ones.
    const std::vector<std::string> original = historyRows(device);
    TestDevice fresh;
    const CommandOutcome outcome = importCsv(fresh, text, "data.csv");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(historyRows(fresh), original) << text;
}

INSTANTIATE_TEST_SUITE_P(Locales, CsvExportTest,
                         ::testing::Values(ExportCase{"English", "en_US.UTF-8"},
                                           ExportCase{"German", "de_DE.UTF-8"},
                                           ExportCase{"Japanese", "ja_JP.UTF-8"}),
                         CaseName());

// A local time that happens twice (the autumn hour the clocks go back over)
// is its first moment in every form, the export's as the device tool's:
// the export of a call in that hour reads back as the call.
struct RepeatedHourCase {
    const char* name;
    const char* timeLocale;
};

class CsvRepeatedHourTest : public ::testing::TestWithParam<RepeatedHourCase> {};

// On this date 02:30 in Berlin is both 00:30 UTC, in summer time, and 01:30 UTC, an hour later.
// The text cannot say which one is meant, so the reader has to choose the first. Had it chosen the
// second, the start would be 3600 seconds later and the call would be added as a new one instead
// of skipped.
TEST_P(CsvRepeatedHourTest, TheFirstOfTwoMomentsInEveryForm) {
    ScopedEnvironment locale(ScopedEnvironment::locale({{"LC_TIME", GetParam().timeLocale}}));
    ScopedTimeZone zone("Europe/Berlin");
    const std::int64_t first = 1729989000;  // 2024-10-27 02:30 CEST, 00:30 UTC
    Person person;
    person.setName("Oma");
    person.addNumber("+4930123456");
    CallCsv csv(DeviceLocale::dates());
    const std::vector<CallRecord> records = {
        CallRecord::initWithPerson(person, "+4930123456", first, 300, CallRecord::kOutgoing)};
    const std::string exported = csv.text(records);
    const std::string typed =
        "number,date,duration,direction\n+4930123456,2024-10-27 02:30:00,300,outgoing\n";

    TestDevice device;
    device.addCall("+4930123456", first, 300, true);
    // Both texts can use the one device because neither may add a call, so the second meets the
    // same history as the first.
    for (const std::string& text : {exported, typed}) {
        const CommandOutcome again = importCsv(device, text);
        EXPECT_NE(again.out.find("added 0 calls, skipped 1 already in the history"),
                  std::string::npos)
            << again.out << again.err << text;
    }
    const std::vector<std::string> original = historyRows(device);
    for (const std::string& text : {exported, typed}) {
        // A new device for each text, since in a shared one the second text would find its call
        // there already and prove nothing.
        TestDevice fresh;
        const CommandOutcome outcome = importCsv(fresh, text);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(historyRows(fresh), original) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, CsvRepeatedHourTest,
                         ::testing::Values(RepeatedHourCase{"English", "en_US.UTF-8"},
                                           RepeatedHourCase{"German", "de_DE.UTF-8"}),
                         CaseName());

// Damaged files: one clear line, the history as it was.
struct CsvDamageCase {
    const char* name;
    // Writes the file of the case to the given path. It is a function because two cases compute
    // their bytes and another writes 100 MiB in blocks.
    std::function<void(const std::filesystem::path&)> write;
    const char* message;
};

// Binary mode keeps line ends, zero bytes and invalid UTF-8 just as the case gives them.
void writeText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The returned function owns a copy of the text, as it is called long after the argument is gone.
std::function<void(const std::filesystem::path&)> text(std::string csv) {
    return [csv](const std::filesystem::path& path) { writeText(path, csv); };
}

const std::string kHeader = "number,date,duration,direction\n";

// Rows with distinct numbers and starts a minute apart. The dates are seconds since 1970 after an
// '@', so they mean the same moment in whatever time zone the tests run.
std::string goodRows(int count) {
    std::string rows;
    for (int i = 0; i < count; ++i) {
        rows += "+65912" + std::to_string(10000 + i) + ",@" + std::to_string(1700000000 + 60 * i) +
                ",30,outgoing\n";
    }
    return rows;
}

// A local date, the zone it is read in and a part of the message that must refuse it.
struct LocalTimeCase {
    const char* name;
    const char* zone;
    const char* date;
    const char* message;
};

class CsvLocalTimeTest : public ::testing::TestWithParam<LocalTimeCase> {};

// The file holds just this one row, so an unreadable date leaves nothing to import and the status
// is 1. A skipped hour must not be moved to a nearby moment without a word.
TEST_P(CsvLocalTimeTest, ATimeWithoutAMomentSaysWhy) {
    const LocalTimeCase& c = GetParam();
    ScopedTimeZone zone(c.zone);
    TestDevice device;
    const CommandOutcome outcome =
        importCsv(device, kHeader + "+6591234567," + c.date + ",30,outgoing\n");
    EXPECT_EQ(outcome.status, 1) << outcome.out << outcome.err;
    EXPECT_EQ(linesWith(outcome.err, c.message).size(), 1u) << outcome.err;
    EXPECT_TRUE(historyRows(device).empty());
}

// In Berlin the clocks go from 02:00 to 03:00 that night, on Lord Howe from 02:00 to 02:30, and in
// Sao Paulo from 00:00 to 01:00, so the times in between have no moment. The last two cases are
// another matter: 30 February and hour 24 exist in no zone, so the message is about the form of
// the date and does not mention the clocks.
INSTANTIATE_TEST_SUITE_P(
    Zones, CsvLocalTimeTest,
    ::testing::Values(
        LocalTimeCase{"SpringForwardHour", "Europe/Berlin", "2026-03-29 02:30",
                      "line 2: date '2026-03-29 02:30' does not exist in the time zone "
                      "Europe/Berlin: the clocks skip it"},
        LocalTimeCase{"SpringForwardWithSeconds", "Europe/Berlin", "2026-03-29T02:00:00",
                      "date '2026-03-29T02:00:00' does not exist in the time zone Europe/Berlin"},
        LocalTimeCase{"HalfAnHourSkipped", "Australia/Lord_Howe", "2026-10-04 02:15",
                      "does not exist in the time zone Australia/Lord_Howe"},
        LocalTimeCase{"MidnightSkipped", "America/Sao_Paulo", "2018-11-04 00:30:00",
                      "does not exist in the time zone America/Sao_Paulo"},
        LocalTimeCase{"NoSuchDayIsNoneOfTheForms", "Europe/Berlin", "2026-02-30 10:00",
                      "date '2026-02-30 10:00' is none of YYYY-MM-DD HH:MM[:SS]"},
        LocalTimeCase{"NoSuchHourIsNoneOfTheForms", "Europe/Berlin", "2026-03-29 24:30",
                      "date '2026-03-29 24:30' is none of YYYY-MM-DD HH:MM[:SS]"}),
    CaseName());

class CsvDamageTest : public ::testing::TestWithParam<CsvDamageCase> {};

// No time zone is set here, so the cases must not depend on it: their valid dates use '@' or end
// in Z, and the local one, in July 1969, is before 1970 in each zone.
TEST_P(CsvDamageTest, EndsWithAClearLineAndTheHistoryUnchanged) {
    const CsvDamageCase& c = GetParam();
    TestDevice device;
    // With a call already there, the comparison of bytes below also covers a run that would empty
    // or rewrite the history.
    device.addCall("+6590000000", 1699990000, 42, true);
    const std::string before = fileBytes(device.historyPath());
    const std::filesystem::path file = device.root() / "inputs" / "calls.csv";
    std::filesystem::create_directories(file.parent_path());
    c.write(file);
    const CommandOutcome outcome = tollphone({"import", "csv", file.string()});
    EXPECT_EQ(outcome.status, 1) << outcome.out << outcome.err;
    EXPECT_EQ(linesWith(outcome.err, c.message).size(), 1u) << outcome.err;
    EXPECT_TRUE(onlyToolLines(outcome.err)) << outcome.err;
    EXPECT_LT(outcome.err.size(), 500u) << outcome.err;
    EXPECT_TRUE(fileBytes(device.historyPath()) == before) << "the history changed";
}

INSTANTIATE_TEST_SUITE_P(
    Damage, CsvDamageTest,
    ::testing::Values(
        CsvDamageCase{"GarbageBytes",
                      [](const std::filesystem::path& path) {
                          std::string bytes(4096, '\0');
                          unsigned seed = 11;
                          for (char& c : bytes) {
                              // The seed is fixed, so the bytes are the same in each run. Unsigned
                              // overflow wraps, and the byte comes from bit 16 upwards, where the
                              // sequence repeats less soon than in its low bits.
                              seed = seed * 1103515245 + 12345;
                              c = static_cast<char>(seed >> 16);
                          }
                          // An ordinary first letter rules out a byte order mark, which would lead
                          // to the message about UTF-16 instead.
                          bytes[0] = 'x';
                          writeText(path, bytes);
                      },
                      "is not UTF-8 text: save the file as UTF-8"},
        CsvDamageCase{"EmptyFile", text(""), "the file is empty: no header row"},
        CsvDamageCase{"CutOffInTheLastRow",
                      [](const std::filesystem::path& path) {
                          const std::string whole = kHeader + goodRows(200);
                          // Takes off 'utgoing' and the line end, 8 bytes, so the last row ends in
                          // 'o'. A last row without a line end is fine as long as it can be read;
                          // here it cannot, which marks the file as cut off, and the 199 good rows
                          // are not imported either.
                          writeText(path, whole.substr(0, whole.size() - 8));
                      },
                      "has no line end and cannot be read (direction 'o' is none of"},
        CsvDamageCase{"CutOffInAQuotedField",
                      text(kHeader + goodRows(20) + "\"+6591234567,@1700000000,30,outgoing\n"),
                      "the quoted field that starts on line 22 is not closed"},
        CsvDamageCase{"NotACallFile", text("Date,Description,Amount\n2026-03-05,Coffee,4.50\n"),
                      "names no number column (one of: number, phone, phone number, address)"},
        CsvDamageCase{"NoDurationColumn", text("number,date,direction\n1,@1700000000,in\n"),
                      "names no duration column"},
        CsvDamageCase{"NoDurationColumnBetweenSemicolons",
                      text("number;date;direction\n1;@1700000000;in\n"),
                      "the header row 'number;date;direction' names no duration column"},
        CsvDamageCase{"DateNotADate", text(kHeader + "1,soon,5,in\n"),
                      "line 2: date 'soon' is none of"},
        // A long text is shown cut after 40 bytes, before the character the
        // cut would split.
        CsvDamageCase{"ALongDateNotADate",
                      text(kHeader + "1," + std::string(39, 'x') + "\u00e9later,5,in\n"),
                      "line 2: date 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...' is none of"},
        CsvDamageCase{"DurationNotANumber", text(kHeader + "1,@1700000000,five,in\n"),
                      "line 2: duration 'five' is not a length"},
        CsvDamageCase{"SecondsOfMoreThan59", text(kHeader + "1,@1700000000,1:75,in\n"),
                      "line 2: duration '1:75' is not a length"},
        CsvDamageCase{"MissingFields", text(kHeader + "1,@1700000000\n"),
                      "line 2: a row of 2 fields, where the header names 4"},
        CsvDamageCase{"DateBefore1970", text(kHeader + "1,1969-07-20 20:17:40,5,in\n"),
                      "is before 1970"},
        CsvDamageCase{"DateFarInTheFuture", text(kHeader + "1,2100-01-01T00:00:00Z,5,in\n"),
                      "date 2100-01-01 00:00:00 UTC is after 2038-01-19 03:14:07 UTC"},
        CsvDamageCase{"NegativeLength", text(kHeader + "1,@1700000000,-5,in\n"),
                      "line 2: negative length -5"},
        CsvDamageCase{"TextAfterAClosingQuote", text(kHeader + "\"1\"2,@1700000000,5,in\n"),
                      "line 2: text after the closing quote of field 1"},
        CsvDamageCase{"ControlCharacterInTheNumber", text(kHeader + "1\x07,@1700000000,5,in\n"),
                      "line 2: number '1\\x07' holds a control character"},
        CsvDamageCase{"Latin1Text", text(kHeader + "Jos\xe9,@1700000000,5,in\n"),
                      "line 2 is not UTF-8 text: save the file as UTF-8"},
        CsvDamageCase{"Utf16Text", text(std::string("\xff\xfen\0u\0m\0", 8)),
                      "the file is UTF-16 or UTF-32 text, not UTF-8"},
        CsvDamageCase{"AFieldOf100MB",
                      [](const std::filesystem::path& path) {
                          std::ofstream out(path, std::ios::binary | std::ios::trunc);
                          // The quote opened here is closed after the last block and the other
                          // columns follow, so the row is valid CSV but for its length.
                          out << kHeader << "\"";
                          const std::string block(1 << 20, '7');
                          for (int i = 0; i < 100; ++i) {
                              out << block;
                          }
                          out << "\",@1700000000,5,in\n";
                      },
                      "line 2: a row longer than 1 MiB"}),
    CaseName());

}  // namespace

}  // namespace tollmeter::test
