// The import and bridge commands' wrong uses: each ends with status 2 and
// one line naming what is wrong, before any device is looked at.
#include <gtest/gtest.h>

#include "tests/importers/ImportTestSupport.h"

namespace tollmeter::test {

namespace {

// One wrong command line and the complaint it must give. `args` leaves out the program's name, and
// `message` leaves out the "tollphone: " prefix and the final newline, which the test adds.
// CaseName puts `name` into the test's name, so it must be unique and made of letters and digits.
struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};

class ImportUsageTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(ImportUsageTest, AWrongUseIsToldInOneLine) {
    // With a device in place, status 2 can only come from the arguments; a missing device gives
    // status 1.
    TestDevice device;
    const CommandOutcome outcome = tollphone(GetParam().args);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    // The whole error text is compared, so a second line or an added usage text fails too.
    EXPECT_EQ(outcome.err, std::string("tollphone: ") + GetParam().message + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Uses, ImportUsageTest,
    ::testing::Values(
        UsageCase{"ImportWithoutASource",
                  {"import"},
                  "import: missing android-xml, csv, iphone-backup or gnome-calls"},
        UsageCase{"ImportOfAnUnknownSource",
                  {"import", "json", "x.json"},
                  "import: unknown source 'json' (android-xml, csv, iphone-backup or gnome-calls "
                  "expected)"},
        UsageCase{"ImportWithoutAFile", {"import", "csv"}, "import: csv needs a FILE"},
        UsageCase{"ImportWithoutAFolder",
                  {"import", "iphone-backup"},
                  "import: iphone-backup needs a DIR"},
        UsageCase{"ImportOfTwoFiles",
                  {"import", "android-xml", "a.xml", "b.xml"},
                  "import: unexpected argument 'b.xml'"},
        UsageCase{"BridgeWithoutASource", {"bridge"}, "bridge: missing gnome-calls"},
        UsageCase{"BridgeOfAnUnknownSource",
                  {"bridge", "skype"},
                  "bridge: unknown source 'skype' (gnome-calls expected)"},
        UsageCase{"BridgeWithAnUnknownOption",
                  {"bridge", "gnome-calls", "--twice"},
                  "bridge: unknown option '--twice'"}),
    CaseName());

// A plain TEST may share the suite's name, because the parameterised cases run as
// "Uses/ImportUsageTest".
TEST(ImportUsageTest, TheHelpListsTheNewCommands) {
    const CommandOutcome outcome = tollphone({"--help"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_NE(outcome.out.find("import android-xml FILE"), std::string::npos);
    EXPECT_NE(outcome.out.find("bridge gnome-calls [FILE] [--once]"), std::string::npos);
}

TEST(ImportUsageTest, WithoutADeviceNothingIsImported) {
    TestDevice device("7.1", false);
    // The file exists and has its header row, so the missing device is what stops the import.
    const CommandOutcome outcome =
        tollphone({"import", "csv",
                   writeInput(device, "c.csv", "number,date,duration,direction\n").string()});
    EXPECT_EQ(outcome.status, 1);
    // The path that follows differs from run to run, so only the text before it is looked for.
    EXPECT_NE(outcome.err.find("tollphone: import: no device at "), std::string::npos)
        << outcome.err;
}

}  // namespace

}  // namespace tollmeter::test
