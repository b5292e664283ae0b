// The daemon's command line: --help and --version answer and end at once,
// before the daemon touches its device; any other argument is ignored.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/daemon/DaemonProcess.h"
#include "tests/support/TestDevice.h"

namespace tollmeter::test {

namespace {

// Runs the daemon as a real process with given arguments and checks how it ends, what it prints
// and what it leaves on the device. Arguments that only ask for information go through a helper
// that waits for the process to end by itself, then the test looks for a store or settings file
// that should not be there. The last test takes the opposite path: unknown arguments let the
// daemon start normally, so it must be interrupted from outside.
struct Answer {
    int exitStatus = -1;
    std::string output;
};

// Runs the daemon with `arguments` on `root` until it ends by itself.
Answer answerOf(const std::filesystem::path& root, const std::vector<std::string>& arguments) {
    // Output is collected after the wait, so it holds everything up to the exit. If the process is
    // still running or died by a signal, the failure is recorded and exitStatus stays -1, which
    // also fails the caller's comparison with 0. WEXITSTATUS has a meaning only once WIFEXITED
    // holds, hence the order of the branches.
    DaemonProcess daemon(root, "UTC", arguments);
    const std::optional<int> status = daemon.waitForExit();
    Answer answer;
    answer.output = daemon.output();
    if (!status) {
        ADD_FAILURE() << "still running: " << answer.output;
    } else if (!WIFEXITED(*status)) {
        ADD_FAILURE() << "ended by signal " << WTERMSIG(*status);
    } else {
        answer.exitStatus = WEXITSTATUS(*status);
    }
    return answer;
}

// The device as the installation leaves it, before any program started.
void expectUntouched(const TestDevice& device) {
    EXPECT_FALSE(std::filesystem::exists(device.storePath()));
    EXPECT_FALSE(std::filesystem::exists(device.settingsPath()));
}

}  // namespace

TEST(DaemonArguments, VersionPrintsNameAndVersionAndStartsNothing) {
    TestDevice device("7.1");
    // The first element spells out its type because the loop's list takes its element type from
    // it; the second can then be plain braces. It shows that --version is found behind an argument
    // the daemon ignores.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--version"}, {"ignored", "--version"}}) {
        const Answer answer = answerOf(device.root(), arguments);
        EXPECT_EQ(answer.exitStatus, 0);
        // The whole output is compared, so a single line from event handling would fail the test.
        EXPECT_EQ(answer.output, "tollwatch " TOLLMETER_VERSION "\n");
    }
    expectUntouched(device);
}

TEST(DaemonArguments, HelpTellsWhatItDoesAndHowItFindsItsDevice) {
    TestDevice device("7.1");
    for (const char* option : {"--help", "-h"}) {
        SCOPED_TRACE(option);
        const Answer answer = answerOf(device.root(), {option});
        EXPECT_EQ(answer.exitStatus, 0);
        const std::string& help = answer.output;
        EXPECT_TRUE(help.starts_with("Usage: tollwatch [--help | --version]\n")) << help;
        EXPECT_NE(help.find("call history into Tollmeter's call store"), std::string::npos) << help;
        EXPECT_NE(help.find("icon badge"), std::string::npos) << help;
        EXPECT_NE(help.find("shows the badge on the dock's icon"), std::string::npos) << help;
        EXPECT_NE(help.find("reach 80 % of the quota and when they reach all of\nit"),
                  std::string::npos)
            << help;
        EXPECT_NE(help.find("TOLLMETER_DEVICE_ROOT when it is set, otherwise\n"
                            "$XDG_DATA_HOME/tollmeter/device"),
                  std::string::npos)
            << help;
        EXPECT_NE(help.find("\n  " + device.root().string() + "\n"), std::string::npos) << help;
        EXPECT_EQ(help.find("handling call event"), std::string::npos) << help;
    }
    expectUntouched(device);
}

TEST(DaemonArguments, HelpWithoutADeviceRootNamesTheDataHomeDevice) {
    TestDevice device("7.1");
    const char* saved = std::getenv("XDG_DATA_HOME");
    // The value is copied into a string before setenv() runs, because the pointer from getenv()
    // may no longer be valid once the variable changes. An unset variable is kept apart from an
    // empty one, so that it can be unset again afterwards.
    const std::optional<std::string> previous =
        saved ? std::optional<std::string>(saved) : std::nullopt;
    const std::filesystem::path dataHome = device.root() / "data home";
    ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);

    // An empty TOLLMETER_DEVICE_ROOT counts as unset.
    const Answer answer = answerOf("", {"--help"});

    if (previous) {
        ::setenv("XDG_DATA_HOME", previous->c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
    EXPECT_EQ(answer.exitStatus, 0);
    EXPECT_NE(answer.output.find("\n  " + (dataHome / "tollmeter/device").string() + "\n"),
              std::string::npos)
        << answer.output;
    // Naming the directory in the help text must not create it. The checks come after the variable
    // is restored, so a failing one cannot leave it changed.
    EXPECT_FALSE(std::filesystem::exists(dataHome));
}

TEST(DaemonArguments, AnyOtherArgumentIsIgnored) {
    TestDevice device("7.1");
    DaemonProcess daemon(device.root(), "UTC", {"--verbose", "now", "-x"});
    ASSERT_TRUE(daemon.waitUntilWaiting()) << daemon.output();
    // Exact equality again: the normal start handles one event and then enters the run loop, and
    // no complaint about the three unknown arguments may stand in between.
    EXPECT_EQ(daemon.output(), std::string(DaemonProcess::kEventStart) +
                                   std::string(DaemonProcess::kEventEnd) +
                                   std::string(DaemonProcess::kRunLoopStarted));
    EXPECT_TRUE(std::filesystem::exists(device.storePath()));
    daemon.interrupt();
    const std::optional<int> status = daemon.waitForExit();
    ASSERT_TRUE(status.has_value());
    // A clean end is required: the daemon handles the interrupt and exits with 0 instead of being
    // killed by the signal.
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

}  // namespace tollmeter::test
