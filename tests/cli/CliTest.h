#pragma once

// What the tests of tollmeter-cli share: a run in this process and a run of
// the real executable, and the small fixed device most of them count on.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/TollmeterCli.h"
#include "engine/CallRecord.h"
#include "platform/Clock.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestDevice.h"

namespace tollmeter::test {

inline constexpr std::int32_t kIn = CallRecord::kIncoming;
inline constexpr std::int32_t kOut = CallRecord::kOutgoing;

// The status and the texts of one run, in this process or as a process.
using Outcome = ChildProcess::Finished;

inline Outcome runInProcess(const std::vector<std::string>& args) {
    cli::TollmeterCli cli;
    std::ostringstream out;
    std::ostringstream err;
    const int status = cli.run(args, out, err);
    return {status, out.str(), err.str()};
}

// Runs the built executable (TOLLMETER_TEST_BIN_DIR, set by CTest, or beside
// this test program) in this process's environment (the device root, the
// locale and TZ of the test) with `environment` over it.
inline Outcome runProcess(const std::vector<std::string>& args,
                          const std::vector<std::string>& environment = {}) {
    return ChildProcess::run(ChildProcess::binary("tollmeter-cli"), args, environment);
}

// The device: two named contacts and one without a name, plan 60 / 30, a
// quota of 100 minutes, the billing cycle from the 1st, weekends excluded
// and one excluded number; the clock at Friday 20 March 2026, 10:00 in
// Berlin. In the cycle so far (1 March on):
//   1  Jürgen out Mon 2 Mar 09:00, 61 s      counts: 90 s
//   2  5550002 in Tue 3 Mar 10:00, 125 s     counts: 150 s
//   3  5550009 in Wed 4 Mar 11:00, 300 s     the excluded number
//   4  Jürgen in Sat 7 Mar 12:00, 100 s      the weekend
//   5  5550002 out Tue 10 Mar 08:30:15, 0 s  counts, not listed
//   6  the nameless contact out 11 Mar, 60 s dropped
//   7  5550002 out Fri 27 Feb 10:00, 30 s    before the cycle
//   8  Jürgen out Mon 16 Mar 18:00, 1200 s   counts: 1200 s
class CliTest : public ::testing::Test {
protected:
    CliTest()
        : zone("Europe/Berlin"),
          environment(ScopedEnvironment::locale(
              {{"LC_ALL", "en_US.UTF-8"}, {"TZ", std::string("Europe/Berlin")}})) {
        device.addContact("J\u00fcrgen", "Wei\u00df", std::nullopt, {"+49301234567"});
        device.addContact(std::nullopt, std::nullopt, std::nullopt, {"+4930555"});
        device.seed();
        device.writeOwnersChoices();
        device.addStoredCall("+49301234567", localTime(2026, 3, 2, 9), 61, kOut);
        device.addStoredCall("5550002", localTime(2026, 3, 3, 10), 125, kIn);
        device.addStoredCall("5550009", localTime(2026, 3, 4, 11), 300, kIn);
        device.addStoredCall("+49301234567", localTime(2026, 3, 7, 12), 100, kIn);
        device.addStoredCall("5550002", localTime(2026, 3, 10, 8, 30, 15), 0, kOut);
        device.addStoredCall("+4930555", localTime(2026, 3, 11, 10), 60, kOut);
        device.addStoredCall("5550002", localTime(2026, 2, 27, 10), 30, kOut);
        device.addStoredCall("+49301234567", localTime(2026, 3, 16, 18), 1200, kOut);
        Clock::setNow(localTime(2026, 3, 20, 10));
    }
    ~CliTest() override { Clock::reset(); }

    // The zone first: its end puts back the host's zone once TZ is the
    // host's again.
    ScopedTimeZone zone;
    ScopedEnvironment environment;
    TestDevice device;
};

}  // namespace tollmeter::test
