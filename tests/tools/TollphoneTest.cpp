// The tool as a whole: the help texts, and the real executable's exit
// statuses and streams.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestDevice.h"
#include "tests/tools/CommandRun.h"
#include "tools/Tollphone.h"

namespace tollmeter::test {

namespace {

// Tests the tool at two levels. The TollphoneTest cases call Tollphone in process through
// tollphone() and check the help and version texts, which must work on an empty device root and
// leave it empty. The TollphoneProcessTest case goes through runProcess(), which starts the built
// executable in a shell, redirects its streams to files and reads them back with the exit status.
// Its steps share one device and depend on their order: the failure without a device comes before
// init, and the recorded call after it.
CommandOutcome tollphone(const std::vector<std::string>& args) {
    return runCommand<tools::Tollphone>(args);
}

TEST(TollphoneTest, HelpListsEveryCommandWithItsOptions) {
    for (const char* word : {"--help", "-h", "help"}) {
        SCOPED_TRACE(word);
        const CommandOutcome help = tollphone({word});
        EXPECT_EQ(help.status, tools::kExitOk);
        EXPECT_EQ(help.err, "");
        // Looks for fragments anywhere in the text, so the layout of the help may change while
        // these spellings may not.
        for (const char* expected :
             {"init [--version V] [--force]", "call (NUMBER | --withheld) --duration S",
              "--incoming", "--outgoing", "--at TIME", "--facetime", "contacts add", "--first F",
              "--last L", "--org O", "--phone P", "contacts import FILE.vcf", "contacts list",
              "history [--prune N]", "generate --calls N --contacts M [--months K] [--seed S]",
              "badge", "TOLLMETER_DEVICE_ROOT"}) {
            EXPECT_NE(help.out.find(expected), std::string::npos) << expected;
        }
    }
}

TEST(TollphoneTest, VersionGivesNameAndVersionWithoutADevice) {
    TestDevice device("7.1", /*install=*/false);
    const CommandOutcome version = tollphone({"--version"});
    EXPECT_EQ(version.status, tools::kExitOk);
    // The literals are joined at compile time, so TOLLMETER_VERSION must be defined as a string
    // literal.
    EXPECT_EQ(version.out, "tollphone " TOLLMETER_VERSION "\n");
    EXPECT_EQ(version.err, "");
    EXPECT_TRUE(std::filesystem::is_empty(device.root()));
    EXPECT_NE(tollphone({"--help"}).out.find("--version"), std::string::npos);
}

TEST(TollphoneTest, EachCommandShowsItsOwnUsage) {
    TestDevice device("7.1", /*install=*/false);
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"help", "call"},
                                               {"call", "--help"},
                                               {"init", "-h"},
                                               {"contacts", "add", "--help"},
                                               {"history", "--help"},
                                               {"generate", "--help"},
                                               {"badge", "--help"}}) {
        SCOPED_TRACE(args.front() + " " + args.back());
        const CommandOutcome help = tollphone(args);
        EXPECT_EQ(help.status, tools::kExitOk);
        // The usage starts with the command's name, which stands second after "help" and first
        // otherwise. For {"contacts", "add", "--help"} that is "contacts", not "add".
        const std::string command = args.front() == "help" ? args[1] : args.front();
        EXPECT_TRUE(help.out.starts_with(command)) << help.out;
        EXPECT_EQ(help.err, "");
    }
    // Help does its work without a device and changes nothing.
    EXPECT_TRUE(std::filesystem::is_empty(device.root()));
}

// A file that cannot be opened gives an empty string.
std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The built executable: in TOLLMETER_TEST_BIN_DIR (set by CTest), or beside
// this test program.
std::filesystem::path tollphoneBinary() {
    // An empty variable counts as unset. The fallback reads /proc/self/exe, which exists on Linux,
    // and so does not depend on the working directory.
    const char* binDir = std::getenv("TOLLMETER_TEST_BIN_DIR");
    return (binDir != nullptr && *binDir != '\0'
                ? std::filesystem::path(binDir)
                : std::filesystem::read_symlink("/proc/self/exe").parent_path()) /
           "tollphone";
}

// Runs the executable with the test's device root.
CommandOutcome runProcess(const TestDevice& device, const std::string& arguments) {
    const std::filesystem::path binary = tollphoneBinary();
    // The captured streams go beside the root, not into it, where they would become part of the
    // device under test. Their names derive from the root's name.
    const std::filesystem::path out =
        device.root().parent_path() / (device.root().filename().string() + ".out");
    const std::filesystem::path err =
        device.root().parent_path() / (device.root().filename().string() + ".err");
    // The arguments reach the shell as they are, so a caller must quote a value with spaces
    // itself. The command names no root; the child has to take it from what it inherits from this
    // process.
    const std::string command = "'" + binary.string() + "' " + arguments + " >'" + out.string() +
                                "' 2>'" + err.string() + "'";
    const int raw = std::system(command.c_str());
    // system() returns a wait status, not an exit code, and WEXITSTATUS is valid only after a
    // normal exit. Otherwise -1 is stored, which matches no expected status.
    CommandOutcome outcome{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return outcome;
}

TEST(TollphoneProcessTest, ExitStatusesAndStreams) {
    ASSERT_TRUE(std::filesystem::exists(tollphoneBinary())) << tollphoneBinary();
    TestDevice device("6.1", /*install=*/false);

    const CommandOutcome none = runProcess(device, "");
    // Plain numbers instead of the tool's constants, so that changing a constant cannot silently
    // change what scripts see.
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "tollphone: no command given (try 'tollphone --help')\n");

    const CommandOutcome noDevice = runProcess(device, "badge");
    EXPECT_EQ(noDevice.status, 1);
    EXPECT_TRUE(
        noDevice.err.starts_with("tollphone: badge: no device at " + device.root().string()))
        << noDevice.err;

    const CommandOutcome made = runProcess(device, "init --version 6.1");
    EXPECT_EQ(made.status, 0) << made.err;
    const CommandOutcome called =
        runProcess(device, "call '+65 9123 4567' --duration 60 --outgoing --at @1700000000");
    EXPECT_EQ(called.status, 0) << called.err;
    // 5 marks an outgoing call. The query needs no filter, as this is the only call on the device.
    EXPECT_EQ(TestDevice::queryInt(device.historyPath(), "SELECT flags FROM call"), 5);

    // February 2024 has 29 days, and the clock time is missing too.
    const CommandOutcome badDate =
        runProcess(device, "call 1 --duration 1 --incoming --at 2024-02-30");
    EXPECT_EQ(badDate.status, 2);
    EXPECT_EQ(std::count(badDate.err.begin(), badDate.err.end(), '\n'), 1) << badDate.err;

    const CommandOutcome version = runProcess(device, "--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "tollphone " TOLLMETER_VERSION "\n");

    const CommandOutcome help = runProcess(device, "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("generate --calls N"), std::string::npos);
}

}  // namespace

}  // namespace tollmeter::test
