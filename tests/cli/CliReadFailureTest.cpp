// tollmeter-cli over a call store it cannot read to the end: every command
// says what failed and ends with status 1, never printing the figures of the
// rows it read before the failure.

#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <ctime>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HeldLock.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/StoreDamage.h"
#include "tests/support/TestDevice.h"

namespace tollmeter::test {

namespace {

// Fills a store with enough calls to spread over many pages, then makes reading it fail and checks
// that the program reports the failure instead of a smaller figure. The fixture places the calls
// relative to the real clock, because the program runs as a child process with that clock. The
// parametrized test runs each command twice, on the sound store and on the damaged one, and
// compares the outputs. A last test holds a lock on the store while the program tries to read it.
struct CommandCase {
    const char* name;
    std::vector<std::string> arguments;
    // Written as it is read: what came before the failure may be out.
    bool streamed = false;
};

void PrintTo(const CommandCase& command, std::ostream* out) {
    *out << command.name;
}

// Three thousand calls, a minute apart, up to an hour ago in Singapore, in
// a billing cycle that began ten days ago or a little more. The commands
// cover them from the day before the first to today.
class CliReadFailureTest : public ::testing::Test {
protected:
    CliReadFailureTest()
        : zone("Asia/Singapore"),
          environment(ScopedEnvironment::locale(
              {{"LC_ALL", "en_US.UTF-8"}, {"TZ", std::string("Asia/Singapore")}})) {
        ::tzset();
        // Read once, so that the calls, the cycle day and the range below agree even if the clock
        // moves on during the setup.
        const TimePoint now = Clock::now();
        // Row 0 is 183540 s old, a little over two days, and row 2999 is 3600 s old, so no call
        // lies in the future.
        const TimePoint first = now - 3600 - 2999 * 60;
        device.seed();
        // Capped at 28, a day that each month has. If ten days ago was the 31st, the cycle starts
        // on the 28th, thirteen days ago, and still covers all the calls.
        device.writeSettings(
            {{"cyclemode", "<string>Y</string>"},
             {"cycleday", "<string>" + std::to_string(std::min(dayOfMonth(now - 10 * 86400), 28)) +
                              "</string>"}});
        // The 3000 rows share 50 numbers, 60 calls each: +6591100007 has rows 7, 57, 107 and so
        // on, which gives the case of one person something to count. The flags alternate between 4
        // and 5.
        TestDevice::exec(device.storePath(),
                         "with recursive n(i) as (select 0 union all select i + 1 from n where i "
                         "< 2999) insert into call (address, date, duration, flags, id) select "
                         "'+6591' || (100000 + i % 50), " +
                             std::to_string(first) +
                             " + i * 60, 30 + i % 300, 4 + i % 2, i from n");
        range = {"--from", isoDate(first - 86400), "--to", isoDate(now)};
    }

    // Counts in the zone that the constructor put in force: localtime_r need not look at TZ
    // itself, hence the tzset before the first use.
    static int dayOfMonth(TimePoint time) {
        const std::time_t t = time;
        std::tm local{};
        ::localtime_r(&t, &local);
        return local.tm_mday;
    }
    static std::string isoDate(TimePoint time) {
        const std::time_t t = time;
        std::tm local{};
        ::localtime_r(&t, &local);
        // A date such as 2026-03-01 takes 10 characters and the closing zero, so 16 are enough.
        char text[16];
        std::strftime(text, sizeof text, "%Y-%m-%d", &local);
        return text;
    }

    static ChildProcess::Finished run(const std::vector<std::string>& arguments) {
        return ChildProcess::run(ChildProcess::binary("tollmeter-cli"), arguments);
    }

    std::string failureLine(const std::string& reason) const {
        return "tollmeter-cli: cannot read the call store " + device.storePath().string() + ": " +
               reason + "\n";
    }

    // Members are destroyed in reverse order, so the device goes before the environment and the
    // zone that it was built under are restored.
    ScopedTimeZone zone;
    ScopedEnvironment environment;
    TestDevice device;
    std::vector<std::string> range;
};

// A class of its own, so that the lock test on the plain fixture runs once and not for each
// command.
class CliCommandReadFailureTest : public CliReadFailureTest,
                                  public ::testing::WithParamInterface<CommandCase> {};

}  // namespace

TEST_P(CliCommandReadFailureTest, ADamagedPageIsAFailureNotAShorterResult) {
    std::vector<std::string> arguments = GetParam().arguments;
    // The forecast gets no range. It covers the current billing cycle, which the fixture's cycle
    // day stretches over the calls.
    if (arguments.front() != "forecast") {
        arguments.insert(arguments.end(), range.begin(), range.end());
    }
    // Run before the damage: it proves that the command can read these rows and keeps the text
    // that a streamed output is measured against.
    const ChildProcess::Finished sound = run(arguments);
    ASSERT_EQ(sound.status, 0) << sound.err;
    ASSERT_FALSE(sound.out.empty());

    // With the middle leaf gone, good pages lie before and after it, so the read fails after it
    // has delivered rows.
    StoreDamage::zeroMiddleLeafPage(device.storePath(), "call_date");
    const ChildProcess::Finished damaged = run(arguments);
    EXPECT_EQ(damaged.status, 1);
    EXPECT_EQ(damaged.err, failureLine("database disk image is malformed"));
    // Streamed output must be strictly shorter and a true beginning of the sound output; a changed
    // or invented row would break the second check.
    if (GetParam().streamed) {
        EXPECT_LT(damaged.out.size(), sound.out.size());
        EXPECT_TRUE(sound.out.starts_with(damaged.out)) << "only what came before the failure";
    } else {
        EXPECT_EQ(damaged.out, "") << "nothing of a part of the calls is printed";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CliCommandReadFailureTest,
    ::testing::Values(CommandCase{"TotalsAsJson", {"totals", "--json"}},
                      CommandCase{"TotalsOfOneDirection", {"totals", "--type", "out"}},
                      CommandCase{"Report", {"report"}},
                      CommandCase{"ReportAsJson", {"report", "--json"}},
                      CommandCase{"Calls", {"calls"}, true},
                      CommandCase{"CallsAsCsv", {"calls", "--csv"}, true},
                      CommandCase{"CallsAsJson", {"calls", "--json"}, true},
                      CommandCase{"CallsAsJsonLines", {"calls", "--jsonl"}, true},
                      CommandCase{"Plans", {"plans"}},
                      CommandCase{"Person", {"totals", "--person", "+6591100007"}},
                      CommandCase{"Forecast", {"forecast"}}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// Another program's lock held past the busy timeout: "locked", status 1, not
// a total of 0.
TEST_F(CliReadFailureTest, ALockHeldPastTheBusyTimeoutIsSaid) {
    // Lives to the end of the test, so the lock outlasts the whole run of the program, however
    // long that waits.
    HeldLock lock(device.storePath());
    std::vector<std::string> arguments{"totals", "--json"};
    arguments.insert(arguments.end(), range.begin(), range.end());
    const ChildProcess::Finished totals = run(arguments);
    EXPECT_EQ(totals.status, 1);
    EXPECT_NE(totals.err.find("database is locked"), std::string::npos) << totals.err;
    // Empty, not a JSON object with zeros, which a script would take for a month without calls.
    EXPECT_EQ(totals.out, "");
}

}  // namespace tollmeter::test
