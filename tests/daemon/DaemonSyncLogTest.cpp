// A sync that fails shows only its code where the owner looks (the
// application's alert); the daemon's log says why: the step, the file and
// SQLite's own message.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "DaemonProcess.h"
#include "TestDevice.h"

namespace tollmeter::test {

namespace {

struct LoggedFailure {
    const char* name;
    std::function<void(TestDevice&)> damage;
    int code;
    bool inHistory;  // the file named is the history, else the call store
    const char* reason;
};

void PrintTo(const LoggedFailure& c, std::ostream* os) {
    *os << c.name;
}

const LoggedFailure kLoggedFailures[] = {
    {"MissingHistory", [](TestDevice& d) { std::filesystem::remove(d.historyPath()); }, 1, true,
     "cannot open the system call history"},
    {"HistoryWithoutTableCall",
     [](TestDevice& d) {
         TestDevice::exec(d.historyPath(), "drop table call; create table other (x integer)");
     },
     3, true, "no such table: call"},
    {"StoreWithoutTableCall",
     [](TestDevice& d) { TestDevice::exec(d.storePath(), "drop table call"); }, 4, false,
     "no such table: main.call"},
    {"InsertRefused",
     [](TestDevice& d) {
         TestDevice::exec(d.storePath(),
                          "CREATE TRIGGER refuse BEFORE INSERT ON call BEGIN SELECT "
                          "RAISE(ABORT, 'refused by the owner'); END;");
     },
     5, false, "refused by the owner"},
};

class DaemonSyncLog : public ::testing::TestWithParam<LoggedFailure> {};

}  // namespace

TEST_P(DaemonSyncLog, TheLogNamesTheCodeTheFileAndTheReason) {
    const LoggedFailure& c = GetParam();
    TestDevice device("7.1");
    device.seed();
    device.addCall("+6591234567", 1'700'000'000, 60, false);
    c.damage(device);

    DaemonProcess daemon(device.root(), "UTC", {}, ChildProcess::Errors::Piped);
    ASSERT_TRUE(daemon.waitUntilWaiting()) << daemon.output();
    const std::string& log = daemon.errors();
    const std::string line = "tollwatch: sync failed: error code " + std::to_string(c.code) + " (";
    const std::size_t at = log.find(line);
    ASSERT_NE(at, std::string::npos) << log;
    const std::string logged = log.substr(at, log.find('\n', at) - at);
    const std::filesystem::path file = c.inHistory ? device.historyPath() : device.storePath();
    EXPECT_NE(logged.find(file.string()), std::string::npos) << logged;
    EXPECT_NE(logged.find(c.reason), std::string::npos) << logged;
    EXPECT_NE(logged.find("; the next call event tries again"), std::string::npos) << logged;
    EXPECT_TRUE(daemon.running());
}

INSTANTIATE_TEST_SUITE_P(Cases, DaemonSyncLog, ::testing::ValuesIn(kLoggedFailures),
                         [](const ::testing::TestParamInfo<LoggedFailure>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace tollmeter::test
