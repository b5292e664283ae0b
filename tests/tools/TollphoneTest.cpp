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

#include "TestDevice.h"
#include "Tollphone.h"

namespace tollmeter::test {

namespace {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

Outcome tollphone(const std::vector<std::string>& args) {
    tools::Tollphone tool;
    std::ostringstream out;
    std::ostringstream err;
    const int status = tool.run(args, out, err);
    return {status, out.str(), err.str()};
}

TEST(TollphoneTest, HelpListsEveryCommandWithItsOptions) {
    for (const char* word : {"--help", "-h", "help"}) {
        SCOPED_TRACE(word);
        const Outcome help = tollphone({word});
        EXPECT_EQ(help.status, tools::kExitOk);
        EXPECT_EQ(help.err, "");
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
        const Outcome help = tollphone(args);
        EXPECT_EQ(help.status, tools::kExitOk);
        const std::string command = args.front() == "help" ? args[1] : args.front();
        EXPECT_TRUE(help.out.starts_with(command)) << help.out;
        EXPECT_EQ(help.err, "");
    }
    // Help does its work without a device and changes nothing.
    EXPECT_TRUE(std::filesystem::is_empty(device.root()));
}

std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The built executable: in TOLLMETER_TEST_BIN_DIR (set by CTest), or beside
// this test program.
std::filesystem::path tollphoneBinary() {
    const char* binDir = std::getenv("TOLLMETER_TEST_BIN_DIR");
    return (binDir != nullptr && *binDir != '\0'
                ? std::filesystem::path(binDir)
                : std::filesystem::read_symlink("/proc/self/exe").parent_path()) /
           "tollphone";
}

// Runs the executable with the test's device root.
Outcome runProcess(const TestDevice& device, const std::string& arguments) {
    const std::filesystem::path binary = tollphoneBinary();
    const std::filesystem::path out =
        device.root().parent_path() / (device.root().filename().string() + ".out");
    const std::filesystem::path err =
        device.root().parent_path() / (device.root().filename().string() + ".err");
    const std::string command = "'" + binary.string() + "' " + arguments + " >'" + out.string() +
                                "' 2>'" + err.string() + "'";
    const int raw = std::system(command.c_str());
    Outcome outcome{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return outcome;
}

TEST(TollphoneProcessTest, ExitStatusesAndStreams) {
    ASSERT_TRUE(std::filesystem::exists(tollphoneBinary())) << tollphoneBinary();
    TestDevice device("6.1", /*install=*/false);

    const Outcome none = runProcess(device, "");
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "tollphone: no command given (try 'tollphone --help')\n");

    const Outcome noDevice = runProcess(device, "badge");
    EXPECT_EQ(noDevice.status, 1);
    EXPECT_TRUE(
        noDevice.err.starts_with("tollphone: badge: no device at " + device.root().string()))
        << noDevice.err;

    const Outcome made = runProcess(device, "init --version 6.1");
    EXPECT_EQ(made.status, 0) << made.err;
    const Outcome called =
        runProcess(device, "call '+65 9123 4567' --duration 60 --outgoing --at @1700000000");
    EXPECT_EQ(called.status, 0) << called.err;
    EXPECT_EQ(TestDevice::queryInt(device.historyPath(), "SELECT flags FROM call"), 5);

    const Outcome badDate = runProcess(device, "call 1 --duration 1 --incoming --at 2024-02-30");
    EXPECT_EQ(badDate.status, 2);
    EXPECT_EQ(std::count(badDate.err.begin(), badDate.err.end(), '\n'), 1) << badDate.err;

    const Outcome help = runProcess(device, "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("generate --calls N"), std::string::npos);
}

}  // namespace

}  // namespace tollmeter::test
