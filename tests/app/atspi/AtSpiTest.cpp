#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TestDevice.h"

extern char** environ;

// Tollmeter read and operated from outside, as a screen reader does: over
// AT-SPI, in the private accessibility session that session.py starts (the
// test is run inside it, under Xvfb).
namespace tollmeter {
namespace {

// A process started here, stopped by its id at the end.
class Child {
public:
    explicit Child(const std::vector<std::string>& arguments) {
        std::vector<char*> argv;
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
            m_pid = -1;
        }
    }
    ~Child() { stop(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }

    // The exit status, or -1 when it did not end within the time.
    int wait(std::chrono::seconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (m_pid > 0 && std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

    void stop() {
        if (m_pid <= 0) {
            return;
        }
        kill(m_pid, SIGTERM);
        if (wait(std::chrono::seconds(10)) < 0 && m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

private:
    pid_t m_pid = -1;
};

TEST(AtSpiTest, AScreenReaderReadsTheCallDurationAndPressesReport) {
    if (std::getenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON") == nullptr) {
        GTEST_SKIP() << "runs inside tests/app/atspi/session.py (ctest app_over_atspi)";
    }
    test::TestDevice device;
    // A call of 125 seconds a minute ago: within the billing cycle that the
    // application shows at start.
    device.addCall("+65 9123 4567", static_cast<std::int64_t>(std::time(nullptr)) - 60, 125, true);
    setenv("LANGUAGE", "en", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    const std::string bin = std::getenv("TOLLMETER_TEST_BIN_DIR");
    Child app({bin + "/tollmeter"});
    ASSERT_TRUE(app.started());
    Child probe({TOLLMETER_SYSTEM_PYTHON, TOLLMETER_ATSPI_PROBE, std::to_string(app.pid()),
                 "2 mins 5 secs"});
    ASSERT_TRUE(probe.started());
    const int status = probe.wait(std::chrono::seconds(90));
    if (status == 77) {
        GTEST_SKIP() << "pyatspi is not installed (scripts/deps --with-app installs it)";
    }
    EXPECT_EQ(status, 0) << "the probe's findings are printed above";
    app.stop();
}

// A screen's figures read over AT-SPI by figures.py: which reading, and
// what it expects of a device with two calls of one contact (an incoming
// one of 2m 5s, an outgoing one of 45s).
struct FiguresCase {
    const char* name;
    std::vector<std::string> reading;
};

class AtSpiFiguresTest : public ::testing::TestWithParam<FiguresCase> {};

TEST_P(AtSpiFiguresTest, AScreenReaderReadsTheFiguresOfTheScreen) {
    if (std::getenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON") == nullptr) {
        GTEST_SKIP() << "runs inside tests/app/atspi/session.py (ctest app_over_atspi)";
    }
    test::TestDevice device;
    device.addContact("Mei", "Tan", std::nullopt, {"+65 9123 4567"});
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    device.addCall("+65 9123 4567", now - 60, 125, false);
    device.addCall("+65 9123 4567", now - 120, 45, true);
    setenv("LANGUAGE", "en", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    const std::string bin = std::getenv("TOLLMETER_TEST_BIN_DIR");
    Child app({bin + "/tollmeter"});
    ASSERT_TRUE(app.started());
    std::vector<std::string> command{TOLLMETER_SYSTEM_PYTHON, TOLLMETER_ATSPI_FIGURES,
                                     std::to_string(app.pid())};
    command.insert(command.end(), GetParam().reading.begin(), GetParam().reading.end());
    Child probe(command);
    ASSERT_TRUE(probe.started());
    const int status = probe.wait(std::chrono::seconds(90));
    if (status == 77) {
        GTEST_SKIP() << "pyatspi or xdotool is not installed (scripts/deps --with-app)";
    }
    EXPECT_EQ(status, 0) << "the probe's findings are printed above";
    app.stop();
}

INSTANTIATE_TEST_SUITE_P(
    Screens, AtSpiFiguresTest,
    ::testing::Values(
        FiguresCase{"CallListRowsByContactDateAndLength", {"calls", "Mei Tan", "2m 5s", "45s"}},
        FiguresCase{"ReportAsATableWithColumnHeaders", {"report", "Mei Tan", "2m 5s (1)"}},
        FiguresCase{"BarChartRowsAsListItemsTabReaches", {"bars", "Mei Tan", "2m 50s"}},
        FiguresCase{"ForecastChartStatesItsFigures", {"forecast", "Mei Tan"}}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

}  // namespace
}  // namespace tollmeter
