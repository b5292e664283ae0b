// A sync that fails shows only its code where the owner looks (the
// application's alert); the daemon's log says why: the step, the file and
// SQLite's own message.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/CallHelper.h"
#include "platform/CallHistoryStore.h"
#include "tests/daemon/DaemonProcess.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestDevice.h"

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

// A store its owner cannot write: a sync with nothing new works as before
// and leaves the file as it was (no table of the sync's own is made in it);
// one with a new call fails with code 5 and the log says why.
TEST(DaemonReadOnlyStore, NothingNewIsNoFailureAndANewCallIsCodeFive) {
    TestDevice device("7.1");
    device.seed();
    device.addCall("+6591234567", 1'700'000'000, 60, false);
    std::vector<TimePoint> latest;
    ASSERT_EQ(CallHelper::copyRCallFrom(0, 0, latest), CallHelper::kSyncOK);
    // A store from before the sync kept its history mark.
    TestDevice::exec(device.storePath(), "drop table history_mark");
    std::filesystem::permissions(device.storePath(), std::filesystem::perms::owner_read);
    const std::optional<std::string> before = readBytes(device.storePath());

    // Root writes any file: the daemon runs as a user of its own then, who
    // owns the device.
    std::vector<std::string> arguments{DaemonProcess::executable().string()};
    std::filesystem::path program = arguments.front();
    if (::geteuid() == 0) {
        constexpr uid_t kUser = 65534;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(device.root())) {
            ASSERT_EQ(::lchown(entry.path().c_str(), kUser, kUser), 0) << entry.path();
        }
        ASSERT_EQ(::chown(device.root().c_str(), kUser, kUser), 0);
        program = "/usr/bin/setpriv";
        arguments.insert(arguments.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups"});
    }
    ChildProcess daemon(program, arguments,
                        {"TOLLMETER_DEVICE_ROOT=" + device.root().string(), "TZ=UTC"});
    auto eventsDone = [&] {
        const std::string& out = daemon.output();
        std::size_t count = 0;
        for (std::size_t at = out.find(DaemonProcess::kEventEnd); at != std::string::npos;
             at = out.find(DaemonProcess::kEventEnd, at + 1)) {
            ++count;
        }
        return count;
    };
    ASSERT_TRUE(ChildProcess::waitFor([&] {
        return daemon.output().find(DaemonProcess::kRunLoopStarted) != std::string::npos;
    })) << daemon.output()
        << daemon.errors();
    EXPECT_EQ(daemon.errors().find("sync failed"), std::string::npos) << daemon.errors();
    EXPECT_EQ(readBytes(device.storePath()), before);

    const std::size_t done = eventsDone();
    appendCallBySql(device.historyPath(), "+6598765432", 1'700'000'100, 30,
                    CallHistoryStore::rawFlags("7.1", true), 2);
    ASSERT_TRUE(ChildProcess::waitFor([&] { return eventsDone() > done; })) << daemon.output();
    EXPECT_NE(daemon.errors().find("tollwatch: sync failed: error code 5 (cannot insert a call "
                                   "into the call store " +
                                   device.storePath().string() +
                                   ": attempt to write a readonly database)"),
              std::string::npos)
        << daemon.errors();
    EXPECT_EQ(readBytes(device.storePath()), before);
    EXPECT_EQ(device.storeRows().size(), 1u);
}

}  // namespace tollmeter::test
