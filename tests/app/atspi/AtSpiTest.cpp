#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestDevice.h"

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

// A screen read and worked from outside by a probe of its own
// (tests/app/atspi/NAME.py PID ARGUMENTS), over the calls a row puts on the
// device.
struct ScreenCase {
    const char* test;
    const char* probe;
    void (*calls)(test::TestDevice& device);
    std::vector<std::string> arguments;
};

void PrintTo(const ScreenCase& screen, std::ostream* out) {
    *out << screen.test;
}

// A call of 125 seconds a minute ago.
void oneCall(test::TestDevice& device) {
    device.addCall("+65 9123 4567", static_cast<std::int64_t>(std::time(nullptr)) - 60, 125, true);
}

// One contact with an incoming call of 2m 5s and an outgoing one of 45s.
void oneContactBothWays(test::TestDevice& device) {
    device.addContact("Mei", "Tan", std::nullopt, {"+65 9123 4567"});
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    device.addCall("+65 9123 4567", now - 60, 125, false);
    device.addCall("+65 9123 4567", now - 120, 45, true);
}

// A device as installed, without calls.
void noCalls(test::TestDevice&) {}

// The owner's choices of every kind (a quota, a plan, an excluded period and
// an excluded number) and a call a minute ago.
void ownersChoices(test::TestDevice& device) {
    device.writeOwnersChoices();
    device.addCall("+65 9123 4567", static_cast<std::int64_t>(std::time(nullptr)) - 60, 125, true);
}

// Three contacts with calls of 1, 2 and 3 minutes within the billing cycle.
void threeContacts(test::TestDevice& device) {
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    const char* numbers[] = {"+65 9123 4567", "+65 9234 5678", "+65 9345 6789"};
    const char* names[] = {"Ann", "Bob", "Cai"};
    for (int i = 0; i < 3; ++i) {
        device.addContact(names[i], "Lee", std::nullopt, {numbers[i]});
        device.addCall(numbers[i], now - 60 * (i + 1), 60 * (i + 1), true);
    }
}

// A call store that is not a database: the calls cannot be read.
void damagedStore(test::TestDevice& device) {
    device.writeFile(device.storePath(), "not a database");
}

class AtSpiScreenTest : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(AtSpiScreenTest, AReaderAndTheKeyboardAloneWorkTheScreen) {
    if (std::getenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON") == nullptr) {
        GTEST_SKIP() << "runs inside tests/app/atspi/session.py (ctest app_over_atspi)";
    }
    const ScreenCase& screen = GetParam();
    test::TestDevice device;
    screen.calls(device);
    setenv("LANGUAGE", "en", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("TZ", "UTC", 1);
    const std::string bin = std::getenv("TOLLMETER_TEST_BIN_DIR");
    Child app({bin + "/tollmeter"});
    ASSERT_TRUE(app.started());
    std::vector<std::string> command{TOLLMETER_SYSTEM_PYTHON,
                                     std::string(TOLLMETER_ATSPI_DIR) + "/" + screen.probe + ".py",
                                     std::to_string(app.pid())};
    command.insert(command.end(), screen.arguments.begin(), screen.arguments.end());
    Child probe(command);
    ASSERT_TRUE(probe.started());
    const int status = probe.wait(std::chrono::seconds(120));
    if (status == 77) {
        GTEST_SKIP() << "pyatspi or xdotool is not installed (scripts/deps --with-app)";
    }
    EXPECT_EQ(status, 0) << "the probe's findings are printed above";
    app.stop();
}

INSTANTIATE_TEST_SUITE_P(
    Screens, AtSpiScreenTest,
    ::testing::Values(  // The call duration read as the row's figure, Report pressed.
        ScreenCase{"ReadsTheCallDurationAndPressesReport", "probe", oneCall, {"2 mins 5 secs"}},
        // The main screen's list one Tab stop, the arrows and
        // type-ahead inside it.
        ScreenCase{"MovesThroughTheListWithTheKeys", "lists", oneCall, {}},
        ScreenCase{"PieChart", "pie_chart", threeContacts, {"3"}},
        // Every wheel's value, range and text, values set, the
        // focus on the wheel of a picker brought up by the keys.
        ScreenCase{"DateWheels", "wheels", noCalls, {"date"}},
        ScreenCase{"PeriodWheels", "wheels", noCalls, {"period"}},
        ScreenCase{"BillingDayWheel", "wheels", noCalls, {"billing-day"}},
        ScreenCase{"BadgeTypeWheel", "wheels", noCalls, {"badge"}},
        // Rows, text fields and the editing controls of tables.
        ScreenCase{"Disclosure", "fields", ownersChoices, {"disclosure"}},
        ScreenCase{"CheckMark", "fields", ownersChoices, {"check mark"}},
        ScreenCase{"QuotaField", "fields", ownersChoices, {"quota field"}},
        ScreenCase{"NumberField", "fields", ownersChoices, {"number field"}},
        ScreenCase{"Exclusions", "fields", ownersChoices, {"exclusions"}},
        // Keyboard walks from screen to screen and back: the
        // window's name and the focus as a reader hears them.
        ScreenCase{"ReportPlansAndBack", "whereami", oneCall, {"report-plans"}},
        ScreenCase{"CallListAndBack", "whereami", oneCall, {"call-list"}},
        // The figures of the screens that show them.
        ScreenCase{"CallListRowsByContactDateAndLength",
                   "figures",
                   oneContactBothWays,
                   {"calls", "Mei Tan", "2m 5s", "45s"}},
        ScreenCase{"ReportAsATableWithColumnHeaders",
                   "figures",
                   oneContactBothWays,
                   {"report", "Mei Tan", "2m 5s (1)"}},
        ScreenCase{"BarChartRowsAsListItemsTabReaches",
                   "figures",
                   oneContactBothWays,
                   {"bars", "Mei Tan", "2m 50s"}},
        ScreenCase{"ForecastChartStatesItsFigures",
                   "figures",
                   oneContactBothWays,
                   {"forecast", "Mei Tan"}},
        // Every screen reached with the keys alone, walked with Tab and
        // the arrows: each control named, with a role and an action, each
        // figure drawn read, each control visited.
        ScreenCase{"WalkMain",
                   "walk",
                   ownersChoices,
                   {"main", "0 mins", "100 mins", "Sat 0000 hrs - Sun 2359 hrs"}},
        ScreenCase{"WalkCallTypeSheet", "walk", ownersChoices, {"call type sheet"}},
        ScreenCase{"WalkDateRange", "walk", ownersChoices, {"date range"}},
        ScreenCase{"WalkContactFilter", "walk", oneContactBothWays, {"contact filter", "Mei Tan"}},
        ScreenCase{"WalkAbout", "walk", ownersChoices, {"about"}},
        ScreenCase{"WalkReport", "walk", oneContactBothWays, {"report", "2m 5s (1)"}},
        ScreenCase{"WalkPieChart",
                   "walk",
                   threeContacts,
                   {"pie chart", "Cai Lee  3m (50.00)%", "Ann Lee  1m (16.67)%"}},
        ScreenCase{"WalkBarChart", "walk", oneContactBothWays, {"bar chart", "2m 50s"}},
        ScreenCase{"WalkCallList", "walk", oneContactBothWays, {"call list", "2m 5s", "45s"}},
        ScreenCase{"WalkCallDetail",
                   "walk",
                   oneContactBothWays,
                   {"call detail", "Mei Tan", "2m 5s", "125 s bills 125 s"}},
        ScreenCase{
            "WalkPlans", "walk", ownersChoices, {"plans", "Quota: 100 min", "quota 100 min"}},
        ScreenCase{"WalkPreferences", "walk", ownersChoices, {"preferences", "100"}},
        ScreenCase{"WalkPlanList", "walk", ownersChoices, {"plan list", "60 / 30"}},
        ScreenCase{"WalkExclusions", "walk", ownersChoices, {"exclusions", "5550009"}},
        ScreenCase{"WalkExclusionsEditing", "walk", ownersChoices, {"exclusions editing"}},
        ScreenCase{"WalkPeriodEditor",
                   "walk",
                   ownersChoices,
                   {"period editor", "Sat 0000 hrs", "Sun 2359 hrs"}},
        ScreenCase{"WalkNumberEditor", "walk", ownersChoices, {"number editor", "5550009"}},
        ScreenCase{"WalkClearDatabaseAlert", "walk", ownersChoices, {"clear database alert"}},
        ScreenCase{"WalkResyncNotice", "walk", ownersChoices, {"resync notice"}},
        ScreenCase{"WalkQuotaReminder", "walk", noCalls, {"quota reminder"}},
        ScreenCase{"WalkReadFailureAlert",
                   "walk",
                   damagedStore,
                   {"read failure alert", "The call store is damaged"}},
        ScreenCase{"WalkExportAlert", "walk", oneCall, {"export alert", "Documents/data.csv"}}),
    [](const auto& row) { return std::string(row.param.test); });

}  // namespace
}  // namespace tollmeter
