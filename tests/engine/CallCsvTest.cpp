// The CSV text of the call list's export, byte for byte, and the export file.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/CallCsv.h"
#include "engine/CallRecord.h"
#include "platform/DevicePaths.h"
#include "platform/PrivateFile.h"
#include "tests/support/AnotherUser.h"
#include "tests/support/ScopedUmask.h"
#include "tests/support/TestDevice.h"

namespace tollmeter::test {

namespace {

// Puts the number on both the person and the call. In these tests record 0 stands for a caller
// outside the address book, and flags 4 and 5 mean incoming and outgoing.
CallRecord call(const std::string& name, std::int32_t recordID, const std::string& number,
                TimePoint date, std::int64_t duration, std::int32_t flags) {
    Person person;
    person.setName(name);
    person.setRecordID(recordID);
    person.addNumber(number);
    return CallRecord::initWithPerson(person, number, date, duration, flags);
}

// The fields of one CSV line read as RFC 4180 does.
std::vector<std::string> readFields(const std::string& line) {
    // Starts with one field, so an empty line reads as a single empty field, which the Empty
    // quoting case relies on.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // Has to be tested before the closing quote below: of the four characters in """" the
            // first opens, the middle two give one quote, and the last closes. Skipping the second
            // of the pair keeps it from being read as the end.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back().push_back('"');
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back().push_back(c);
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            // Opens the next field at once, so a trailing comma yields an empty last field.
            fields.emplace_back();
        } else {
            fields.back().push_back(c);
        }
    }
    return fields;
}

class CallCsvTest : public ::testing::Test {
protected:
    // Declared ahead of csv because members are built in that order; the zone is thus in place
    // when CallCsv is constructed.
    ScopedTimeZone zone{"Asia/Singapore"};
    CallCsv csv{icu::Locale("en_US")};
};

// The header is written even for an empty list, and it ends in a line feed like any other line.
TEST_F(CallCsvTest, NoCallsGiveTheHeaderAndOneLineFeed) {
    EXPECT_EQ(csv.text({}), "Name,Number,Date,Duration,Type\n");
}

TEST_F(CallCsvTest, OneLinePerCallInListOrderWithTheRawSeconds) {
    const std::vector<CallRecord> records = {
        call("Mei Tan", 3, "+6591234567", localTime(2026, 3, 7, 9, 1, 2), 59, 4),
        call("Mei Tan", 3, "+6591234567", localTime(2026, 3, 8, 14, 5, 9), 60, 5),
        call("Ah Kow", 4, "91234568", localTime(2026, 3, 9, 0, 0, 0), 61, 4),
    };
    // The hour runs from 00 to 23 and AM or PM still follows it, so 14:05:09 PM is the expected
    // form. Duration is the raw length; no billing plan is applied.
    EXPECT_EQ(csv.text(records),
              "Name,Number,Date,Duration,Type\n"
              "Mei Tan,+6591234567,07 Mar 2026 09:01:02 AM,59,INCOMING\n"
              "Mei Tan,+6591234567,08 Mar 2026 14:05:09 PM,60,OUTGOING\n"
              "Ah Kow,91234568,09 Mar 2026 00:00:00 AM,61,INCOMING\n");
}

TEST_F(CallCsvTest, ACallerNotInTheAddressBookIsNameAndNumber) {
    const std::vector<CallRecord> records = {
        call("5550002", 0, "5550002", localTime(2026, 3, 7, 20), 300, 5)};
    EXPECT_EQ(csv.text(records),
              "Name,Number,Date,Duration,Type\n5550002,5550002,07 Mar 2026 20:00:00 PM,300,"
              "OUTGOING\n");
}

TEST_F(CallCsvTest, AnyOtherDirectionCodeIsOutgoing) {
    const std::vector<CallRecord> records = {call("A", 1, "1", localTime(2026, 1, 1), 5, 0)};
    // Takes the text after the last comma, which is the final column of the only call together
    // with its line feed.
    EXPECT_EQ(csv.text(records).substr(csv.text(records).rfind(',') + 1), "OUTGOING\n");
}

TEST_F(CallCsvTest, DatesFollowTheGivenLocale) {
    CallCsv german{icu::Locale("de_DE")};
    // The locale changes the month name, while the order of the parts and the clock stay as in
    // English.
    EXPECT_EQ(german.formatDate(localTime(2026, 3, 8, 14, 5, 9)), "08 März 2026 14:05:09 PM");
}

struct QuotingCase {
    const char* name;
    const char* field;
    const char* written;
};

class CsvQuotingTest : public ::testing::TestWithParam<QuotingCase> {};

// Checks the written form and then reads it back with readFields, so a quoting slip that still
// looks plausible is caught by the round trip.
TEST_P(CsvQuotingTest, OnlyFieldsThatNeedItAreQuoted) {
    std::string out;
    CallCsv::appendField(out, GetParam().field);
    EXPECT_EQ(out, GetParam().written);
    EXPECT_EQ(readFields(out), std::vector<std::string>{GetParam().field});
}

// A comma, a quote, a line feed or a carriage return brings on the quotes. A semicolon, spaces and
// non-ASCII letters do not, and an empty field is written as nothing.
INSTANTIATE_TEST_SUITE_P(
    Fields, CsvQuotingTest,
    ::testing::Values(QuotingCase{"Plain", "Mei Tan", "Mei Tan"}, QuotingCase{"Empty", "", ""},
                      QuotingCase{"NonAscii", "J\u00fcrgen Wei\u00df", "J\u00fcrgen Wei\u00df"},
                      QuotingCase{"Comma", "Tan, Mei", "\"Tan, Mei\""},
                      QuotingCase{"Quote", "Mei \"Ah Mei\" Tan", "\"Mei \"\"Ah Mei\"\" Tan\""},
                      QuotingCase{"LineFeed", "Mei\nTan", "\"Mei\nTan\""},
                      QuotingCase{"CarriageReturn", "Mei\rTan", "\"Mei\rTan\""},
                      QuotingCase{"OnlyAQuote", "\"", "\"\"\"\""},
                      QuotingCase{"Semicolon", "Tan; Mei", "Tan; Mei"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(CallCsvTest, ANameWithACommaNoLongerShiftsTheColumns) {
    const std::vector<CallRecord> records = {
        call("Tan, Mei \"Boss\"", 3, "+65 9123, 4567", localTime(2026, 3, 7, 9), 42, 4)};
    // The call's line lies between the header's line feed and the final one, both left out of the
    // cut.
    const std::string text = csv.text(records);
    const std::string line =
        text.substr(text.find('\n') + 1, text.rfind('\n') - text.find('\n') - 1);
    const std::vector<std::string> fields = readFields(line);
    // ASSERT, because the lines below index up to fields[4].
    ASSERT_EQ(fields.size(), 5u) << line;
    EXPECT_EQ(fields[0], "Tan, Mei \"Boss\"");
    EXPECT_EQ(fields[1], "+65 9123, 4567");
    EXPECT_EQ(fields[2], "07 Mar 2026 09:00:00 AM");
    EXPECT_EQ(fields[3], "42");
    EXPECT_EQ(fields[4], "INCOMING");
}

TEST(CallCsvExportTest, TheFileIsPrivateAndReplacedWhole) {
    TestDevice device;
    const std::filesystem::path path = CallCsv::exportPath();
    EXPECT_EQ(path, device.root() / "private/var/mobile/Documents/data.csv");
    // Takes the folder away so that writeExport has to create it, which the folder's mode check
    // below depends on.
    std::filesystem::remove_all(path.parent_path());

    ASSERT_TRUE(CallCsv::writeExport("Name,Number,Date,Duration,Type\nA,1,x,1,INCOMING\n"));
    // The second text is shorter than the first, so a write over the old bytes without truncating
    // would leave its tail behind and fail the read.
    ASSERT_TRUE(CallCsv::writeExport("Name,Number,Date,Duration,Type\n"));
    EXPECT_EQ(PrivateFile::read(path), "Name,Number,Date,Duration,Type\n");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(path.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Nothing but the file is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(CallCsvExportTest, AFolderThatCannotBeMadeFailsWithoutHarm) {
    TestDevice device;
    // A file where the Documents folder belongs.
    std::filesystem::remove_all(CallCsv::exportPath().parent_path());
    // With a plain file at this path the folder cannot be created. writeExport has to report that
    // by returning false and leave the file's content as it was.
    device.writeFile(CallCsv::exportPath().parent_path(), "not a folder");
    EXPECT_FALSE(CallCsv::writeExport("Name,Number,Date,Duration,Type\n"));
    EXPECT_EQ(PrivateFile::read(CallCsv::exportPath().parent_path()), "not a folder");
}

class CallCsvExportUmaskTest : public ::testing::TestWithParam<mode_t> {};

TEST_P(CallCsvExportUmaskTest, TheFolderAndTheFileArePrivateWhateverTheUmask) {
    TestDevice device;
    const std::filesystem::path path = CallCsv::exportPath();
    std::filesystem::remove_all(path.parent_path());
    {
        ScopedUmask mask(GetParam());
        ASSERT_TRUE(CallCsv::writeExport("Name,Number,Date,Duration,Type\n"));
    }
    struct stat info {};
    ASSERT_EQ(::stat(path.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

INSTANTIATE_TEST_SUITE_P(Umasks, CallCsvExportUmaskTest, ::testing::Values(0000, 0077, 0277),
                         [](const ::testing::TestParamInfo<mode_t>& param) {
                             char name[16];
                             std::snprintf(name, sizeof name, "Umask%04o", param.param);
                             return std::string(name);
                         });

TEST(CallCsvExportTest, AnExportThatRootReplacesStaysItsOwnersFile) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root writes a file of another user";
    }
    TestDevice device;
    ASSERT_TRUE(CallCsv::writeExport("Name,Number,Date,Duration,Type\n"));
    AnotherUser::give(CallCsv::exportPath(), AnotherUser::kOwner);
    ASSERT_TRUE(CallCsv::writeExport("Name,Number,Date,Duration,Type\nA,1,x,1,INCOMING\n"));
    struct stat info {};
    ASSERT_EQ(::stat(CallCsv::exportPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, AnotherUser::kOwner);
    EXPECT_EQ(info.st_gid, static_cast<gid_t>(AnotherUser::kOwner));
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

}  // namespace

}  // namespace tollmeter::test
