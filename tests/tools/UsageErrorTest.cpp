// Every wrong use of the tool: one line "tollphone: ..." on the error
// stream, nothing on the output, the exit status of its kind, and no change
// to the device.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/AddressBook.h"
#include "platform/CallHistoryStore.h"
#include "platform/DevicePaths.h"
#include "tests/support/TestDevice.h"
#include "tools/Tollphone.h"

namespace tollmeter::test {

namespace {

// Runs a table of wrong uses through Tollphone in process, one test per row. A row names a
// starting state, the arguments, the exit status and the start of the message; the test builds
// that state, takes a snapshot of the device, runs the command with separate output and error
// streams, and compares the snapshot afterwards. The states other than NoDevice are made by the
// tool's own init, so a broken init fails those rows before their command is reached. A new wrong
// use normally needs just a new row in kCases.
enum class Setup {
    NoDevice,   // an empty device root
    Device71,   // made by init
    Device61,   // made by init --version 6.1
    NoHistory,  // a device whose call history was removed
};

// One row of the table. It is filled by position, so a new member belongs at the end, or each row
// has to change.
struct ErrorCase {
    // Becomes part of the test's name, so it must be unique in the table and consist of letters,
    // digits and underscores.
    const char* name;
    Setup setup;
    std::vector<std::string> args;
    // kUsage when the command line itself is wrong, as with an unknown option. kFailure when it is
    // well formed but the device or a file does not allow it: the same kCall arguments that are
    // valid on a complete device fail this way under NoDevice and NoHistory.
    int status;
    std::string message;  // the start of the line after "tollphone: "
};

// GoogleTest prints the parameter with this operator when a test fails; without it the report
// would show the object's raw bytes. It must stay in the namespace of ErrorCase to be found.
std::ostream& operator<<(std::ostream& out, const ErrorCase& c) {
    return out << c.name;
}

constexpr int kUsage = tools::kExitUsage;
constexpr int kFailure = tools::kExitFailure;

// A complete, valid call command. Rows that extend it have just the added arguments to blame for
// the error. It must stay above kCases: both are initialised at run time in the order of their
// definition, and the table's rows copy from it.
const std::vector<std::string> kCall = {"call", "91234567", "--incoming", "--duration", "60"};

// Takes args by value, so the shared kCall is left as it was. with(kCall, {"--loud"}) gives six
// arguments, the five of kCall followed by "--loud".
std::vector<std::string> with(std::vector<std::string> args, std::vector<std::string> more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Several rows sit just past a limit. A number may have 40 characters, so one row has 41; a
// duration of 2147483648 is one more than a signed 32-bit integer holds; 1000001 contacts are
// refused. The date rows each break a single rule, such as month 13, hour 24 or 29 February in
// 2023, which is not a leap year. CallFaceTimeBefore70 counts as a usage error although it depends
// on the device's version. A message may stop early where the rest varies, as after "no device
// at", which the device's path follows.
const ErrorCase kCases[] = {
    // The tool itself.
    {"NoCommand", Setup::Device71, {}, kUsage, "no command given"},
    {"UnknownCommand", Setup::Device71, {"dial"}, kUsage, "unknown command 'dial'"},
    {"UnknownTopOption", Setup::Device71, {"--verbose"}, kUsage, "unknown option '--verbose'"},
    {"VersionWithArgument",
     Setup::Device71,
     {"--version", "call"},
     kUsage,
     "--version: unexpected argument 'call'"},
    {"HelpForUnknownCommand",
     Setup::Device71,
     {"help", "dial"},
     kUsage,
     "help: unknown command 'dial'"},

    // call: the command line.
    {"CallUnknownOption", Setup::Device71, with(kCall, {"--loud"}), kUsage,
     "call: unknown option '--loud'"},
    {"CallMissingValue",
     Setup::Device71,
     {"call", "91234567", "--incoming", "--duration"},
     kUsage,
     "call: option --duration needs a value"},
    {"CallFlagWithValue",
     Setup::Device71,
     {"call", "1", "--incoming=yes", "--duration", "1"},
     kUsage,
     "call: option --incoming takes no value"},
    {"CallDurationTwice", Setup::Device71, with(kCall, {"--duration", "5"}), kUsage,
     "call: option --duration given twice"},
    {"CallNoNumber",
     Setup::Device71,
     {"call", "--incoming", "--duration", "1"},
     kUsage,
     "call: missing NUMBER"},
    {"CallTwoNumbers", Setup::Device71, with(kCall, {"12345"}), kUsage,
     "call: unexpected argument '12345'"},
    {"CallLetters",
     Setup::Device71,
     {"call", "9123abcd", "--incoming", "--duration", "1"},
     kUsage,
     "call: bad phone number '9123abcd' (digits, +, spaces, -, (, ), *, # expected)"},
    {"CallEmptyNumber",
     Setup::Device71,
     {"call", "", "--incoming", "--duration", "1"},
     kUsage,
     "call: bad phone number '' (no number given)"},
    {"CallBlankNumber",
     Setup::Device71,
     {"call", "   ", "--incoming", "--duration", "1"},
     kUsage,
     "call: bad phone number '   ' (no number given)"},
    {"CallNoDigits",
     Setup::Device71,
     {"call", "+()-", "--incoming", "--duration", "1"},
     kUsage,
     "call: bad phone number '+()-' (no digit)"},
    {"CallPlusInside",
     Setup::Device71,
     {"call", "65+9123", "--incoming", "--duration", "1"},
     kUsage,
     "call: bad phone number '65+9123' (a '+' only at the start)"},
    {"CallSumOfNumbers",
     Setup::Device71,
     {"call", "1+2+3", "--incoming", "--duration", "1"},
     kUsage,
     "call: bad phone number '1+2+3' (a '+' only at the start)"},
    {"CallNewlineInNumber",
     Setup::Device71,
     {"call", "9123\n4567", "--incoming", "--duration", "1"},
     kUsage,
     "call: bad phone number '9123\\x0a4567' (digits, +, spaces, -, (, ), *, # expected)"},
    {"CallNumberTooLong",
     Setup::Device71,
     {"call", std::string(41, '9'), "--incoming", "--duration", "1"},
     kUsage,
     "call: bad phone number '" + std::string(41, '9') + "' (too long: 41 characters, at most 40)"},
    {"CallSixtyDigits",
     Setup::Device71,
     {"call", std::string(60, '1'), "--incoming", "--duration", "1"},
     kUsage,
     "call: bad phone number '" + std::string(60, '1') + "' (too long: 60 characters, at most 40)"},
    {"CallNumberAndWithheld", Setup::Device71, with(kCall, {"--withheld"}), kUsage,
     "call: give either NUMBER or --withheld"},
    {"CallWithheldOutgoing",
     Setup::Device71,
     {"call", "--withheld", "--outgoing", "--duration", "1"},
     kUsage,
     "call: --withheld is for incoming calls"},
    {"CallNoDirection",
     Setup::Device71,
     {"call", "91234567", "--duration", "60"},
     kUsage,
     "call: missing --incoming or --outgoing"},
    {"CallBothDirections", Setup::Device71, with(kCall, {"--outgoing"}), kUsage,
     "call: give only one of --incoming and --outgoing"},
    {"CallNoDuration",
     Setup::Device71,
     {"call", "91234567", "--incoming"},
     kUsage,
     "call: missing --duration"},
    {"CallNegativeDuration",
     Setup::Device71,
     {"call", "91234567", "--incoming", "--duration", "-5"},
     kUsage,
     "call: bad duration '-5'"},
    {"CallFractionalDuration",
     Setup::Device71,
     {"call", "91234567", "--incoming", "--duration", "1.5"},
     kUsage,
     "call: bad duration '1.5'"},
    {"CallWordDuration",
     Setup::Device71,
     {"call", "91234567", "--incoming", "--duration", "long"},
     kUsage,
     "call: bad duration 'long'"},
    {"CallHugeDuration",
     Setup::Device71,
     {"call", "91234567", "--incoming", "--duration", "99999999999999999999"},
     kUsage,
     "call: bad duration"},
    {"CallDurationOver32Bits",
     Setup::Device71,
     {"call", "91234567", "--incoming", "--duration", "2147483648"},
     kUsage,
     "call: bad duration"},
    {"CallDurationPlusSign",
     Setup::Device71,
     {"call", "91234567", "--incoming", "--duration", "+5"},
     kUsage,
     "call: bad duration"},
    {"CallTimeWord", Setup::Device71, with(kCall, {"--at", "yesterday"}), kUsage,
     "call: bad time 'yesterday'"},
    {"CallTimeNoClock", Setup::Device71, with(kCall, {"--at", "2024-03-01"}), kUsage,
     "call: bad time"},
    {"CallTimeMonth13", Setup::Device71, with(kCall, {"--at", "2024-13-01 10:00"}), kUsage,
     "call: bad time"},
    {"CallTime30February", Setup::Device71, with(kCall, {"--at", "2023-02-30 10:00"}), kUsage,
     "call: bad time"},
    {"Call29FebruaryOfCommonYear", Setup::Device71, with(kCall, {"--at", "2023-02-29 10:00"}),
     kUsage, "call: bad time"},
    {"CallTimeHour24", Setup::Device71, with(kCall, {"--at", "2024-03-01 24:00"}), kUsage,
     "call: bad time"},
    {"CallTimeSlashes", Setup::Device71, with(kCall, {"--at", "2024/03/01 10:00"}), kUsage,
     "call: bad time"},
    {"CallTimeShortFields", Setup::Device71, with(kCall, {"--at", "2024-3-1 10:00"}), kUsage,
     "call: bad time"},
    {"CallTimeTrailing", Setup::Device71, with(kCall, {"--at", "2024-03-01 10:00:00Z"}), kUsage,
     "call: bad time"},
    {"CallTimeBadSeconds", Setup::Device71, with(kCall, {"--at", "@12x"}), kUsage,
     "call: bad time '@12x'"},
    {"CallTimeEmptySeconds", Setup::Device71, with(kCall, {"--at", "@"}), kUsage, "call: bad time"},
    {"CallTimeFarFuture", Setup::Device71, with(kCall, {"--at", "@999999999999999"}), kUsage,
     "call: bad time"},
    {"CallFaceTimeBefore70", Setup::Device61, with(kCall, {"--facetime"}), kUsage,
     "call: --facetime needs a device of version 7.0 or later (this one has 6.1)"},

    // call: the device.
    {"CallWithoutDevice", Setup::NoDevice, kCall, kFailure, "call: no device at"},
    {"CallWithoutHistory", Setup::NoHistory, kCall, kFailure,
     "call: the device has no call history at"},

    // contacts.
    {"ContactsNoAction",
     Setup::Device71,
     {"contacts"},
     kUsage,
     "contacts: missing add, import or list"},
    {"ContactsUnknownAction",
     Setup::Device71,
     {"contacts", "remove"},
     kUsage,
     "contacts: unknown action 'remove'"},
    {"ContactsAddNoName",
     Setup::Device71,
     {"contacts", "add", "--phone", "91234567"},
     kUsage,
     "contacts: add needs --first, --last or --org"},
    {"ContactsAddBlankName",
     Setup::Device71,
     {"contacts", "add", "--first", "  ", "--phone", "91234567"},
     kUsage,
     "contacts: add needs --first, --last or --org"},
    {"ContactsAddNoPhone",
     Setup::Device71,
     {"contacts", "add", "--first", "Ann"},
     kUsage,
     "contacts: add needs at least one --phone"},
    {"ContactsAddBadPhone",
     Setup::Device71,
     {"contacts", "add", "--first", "Ann", "--phone", "91234567", "--phone", "call me"},
     kUsage,
     "contacts: bad phone number 'call me' (digits, +, spaces, -, (, ), *, # expected)"},
    {"ContactsAddPlusInside",
     Setup::Device71,
     {"contacts", "add", "--first", "Ann", "--phone", "1+2+3"},
     kUsage,
     "contacts: bad phone number '1+2+3' (a '+' only at the start)"},
    {"ContactsAddSixtyDigits",
     Setup::Device71,
     {"contacts", "add", "--first", "Ann", "--phone", std::string(60, '9')},
     kUsage,
     "contacts: bad phone number '" + std::string(60, '9') +
         "' (too long: 60 characters, at most 40)"},
    {"ContactsAddPhoneMissingValue",
     Setup::Device71,
     {"contacts", "add", "--first", "A", "--phone"},
     kUsage,
     "contacts: option --phone needs a value"},
    {"ContactsAddUnknownOption",
     Setup::Device71,
     {"contacts", "add", "--first", "A", "--phone", "1", "--email", "a@b"},
     kUsage,
     "contacts: unknown option '--email'"},
    {"ContactsAddFirstTwice",
     Setup::Device71,
     {"contacts", "add", "--first", "A", "--first", "B", "--phone", "1"},
     kUsage,
     "contacts: option --first given twice"},
    {"ContactsAddWithoutDevice",
     Setup::NoDevice,
     {"contacts", "add", "--first", "Ann", "--phone", "91234567"},
     kFailure,
     "contacts: no device at"},
    {"ContactsImportNoFile",
     Setup::Device71,
     {"contacts", "import"},
     kUsage,
     "contacts: import needs a FILE.vcf"},
    {"ContactsImportTwoFiles",
     Setup::Device71,
     {"contacts", "import", "a.vcf", "b.vcf"},
     kUsage,
     "contacts: unexpected argument 'b.vcf'"},
    {"ContactsImportMissingFile",
     Setup::Device71,
     {"contacts", "import", "/nonexistent/cards.vcf"},
     kFailure,
     "contacts: cannot read /nonexistent/cards.vcf"},
    {"ContactsListExtra",
     Setup::Device71,
     {"contacts", "list", "all"},
     kUsage,
     "contacts: unexpected argument 'all'"},
    {"ContactsListWithoutDevice",
     Setup::NoDevice,
     {"contacts", "list"},
     kFailure,
     "contacts: no device at"},

    // history.
    {"HistoryPruneNegative",
     Setup::Device71,
     {"history", "--prune", "-1"},
     kUsage,
     "history: bad count '-1' for --prune"},
    {"HistoryPruneWord",
     Setup::Device71,
     {"history", "--prune", "all"},
     kUsage,
     "history: bad count 'all' for --prune"},
    {"HistoryPruneMissingValue",
     Setup::Device71,
     {"history", "--prune"},
     kUsage,
     "history: option --prune needs a value"},
    {"HistoryExtra",
     Setup::Device71,
     {"history", "today"},
     kUsage,
     "history: unexpected argument 'today'"},
    {"HistoryWithoutDevice", Setup::NoDevice, {"history"}, kFailure, "history: no device at"},
    {"HistoryWithoutHistory",
     Setup::NoHistory,
     {"history", "--prune", "3"},
     kFailure,
     "history: the device has no call history at"},

    // generate.
    {"GenerateNoCalls",
     Setup::Device71,
     {"generate", "--contacts", "5"},
     kUsage,
     "generate: missing --calls N"},
    {"GenerateNoContacts",
     Setup::Device71,
     {"generate", "--calls", "5"},
     kUsage,
     "generate: missing --contacts M"},
    {"GenerateBadCalls",
     Setup::Device71,
     {"generate", "--calls", "many", "--contacts", "5"},
     kUsage,
     "generate: bad count 'many' for --calls"},
    {"GenerateTooManyContacts",
     Setup::Device71,
     {"generate", "--calls", "5", "--contacts", "1000001"},
     kUsage,
     "generate: bad count '1000001' for --contacts"},
    {"GenerateZeroMonths",
     Setup::Device71,
     {"generate", "--calls", "5", "--contacts", "5", "--months", "0"},
     kUsage,
     "generate: bad count '0' for --months"},
    {"GenerateNegativeSeed",
     Setup::Device71,
     {"generate", "--calls", "5", "--contacts", "5", "--seed", "-1"},
     kUsage,
     "generate: bad seed '-1'"},
    {"GenerateWithoutDevice",
     Setup::NoDevice,
     {"generate", "--calls", "5", "--contacts", "5"},
     kFailure,
     "generate: no device at"},
    {"GenerateWithoutHistory",
     Setup::NoHistory,
     {"generate", "--calls", "5", "--contacts", "5"},
     kFailure,
     "generate: the device has no call history at"},

    // badge.
    {"BadgeExtra", Setup::Device71, {"badge", "now"}, kUsage, "badge: unexpected argument 'now'"},
    {"BadgeUnknownOption",
     Setup::Device71,
     {"badge", "--set", "3"},
     kUsage,
     "badge: unknown option '--set'"},
    {"BadgeWithoutDevice", Setup::NoDevice, {"badge"}, kFailure, "badge: no device at"},

    // init.
    {"InitBadVersion",
     Setup::NoDevice,
     {"init", "--version", "seven"},
     kUsage,
     "init: bad version 'seven'"},
    {"InitEmptyVersion",
     Setup::NoDevice,
     {"init", "--version", ""},
     kUsage,
     "init: bad version ''"},
    {"InitVersionDoubleDot",
     Setup::NoDevice,
     {"init", "--version", "7..1"},
     kUsage,
     "init: bad version '7..1'"},
    {"InitExtra", Setup::NoDevice, {"init", "now"}, kUsage, "init: unexpected argument 'now'"},
    {"InitTwice", Setup::Device71, {"init"}, kFailure, "init: a device already exists at"},
};

// Holds no state: each row builds its own device and tool in the test body.
class UsageErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// The state a wrong command must leave untouched.
std::string snapshot(const TestDevice& device) {
    // Collects the path of each entry under the root, one per line, then the number of calls, then
    // "/" and the number of people. After the setup for Device71 the text ends in "1/0", for the
    // one call added and an empty address book.
    std::string state;
    std::error_code ec;
    // With an error code, a root that cannot be opened gives the end iterator instead of an
    // exception, and no path is listed. The default-constructed iterator on the next line is that
    // end.
    for (auto it = std::filesystem::recursive_directory_iterator(device.root(), ec);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        state += it->path().string() + "\n";
    }
    // Under NoDevice and NoHistory there is no history to query, so the count is left out. A
    // command that wrongly created the file would then add both a path and a count.
    if (std::filesystem::exists(device.historyPath())) {
        state +=
            std::to_string(TestDevice::queryInt(device.historyPath(), "SELECT COUNT(*) FROM call"));
    }
    if (std::filesystem::exists(DevicePaths::addressBook())) {
        // The slash keeps the two counts apart. Without it, 1 call with 12 people and 11 calls
        // with 2 people would both read "112".
        state += "/" + std::to_string(TestDevice::queryInt(DevicePaths::addressBook(),
                                                           "SELECT COUNT(*) FROM ABPerson"));
    }
    return state;
}

TEST_P(UsageErrorTest, PrintsOneLineAndExitsWithItsStatus) {
    const ErrorCase& param = GetParam();
    // Only Device61 needs another version; the other setups use 7.1. Under NoDevice nothing is
    // installed, and the root stays empty.
    TestDevice device(param.setup == Setup::Device61 ? "6.1" : "7.1", /*install=*/false);
    // The same object runs init and then the command under test, so the second run must not depend
    // on anything left from the first.
    tools::Tollphone tollphone;
    if (param.setup != Setup::NoDevice) {
        // Takes both streams of init, so that its messages stay out of the output checked below.
        std::ostringstream ignored;
        // Fatal, since the calls that follow need the databases that init creates. The version
        // comes from the device object, which keeps the two in agreement.
        ASSERT_EQ(tollphone.run({"init", "--version", device.version()}, ignored, ignored),
                  tools::kExitOk);
        // Gives the history something to lose. If a faulty --prune were carried out after all, the
        // count in the snapshot could drop from 1 to 0; with an empty history it would go
        // unnoticed.
        device.addCall("91234567", 1000, 60, /*outgoing=*/false);
    }
    // Comes after addCall, which needs the history file. The rest of the device stays in place, so
    // the tool still recognises it and must complain about the missing history, not about a
    // missing device.
    if (param.setup == Setup::NoHistory) {
        std::filesystem::remove(device.historyPath());
    }
    // Taken after the whole setup, so that only the command under test can cause a difference. For
    // NoDevice it is an empty string, and a rejected init must leave it so.
    const std::string before = snapshot(device);

    // Two streams, so that a message sent to the wrong one is noticed: it would break the check
    // for empty output or the one for the message's start.
    std::ostringstream out;
    std::ostringstream err;
    const int status = tollphone.run(param.args, out, err);

    // The checks from here on are not fatal, so a failing row reports its status, text and device
    // state together.
    EXPECT_EQ(status, param.status);
    EXPECT_EQ(out.str(), "");
    const std::string line = err.str();
    // Compares the start only, which lets a row leave out the path of the device root or an
    // explanation that follows.
    EXPECT_TRUE(line.starts_with("tollphone: " + param.message)) << line;
    // One newline in total and, by the next check, at the end: exactly one complete line. In
    // CallNewlineInNumber the argument itself contains a newline, which has to be printed as \x0a;
    // printed raw, it would raise the count to 2.
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
    EXPECT_TRUE(line.ends_with("\n")) << line;
    // Applies to both kinds of error. In InitTwice, for example, the refused init must leave the
    // files and the recorded call of the first device in place.
    EXPECT_EQ(snapshot(device), before);
}

// Makes one test per row and ends its name with the row's own, as in
// Cases/UsageErrorTest.PrintsOneLineAndExitsWithItsStatus/CallLetters, so that a single row can be
// picked with a filter.
INSTANTIATE_TEST_SUITE_P(Cases, UsageErrorTest, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace

}  // namespace tollmeter::test
