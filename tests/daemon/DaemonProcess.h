#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace tollmeter::test {

// One running tollwatch on a device root, a ChildProcess: its standard
// output is read through a pipe; its standard error (the lines it logs) is
// the test's, or read through a pipe of its own when the test asks. The
// destructor kills the daemon (SIGKILL) when it still runs and reaps it, so
// no test leaves a daemon behind, whatever it asserts.
class DaemonProcess {
public:
    static constexpr std::chrono::milliseconds kDefaultDeadline = ChildProcess::kDeadline;

    static constexpr std::string_view kEventStart = "handling call event";
    static constexpr std::string_view kEventEnd = "done with CTCall Event\n";
    static constexpr std::string_view kRunLoopStarted =
        "Starting run loop and watching for notification.\n";

    // Starts the daemon with TOLLMETER_DEVICE_ROOT=`deviceRoot` and TZ=`zone`
    // added to this process's environment, and `arguments` after its name.
    // Throws when it cannot be started.
    DaemonProcess(const std::filesystem::path& deviceRoot, const std::string& zone,
                  const std::vector<std::string>& arguments = {},
                  ChildProcess::Errors errors = ChildProcess::Errors::Inherited);
    ~DaemonProcess();
    DaemonProcess(const DaemonProcess&) = delete;
    DaemonProcess& operator=(const DaemonProcess&) = delete;

    // The tollwatch executable: TOLLMETER_TEST_BIN_DIR, else the folder of
    // this test program.
    static std::filesystem::path executable();

    pid_t pid() const { return m_process.pid(); }

    // Everything the daemon printed so far (reads what the pipe holds).
    const std::string& output();
    // What it wrote to its standard error, when that is piped.
    const std::string& errors();
    std::size_t eventsStarted();
    std::size_t eventsDone();

    // Polls until `condition` holds or the deadline passes; the condition's
    // last value.
    bool waitFor(const std::function<bool()>& condition,
                 std::chrono::milliseconds deadline = kDefaultDeadline);
    // Until the first call event is over and the run loop waits.
    bool waitUntilWaiting(std::chrono::milliseconds deadline = kDefaultDeadline);
    // Until at least `count` call events have ended.
    bool waitForEventsDone(std::size_t count,
                           std::chrono::milliseconds deadline = kDefaultDeadline);
    // Until every started call event has ended and nothing new was printed
    // for a short while: the daemon has handled what it was told about.
    bool waitUntilIdle(std::chrono::milliseconds deadline = kDefaultDeadline);

    // True while the process has not ended (it is reaped when it has).
    bool running();

    void interrupt();  // SIGINT
    void kill();       // SIGKILL

    // Waits for the end of the process and returns its wait status; nullopt
    // when it did not end before the deadline.
    std::optional<int> waitForExit(std::chrono::milliseconds deadline = kDefaultDeadline);

private:
    ChildProcess m_process;
};

// Device helpers of the daemon tests.

// The whole file, or nullopt when it cannot be read.
std::optional<std::string> readBytes(const std::filesystem::path& path);
// `size` pseudo-random bytes that no SQLite or property-list reader accepts.
std::string garbageBytes(std::size_t size, unsigned seed);
// Appends one call with plain SQL, as any outside program could.
void appendCallBySql(const std::filesystem::path& history, const std::string& address,
                     std::int64_t date, std::int64_t duration, std::int64_t rawFlags,
                     std::int64_t id);
// A write to the history that adds no call (its user version changes).
void touchHistory(const std::filesystem::path& history);
// A call as TestDevice::storeRows() shows it.
std::string storeRow(const std::string& address, std::int64_t date, std::int64_t duration,
                     bool outgoing);
// A billing day whose cycle began between two and twenty-five days before
// `now`, so that neither the test nor the daemon sees the cycle change under
// it.
std::int32_t billingDayWellInsideCycle(std::int64_t now);
// The badge text of a "Total" badge over these billed seconds.
std::string minutesUsed(std::int64_t billedSeconds);
// The application's icon badge, nullopt when none is set.
std::optional<std::string> badge();
// Polls until the application's badge reads `expected`; on failure tells
// what the badge reads and everything the daemon printed.
::testing::AssertionResult badgeBecomes(DaemonProcess& daemon, const std::string& expected);
// The rows in ascending order, to compare rows whatever order they came in.
std::vector<std::string> sorted(std::vector<std::string> rows);
// A test name for a system version: "7.1" gives "iOS7_1".
std::string versionName(const char* version);

}  // namespace tollmeter::test
