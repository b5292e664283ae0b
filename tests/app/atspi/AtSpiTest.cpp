#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <ostream>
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

// Walks through the screens with the keyboard alone, as a user does, and
// reads over AT-SPI where the user is: the window's name and the control
// with the focus (whereami.py; one walk a row).
struct KeyboardWalk {
    const char* test;
    const char* walk;
};

void PrintTo(const KeyboardWalk& walk, std::ostream* out) {
    *out << walk.test;
}

class KeyboardWalkTest : public ::testing::TestWithParam<KeyboardWalk> {};

TEST_P(KeyboardWalkTest, TheReaderKnowsWhereTheKeyboardIs) {
    if (std::getenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON") == nullptr) {
        GTEST_SKIP() << "runs inside tests/app/atspi/session.py (ctest app_over_atspi)";
    }
    test::TestDevice device;
    device.addCall("+65 9123 4567", static_cast<std::int64_t>(std::time(nullptr)) - 60, 125, true);
    setenv("LANGUAGE", "en", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    const std::string bin = std::getenv("TOLLMETER_TEST_BIN_DIR");
    Child app({bin + "/tollmeter"});
    ASSERT_TRUE(app.started());
    std::string script = TOLLMETER_ATSPI_PROBE;
    script = script.substr(0, script.rfind('/') + 1) + "whereami.py";
    Child walk({TOLLMETER_SYSTEM_PYTHON, script, std::to_string(app.pid()), GetParam().walk});
    ASSERT_TRUE(walk.started());
    const int status = walk.wait(std::chrono::seconds(120));
    if (status == 77) {
        GTEST_SKIP() << "pyatspi or xdotool is not installed (scripts/deps --with-app)";
    }
    EXPECT_EQ(status, 0) << "the walk's findings are printed above";
    app.stop();
}

INSTANTIATE_TEST_SUITE_P(Walks, KeyboardWalkTest,
                         ::testing::Values(KeyboardWalk{"ReportPlansAndBack", "report-plans"},
                                           KeyboardWalk{"CallListAndBack", "call-list"}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.test); });

}  // namespace
}  // namespace tollmeter
