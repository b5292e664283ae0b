// tollphone import android-xml: the call logs of "SMS Backup & Restore".
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "tests/importers/ImportTestSupport.h"

namespace tollmeter::test {

namespace {

// Seconds since 1970, the unit of the expected history rows. The XML holds milliseconds, so the
// files get this value times 1000; without the factor the same number would be a date in January
// 1970.
constexpr std::int64_t kStart = 1700000000;  // 2023-11-14 22:13:20 UTC

// Builds one call element, closed and ended by a line feed, so that calls put together with it
// take one line each and the tests can predict the line numbers in the messages. The date is in
// milliseconds. Duration and type are strings so that a case can pass text such as 'x0' or
// '1.5e3'. Nothing is escaped: number and extra go into the markup as they are, and extra has to
// be whole attributes that are not among those written here, since a repeated attribute is not
// well-formed XML.
std::string call(const std::string& number, const std::string& duration, std::int64_t date,
                 const std::string& type, const std::string& extra = "") {
    return "  <call number=\"" + number + "\" duration=\"" + duration + "\" date=\"" +
           std::to_string(date) + "\" type=\"" + type + "\" presentation=\"1\" " +
           "readable_date=\"14 Nov 2023 22:13:20\" contact_name=\"(Unknown)\" " + extra + "/>\n";
}

std::string callLog(const std::vector<std::string>& calls) {
    std::string xml =
        "<?xml version='1.0' encoding='UTF-8' standalone='yes' ?>\n"
        "<?xml-stylesheet type=\"text/xsl\" href=\"calls.xsl\"?>\n"
        "<calls count=\"" +
        std::to_string(calls.size()) + "\" backup_set=\"b1\" backup_date=\"1700001000000\">\n";
    for (const std::string& line : calls) {
        xml += line;
    }
    return xml + "</calls>\n";
}

// Writes the text as an input file and runs the import on it, handing back exit status, output and
// errors without checking them. The name has a default because it matters just where a test keeps
// two exports apart.
CommandOutcome importXml(const TestDevice& device, const std::string& xml,
                         const std::string& name = "calls.xml") {
    return tollphone({"import", "android-xml", writeInput(device, name, xml).string()});
}

// One call type and what must come of it. The name is for the generated test name, in which
// GoogleTest wants letters and digits and no duplicates within a suite.
struct TypeCase {
    const char* name;
    const char* type;
    bool imported;
    bool outgoing;
    std::int64_t storedDuration;  // of a call of 65 seconds
    const char* summary;
};

class AndroidTypeTest : public ::testing::TestWithParam<TypeCase> {};

// Imports one call of 65 seconds under the type of the case. The length is the same for all types,
// so a stored 0 shows that the importer dropped it because of the type and not because the file
// said so.
TEST_P(AndroidTypeTest, EachTypeCountsAsItsDirection) {
    const TypeCase& c = GetParam();
    TestDevice device("7.1");
    const CommandOutcome outcome =
        importXml(device, callLog({call("+6591234567", "65", kStart * 1000, c.type)}));
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    // The comma at the end of the short summaries pins the singular: 'added 1 call,' is not found
    // in a text that says 'added 1 calls,'.
    EXPECT_NE(outcome.out.find(c.summary), std::string::npos) << outcome.out;
    // For a type that is not imported, storedDuration and outgoing are not looked at; their values
    // in the case have no meaning.
    if (c.imported) {
        EXPECT_EQ(historyRows(device), std::vector<std::string>{historyRow(
                                           "+6591234567", kStart, c.storedDuration, c.outgoing)});
    } else {
        // A left-out call leaves no row, yet the run counts as a success: the status above is 0
        // and nothing was written to the errors.
        EXPECT_TRUE(historyRows(device).empty());
    }
}

// Types 3, 4 and 5 are stored as incoming calls of 0 seconds although the file says 65, while 7
// keeps its 65. Type 6 is the one that stores nothing, and it is reported apart from the skipped
// and the unreadable calls, which both stay 0 in its summary. A type outside 1 to 7, such as 9, is
// an error of its own in the damage cases below.
INSTANTIATE_TEST_SUITE_P(
    Types, AndroidTypeTest,
    ::testing::Values(TypeCase{"Incoming", "1", true, false, 65, "added 1 call,"},
                      TypeCase{"Outgoing", "2", true, true, 65, "added 1 call,"},
                      TypeCase{"MissedHasNoLength", "3", true, false, 0, "added 1 call,"},
                      TypeCase{"VoicemailHasNoLength", "4", true, false, 0, "added 1 call,"},
                      TypeCase{"RejectedHasNoLength", "5", true, false, 0, "added 1 call,"},
                      TypeCase{"BlockedIsLeftOut", "6", false, false, 0,
                               "added 0 calls, skipped 0 already in the history, could not read "
                               "0; left out 1 blocked call"},
                      TypeCase{"AnsweredElsewhereIsIncoming", "7", true, false, 65,
                               "added 1 call,"}),
    CaseName());

// The rows of a 6.1 device differ from those of the other tests, so historyRow is told the
// version; with its default the comparison would be against the form that a 7.1 device records.
// One call in each direction is imported, as the direction is part of what is recorded.
TEST(AndroidXmlImportTest, DevicesBefore7RecordTheirOwnFlags) {
    TestDevice device("6.1");
    importXml(device, callLog({call("+6591234567", "65", kStart * 1000, "1"),
                               call("+6591234568", "30", (kStart + 60) * 1000, "2")}));
    // File order and date order agree here, so this comparison does not show which of the two
    // historyRows follows.
    EXPECT_EQ(historyRows(device),
              (std::vector<std::string>{historyRow("+6591234567", kStart, 65, false, "6.1"),
                                        historyRow("+6591234568", kStart + 60, 30, true, "6.1")}));
}

// Five calls must end with an empty number: the numbers -1, -2, -3 and the empty one with
// presentation 1, and an ordinary number whose presentation is 2. The last one shows that the
// presentation wins over a number that is there.
TEST(AndroidXmlImportTest, HiddenCallersAreWithheldNumbers) {
    TestDevice device;
    std::vector<std::string> calls;
    std::int64_t date = kStart;
    for (const char* number : {"-1", "-2", "-3", ""}) {
        // The date moves on before it is used, so the calls start at kStart + 60, + 120 and so on.
        // The different starts are needed: once the numbers are withheld, calls of equal start,
        // length and direction would count as copies and be skipped.
        calls.push_back(call(number, "10", (date += 60) * 1000, "1"));
    }
    // Written by hand because call() fixes presentation to 1.
    calls.push_back("  <call number=\"+6591234567\" duration=\"10\" date=\"" +
                    std::to_string((date += 60) * 1000) + "\" type=\"1\" presentation=\"2\"/>\n");
    importXml(device, callLog(calls));
    std::vector<std::string> expected;
    // The date now holds the start of the fifth call, kStart + 300, and the end of the loop is
    // inclusive, so this gives five rows from kStart + 60 on.
    for (std::int64_t at = kStart + 60; at <= date; at += 60) {
        expected.push_back(historyRow("", at, 10, false));
    }
    EXPECT_EQ(historyRows(device), expected);
}

// 1700000000999 ms must become 1700000000 s. Rounding to the nearest second would give 1700000001,
// and then the same call from a source that keeps whole seconds would no longer match on its
// start.
TEST(AndroidXmlImportTest, MillisecondsRoundDownToTheSecond) {
    TestDevice device;
    importXml(device, callLog({call("+6591234567", "5", kStart * 1000 + 999, "1")}));
    EXPECT_EQ(historyRows(device),
              std::vector<std::string>{historyRow("+6591234567", kStart, 5, false)});
}

// The second run has to recognise both calls, the missed one of length 0 included, and must leave
// the file as it is, byte for byte, rather than rewrite it with equal rows.
TEST(AndroidXmlImportTest, ImportingTwiceAddsNothing) {
    TestDevice device;
    const std::string xml = callLog({call("+6591234567", "65", kStart * 1000, "1"),
                                     call("+6591234568", "0", (kStart + 100) * 1000, "3")});
    const CommandOutcome first = importXml(device, xml);
    const std::vector<std::string> rows = historyRows(device);
    // Taken between the two imports, so that the comparison below sees just what the second one
    // did.
    const std::string bytes = fileBytes(device.historyPath());
    const CommandOutcome second = importXml(device, xml);
    EXPECT_EQ(second.status, 0);
    EXPECT_NE(second.out.find("added 0 calls, skipped 2 already in the history, could not read 0"),
              std::string::npos)
        << second.out;
    EXPECT_EQ(historyRows(device), rows);
    // Compared inside EXPECT_TRUE so that a failure prints the short message and not the contents
    // of both files.
    EXPECT_TRUE(fileBytes(device.historyPath()) == bytes) << "the history changed";
}

// Five calls, 100 seconds apart, with numbers ending in 0 to 4, lengths of 10 to 14 seconds and
// alternating directions. The older file holds calls 0 to 2 and the newer one 1 to 4, so 1 and 2
// are skipped, 3 and 4 are added, and the history ends with 5.
TEST(AndroidXmlImportTest, OverlappingExportsAddOnlyTheCallsNotThereYet) {
    TestDevice device;
    std::vector<std::string> calls;
    for (int i = 0; i < 5; ++i) {
        calls.push_back(call("+659123456" + std::to_string(i), std::to_string(10 + i),
                             (kStart + 100 * i) * 1000, i % 2 == 0 ? "1" : "2"));
    }
    importXml(device, callLog({calls[0], calls[1], calls[2]}), "older.xml");
    const CommandOutcome newer =
        importXml(device, callLog({calls[1], calls[2], calls[3], calls[4]}), "newer.xml");
    EXPECT_NE(newer.out.find("added 2 calls, skipped 2 already in the history"), std::string::npos)
        << newer.out;
    EXPECT_EQ(historyRows(device).size(), 5u);
}

// A call is the same when number, start, length and direction agree, and the number is compared
// without regard to its layout: '+65 9123-4567' in the history matches '+6591234567' in the file.
// Of the three calls the first is skipped; the other two differ in one property each and are
// added.
TEST(AndroidXmlImportTest, ACallTheHistoryHoldsInAnotherLayoutIsThere) {
    TestDevice device;
    device.addCall("+65 9123-4567", kStart, 65, false);
    const CommandOutcome outcome = importXml(
        device, callLog({call("+6591234567", "65", kStart * 1000, "1"),
                         // The same number and start, another length or direction: other calls.
                         call("+6591234567", "66", kStart * 1000, "1"),
                         call("+6591234567", "65", kStart * 1000, "2")}));
    EXPECT_NE(outcome.out.find("added 2 calls, skipped 1 already in the history"),
              std::string::npos)
        << outcome.out;
}

// The history is empty at the start, so the second copy can be found only by comparing with calls
// that came from this very file.
TEST(AndroidXmlImportTest, ASecondCopyInTheSameFileIsSkipped) {
    TestDevice device;
    const std::string once = call("+6591234567", "65", kStart * 1000, "1");
    const CommandOutcome outcome = importXml(device, callLog({once, once}));
    EXPECT_NE(outcome.out.find("added 1 call, skipped 1 already in the history"), std::string::npos)
        << outcome.out;
}

// One good call and seven with the durations x0 to x6. The good one is what makes the run succeed:
// its row is added and the status is 0, whereas the damage cases below, whose single call cannot
// be read, end with 1.
TEST(AndroidXmlImportTest, TheFirstFiveReasonsAreToldWithTheirLines) {
    TestDevice device;
    std::vector<std::string> calls{call("+6591234567", "65", kStart * 1000, "1")};
    for (int i = 0; i < 7; ++i) {
        calls.push_back(call("+6591234567", "x" + std::to_string(i), kStart * 1000, "1"));
    }
    const CommandOutcome outcome = importXml(device, callLog(calls));
    EXPECT_EQ(outcome.status, 0);
    EXPECT_NE(outcome.out.find("added 1 call, skipped 0 already in the history, could not read 7"),
              std::string::npos)
        << outcome.out;
    // The call log starts on line 3 and its first call is line 4.
    EXPECT_EQ(linesWith(outcome.err, "line 5: duration 'x0' is not a number of seconds").size(), 1u)
        << outcome.err;
    // Five of the seven reasons are told in full. The closing line about the 2 others does not
    // hold this text and so is not counted here.
    EXPECT_EQ(linesWith(outcome.err, "is not a number of seconds").size(), 5u) << outcome.err;
    EXPECT_EQ(linesWith(outcome.err, "and 2 more calls that could not be read").size(), 1u)
        << outcome.err;
    EXPECT_TRUE(onlyToolLines(outcome.err)) << outcome.err;
}

// The count attribute is a hint and not a condition: the file is imported, the status stays 0 and
// the difference is told once among the errors.
TEST(AndroidXmlImportTest, ACountThatDiffersFromTheCallsIsTold) {
    TestDevice device;
    std::string xml = callLog({call("+6591234567", "65", kStart * 1000, "1")});
    // Both texts are 9 characters long, which is the length given to replace. If callLog wrote its
    // count in another way, find would return npos and replace would throw std::out_of_range, so
    // this line depends on the exact form of the root element.
    xml.replace(xml.find("count=\"1\""), 9, "count=\"3\"");
    const CommandOutcome outcome = importXml(device, xml);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(linesWith(outcome.err, "the file says it holds 3 calls but holds 1").size(), 1u)
        << outcome.err;
}

// Turns a small call log into UTF-16 by hand and expects the same row as from UTF-8. The one
// letter outside ASCII sits in an attribute that does not reach the history row; it is there so
// that the file holds more than padded ASCII. The text starts with the bytes FF FE, the byte order
// mark of little-endian UTF-16.
TEST(AndroidXmlImportTest, AFileInUtf16IsReadToo) {
    TestDevice device;
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<calls count=\"1\">" +
                            call("+6591234567", "65", kStart * 1000, "1",
                                 "subscription_component_name=\"Zo\xc3\xab\"") +
                            "</calls>\n";
    // UTF-8 to UTF-16LE (the text is ASCII but for one letter).
    std::string utf16 = "\xff\xfe";
    for (std::size_t i = 0; i < xml.size(); ++i) {
        // The two bytes C3 AB are one character, U+00EB, and become the single unit EB 00; the
        // extra step of i passes over the second byte. An ASCII byte becomes itself followed by a
        // zero byte.
        if (xml.compare(i, 2, "\xc3\xab") == 0) {
            // The length is given because the literal holds a zero byte: built from the bare
            // literal, the string would end after the first byte, and the units that follow would
            // be shifted by one.
            utf16 += std::string("\xeb\x00", 2);
            ++i;
        } else {
            utf16 += xml[i];
            utf16 += '\0';
        }
    }
    const CommandOutcome outcome = importXml(device, utf16);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(historyRows(device),
              std::vector<std::string>{historyRow("+6591234567", kStart, 65, false)});
}

// Damaged files: each ends with one clear line and the history as it was.
struct DamageCase {
    // The file is described by a function and not by its text because some cases need more than a
    // text: computed bytes, 100 MiB written in blocks, or a folder in the place of the file.
    const char* name;
    // Writes the damaged file at the path.
    std::function<void(const std::filesystem::path&)> write;
    const char* message;  // a part of the one line that tells what is wrong
};

// Binary mode puts the bytes on the disk as they are in the string, with no change to line ends.
// The parent folder must exist, as an output stream does not create it.
void writeText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Keeps a copy of the text in the function it returns. The case is built before its test runs, and
// the argument is gone by the time the file is written.
std::function<void(const std::filesystem::path&)> text(std::string xml) {
    return [xml](const std::filesystem::path& path) { writeText(path, xml); };
}

// Outgoing calls of 30 seconds, one line each, with numbers from +6591210000 upwards and starts a
// minute apart, so that none is a copy of another.
std::string goodCalls(int count) {
    std::string calls;
    for (int i = 0; i < count; ++i) {
        calls += call("+65912" + std::to_string(10000 + i), "30", (kStart + i * 60) * 1000, "2");
    }
    return calls;
}

const std::string kHead =
    "<?xml version='1.0' encoding='UTF-8' standalone='yes' ?>\n<calls count=\"1\">\n";

class AndroidDamageTest : public ::testing::TestWithParam<DamageCase> {};

// The rule behind the cases: a file from which nothing can be imported ends with status 1, one
// line that names the reason, and a history that is the same to the byte. It holds for files that
// are broken as a whole and for files whose one call cannot be read.
TEST_P(AndroidDamageTest, EndsWithAClearLineAndTheHistoryUnchanged) {
    const DamageCase& c = GetParam();
    TestDevice device;
    // Gives the history something to lose; with an empty one, a run that wiped it might go
    // unnoticed.
    device.addCall("+6590000000", kStart - 1000, 42, true);
    const std::string before = fileBytes(device.historyPath());
    // The path is made here and not by writeInput because the case itself decides what stands
    // there, in one case a folder. Its parent has to be created first for the cases that open a
    // stream.
    const std::filesystem::path file = device.root() / "inputs" / "calls.xml";
    std::filesystem::create_directories(file.parent_path());
    c.write(file);
    const CommandOutcome outcome = tollphone({"import", "android-xml", file.string()});
    EXPECT_EQ(outcome.status, 1) << outcome.out << outcome.err;
    EXPECT_EQ(linesWith(outcome.err, c.message).size(), 1u) << outcome.err;
    EXPECT_TRUE(onlyToolLines(outcome.err)) << outcome.err;
    // Keeps the message short whatever the file holds: a number of 300 digits or an attribute of
    // 100 MiB must not be echoed in full.
    EXPECT_LT(outcome.err.size(), 400u) << outcome.err;
    EXPECT_TRUE(fileBytes(device.historyPath()) == before) << "the history changed";
}

// Dates are milliseconds in the file and seconds in the messages. 1000000000000000 becomes
// @1000000000000, shown as a bare number; 4102444800000 becomes 2100-01-01, and -86400000 is one
// day before 1970. Twenty nines do not fit into 64 bits, so that date is refused as not being a
// number at all. The number of 300 digits is beyond the 256 bytes the history keeps.
INSTANTIATE_TEST_SUITE_P(Damage, AndroidDamageTest,
                         ::testing::
                             Values(DamageCase{"GarbageBytes",
                                               [](const std::filesystem::path& path) {
                                                   std::string bytes(4096, '\0');
                                                   unsigned seed = 7;
                                                   for (char& c : bytes) {
                                                       // A fixed seed gives the same bytes in each run. The
                                                       // arithmetic is unsigned, so its overflow wraps and
                                                       // is well defined. The byte is taken from bit 16
                                                       // upwards because the low bits of such a sequence
                                                       // repeat after a few steps.
                                                       seed = seed * 1103515245 + 12345;
                                                       c = static_cast<char>(seed >> 16);
                                                   }
                                                   // XML 1.0 does not allow the character 01, so the
                                                   // file is malformed from its first byte on, and it
                                                   // cannot start with a byte order mark by chance.
                                                   bytes[0] = '\x01';
                                                   writeText(path, bytes);
                                               },
                                               "not well-formed XML"},
                                    DamageCase{"EmptyFile", text(""),
                                               "the file is empty: no call log"},
                                    DamageCase{"CutOffAfterManyGoodCalls",
                                               [](const std::filesystem::path& path) {
                                                   // The 200 calls are one string, so the count
                                                   // attribute says 1; the cut decides the outcome
                                                   // here, not the count.
                                                   const std::string whole =
                                                       callLog({goodCalls(200)});
                                                   // The closing tag and its line end take 9 bytes, and
                                                   // a call line is longer than the other 111, so the
                                                   // file ends inside the last call. The 199 whole
                                                   // calls before it must not be imported either.
                                                   writeText(path,
                                                             whole.substr(0, whole.size() - 120));
                                               },
                                               "it is cut off; nothing was imported"},
                                    DamageCase{"AnotherRootElement",
                                               text("<?xml version='1.0'?>\n<smses "
                                                    "count=\"1\"><sms address=\"1\"/></smses>\n"),
                                               "the root element is 'smses', not 'calls'"},
                                    DamageCase{"MismatchedTags",
                                               text(kHead + goodCalls(3) + "</call>\n</calls>\n"),
                                               "not well-formed XML (mismatched tag)"},
                                    DamageCase{
                                        "NoNumber",
                                        text(kHead + "<call duration=\"5\" date=\"1700000000000\" "
                                                     "type=\"1\"/></calls>"),
                                        "line 3: a call without a number"},
                                    DamageCase{"NoDate",
                                               text(kHead + "<call number=\"1\" duration=\"5\" "
                                                            "type=\"1\"/></calls>"),
                                               "line 3: a call without a date"},
                                    DamageCase{"NoType",
                                               text(kHead + "<call number=\"1\" duration=\"5\" "
                                                            "date=\"1700000000000\"/></calls>"),
                                               "line 3: a call without a type"},
                                    DamageCase{
                                        "NoDuration",
                                        text(kHead + "<call number=\"1\" date=\"1700000000000\" "
                                                     "type=\"2\"/></calls>"),
                                        "line 3: a call without a duration"},
                                    DamageCase{
                                        "DateNotANumber",
                                        text(kHead +
                                             "<call number=\"1\" duration=\"5\" date=\"yesterday\" "
                                             "type=\"1\"/></calls>"),
                                        "date 'yesterday' is not a number of milliseconds"},
                                    DamageCase{"DurationNotANumber",
                                               text(kHead + call("1", "1.5e3", kStart * 1000, "1") +
                                                    "</calls>"),
                                               "duration '1.5e3' is not a number of seconds"},
                                    DamageCase{"TypeNotANumber",
                                               text(kHead + call("1", "5", kStart * 1000, "in") +
                                                    "</calls>"),
                                               "type 'in' is not a number"},
                                    DamageCase{"DateBeyondTheCalendar",
                                               text(kHead + call("1", "5", 1000000000000000, "1") +
                                                    "</calls>"),
                                               "date @1000000000000 is after 2038-01-19"},
                                    DamageCase{"UnknownType",
                                               text(kHead + call("1", "5", kStart * 1000, "9") +
                                                    "</calls>"),
                                               "unknown call type 9"},
                                    DamageCase{
                                        "DateBefore1970",
                                        text(kHead + call("1", "5", -86400000, "1") + "</calls>"),
                                        "date 1969-12-31 00:00:00 UTC is before 1970"},
                                    DamageCase{"DateFarInTheFuture",
                                               text(kHead + call("1", "5", 4102444800000, "1") +
                                                    "</calls>"),
                                               "date 2100-01-01 00:00:00 UTC is after 2038-01-19 "
                                               "03:14:07 UTC"},
                                    DamageCase{"DateBeyond64Bits",
                                               text(kHead + "<call number=\"1\" duration=\"5\" "
                                                            "date=\"99999999999999999999\" "
                                                            "type=\"1\"/></calls>"),
                                               "date '99999999999999999999' is not a number of "
                                               "milliseconds"},
                                    DamageCase{"NegativeLength",
                                               text(kHead + call("1", "-5", kStart * 1000, "2") +
                                                    "</calls>"),
                                               "line 3: negative length -5"},
                                    DamageCase{"NumberTooLong",
                                               text(
                                                   kHead +
                                                   call(std::string(300, '5'),
                                                        "5", kStart * 1000, "1") +
                                                   "</calls>"),
                                               "a number longer than the 256 bytes the "
                                               "history keeps"},
                                    DamageCase{"Latin1TextInAUtf8File",
                                               text(
                                                   kHead +
                                                   call("1", "5", kStart * 1000, "1",
                                                        "account=\"Jos\xe9\"") +
                                                   "</calls>"),
                                               "the text is not UTF-8: save the file as UTF-8"},
                                    DamageCase{
                                        "AnEncodingExpatDoesNotKnow",
                                        text(
                                            "<?xml version='1.0' encoding='windows-1252'?>\n<calls "
                                            "count=\"0\"/>\n"),
                                        "the file's encoding is none of UTF-8, UTF-16, ISO-8859-1 "
                                        "and US-ASCII"},
                                    DamageCase{"ADocumentTypeWithEntities",
                                               text("<?xml version='1.0'?>\n<!DOCTYPE calls "
                                                    "[<!ENTITY a \"aaaaaaaaaa\">"
                                                    "<!ENTITY b "
                                                    "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>\n<calls/"
                                                    ">\n"),
                                               "a document type declaration, which a call log does "
                                               "not have"},
                                    DamageCase{
                                        "AnAttributeOf100MB",
                                        [](const std::filesystem::path& path) {
                                            std::ofstream out(path,
                                                              std::ios::binary | std::ios::trunc);
                                            out << kHead << "<call number=\"";
                                            // One block of 1 MiB written 100 times, so that the
                                            // test itself never holds the whole attribute in
                                            // memory. The markup around it is complete, which
                                            // leaves the length as the one reason to refuse the
                                            // file.
                                            const std::string block(1 << 20, '7');
                                            for (int i = 0; i < 100; ++i) {
                                                out << block;
                                            }
                                            out << "\" duration=\"5\" date=\"1700000000000\" "
                                                   "type=\"1\"/></calls>\n";
                                        },
                                        "line 3: one piece of markup longer than 1 MiB"},
                                    DamageCase{
                                        "NotAFile",
                                        [](const std::filesystem::path&
                                               path) { std::filesystem::create_directories(path); },
                                        "is not a file"}),
                         CaseName());

}  // namespace

}  // namespace tollmeter::test

namespace tollmeter::test {

namespace {

// A call as the backup app writes it for a contact whose name it stores
// with character references.
std::string namedCall(std::int64_t date, const std::string& contactName) {
    // Writes the element out in full because call() has a fixed contact_name, and a second one
    // passed through its extra argument would be a duplicate attribute. The name goes in
    // unescaped, so references such as &#55357; reach the reader as references.
    return "  <call number=\"+6591234567\" duration=\"65\" date=\"" + std::to_string(date) +
           "\" type=\"1\" presentation=\"1\" readable_date=\"14 Nov 2023 22:13:20\" "
           "contact_name=\"" +
           contactName + "\" />\n";
}

// The rows of three calls 100 seconds apart. They are the same for each contact name because the
// name is not part of a row.
std::vector<std::string> threeCallRows() {
    std::vector<std::string> rows;
    for (std::int64_t i = 0; i < 3; ++i) {
        rows.push_back(historyRow("+6591234567", kStart + i * 100, 65, false));
    }
    return rows;
}

struct NameCase {
    const char* name;
    // The raw attribute text, references included, not the name it stands for.
    const char* contactName;
};

class AndroidContactNameTest : public ::testing::TestWithParam<NameCase> {};

// The odd name is on the middle call, between two plain ones. A reader that stopped at it would
// lose the third call, and one that dropped the element would lose the second; both show in the
// summary and in the rows.
TEST_P(AndroidContactNameTest, ANameOutsideStrictXmlNeverBlocksTheCallLog) {
    const NameCase& c = GetParam();
    TestDevice device("7.1");
    const CommandOutcome outcome = importXml(
        device,
        callLog({namedCall(kStart * 1000, "Anna"), namedCall((kStart + 100) * 1000, c.contactName),
                 namedCall((kStart + 200) * 1000, "Ben")}));
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    EXPECT_NE(outcome.out.find("added 3 calls, skipped 0 already in the history, could not read 0"),
              std::string::npos)
        << outcome.out;
    EXPECT_EQ(historyRows(device), threeCallRows());
}

// 55357 is D83D and 56832 is DE00, the two UTF-16 halves of U+1F600: 3D times 400 plus 200 plus
// 10000, all in hex. XML allows no reference to such a half, in a pair or alone, so a strict
// parser refuses each of these names. The cases with &#38; and &#233; mix in references that are
// legal and must not be taken for halves.
INSTANTIATE_TEST_SUITE_P(
    Names, AndroidContactNameTest,
    ::testing::Values(NameCase{"EmojiAsTwoDecimalReferences", "&#55357;&#56832; Mum"},
                      NameCase{"EmojiAsTwoHexReferences", "&#xD83D;&#xde00; Mum"},
                      NameCase{"TwoEmojisInARow", "&#55357;&#56832;&#55357;&#56834;"},
                      NameCase{"EmojiBesideOrdinaryReferences", "&#38;&#55357;&#56832;&#233;"},
                      NameCase{"HighHalfAlone", "Mum &#55357;"},
                      NameCase{"LowHalfAlone", "&#56832; Mum"},
                      NameCase{"HighHalfBeforeAnotherReference", "&#55357;&#38; Mum"},
                      NameCase{"TwoHighHalves", "&#55357;&#55357;&#56832;"}),
    CaseName());

// The file passes through the reader in pieces of 64 KiB: a pair of
// references cut by the end of one piece reads as well as a whole one.
class AndroidReferenceAcrossPiecesTest : public ::testing::TestWithParam<int> {};

// The parameter is the number of bytes from the start of the pair to the end of the first piece.
// The pair is 16 bytes long, 8 for each reference: with 0 it lies wholly in the second piece, with
// 3 the cut falls after '&#5', with 8 between the references, and with 16 or 17 the pair is whole
// in the first piece.
TEST_P(AndroidReferenceAcrossPiecesTest, APairCutBetweenTwoReadsIsStillOneCharacter) {
    const std::string head = callLog({namedCall(kStart * 1000, "Anna")});
    // Takes off the closing tag so that more calls can follow. The count attribute still says 1
    // while the file ends up with three calls, a difference the import reports, so this test does
    // not ask for empty errors.
    std::string xml = head.substr(0, head.size() - std::string("</calls>\n").size());
    const std::string named = namedCall((kStart + 100) * 1000, "&#55357;&#56832; Mum");
    const std::size_t nameAt = named.find("&#");
    const std::size_t pieceEnd = 64 * 1024;
    // Solves for the filler that puts the first reference at pieceEnd minus the parameter: the
    // text so far, 10 bytes of comment marks, the filler and the part of the call before the name
    // must add up to that offset.
    const std::size_t padding = pieceEnd - static_cast<std::size_t>(GetParam()) - nameAt -
                                xml.size() - std::string("<!--  -->\n").size();
    // The filler is an XML comment, which adds no call. At less than 64 KiB it stays well below
    // the 1 MiB allowed for one piece of markup.
    xml += "<!-- " + std::string(padding, 'x') + " -->\n" + named +
           namedCall((kStart + 200) * 1000, "Ben") + "</calls>\n";
    // Checks the arithmetic before the import. If the pair were elsewhere, the import would still
    // succeed and the test would pass without a cut inside the pair, so it stops here instead.
    ASSERT_EQ(xml.compare(pieceEnd - GetParam(), 2, "&#"), 0);

    TestDevice device("7.1");
    const CommandOutcome outcome = importXml(device, xml);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(historyRows(device), threeCallRows());
}

// Every place of the cut, from before the first '&' to after the last ';'.
INSTANTIATE_TEST_SUITE_P(Cuts, AndroidReferenceAcrossPiecesTest, ::testing::Range(0, 18));

}  // namespace

}  // namespace tollmeter::test
