// The sync over real processes: two programs syncing one device while the
// phone records calls, and a sync killed at random moments. Either way the
// call store must end with every call of the system call history exactly
// once and the watermarks just past the latest call of each direction.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/CallHelper.h"
#include "platform/SystemVersion.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsKeys.h"
#include "settings/SyncCycle.h"
#include "tests/support/TestDevice.h"

extern char** environ;

namespace tollmeter::test {

namespace {

using Rows = std::vector<std::string>;

constexpr std::int64_t kStartDate = 1700000000;  // 2023-11-14

std::filesystem::path driverPath() {
    const char* binDir = std::getenv("TOLLMETER_TEST_BIN_DIR");
    std::filesystem::path dir = binDir != nullptr && *binDir != '\0'
                                    ? std::filesystem::path(binDir)
                                    : std::filesystem::read_symlink("/proc/self/exe").parent_path();
    return dir / "sync_driver";
}

std::string describeStatus(int status) {
    if (WIFEXITED(status)) {
        return "exit " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        return "signal " + std::to_string(WTERMSIG(status));
    }
    return "status " + std::to_string(status);
}

// A sync_driver process with the device root in its environment. Whatever
// happens to the test, the process is killed and reaped when this goes.
class Driver {
public:
    Driver() = default;
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;
    Driver(Driver&& other) noexcept : m_pid(std::exchange(other.m_pid, -1)) {}
    Driver& operator=(Driver&& other) noexcept {
        if (this != &other) {
            stop();
            m_pid = std::exchange(other.m_pid, -1);
        }
        return *this;
    }
    ~Driver() { stop(); }

    // Starts the driver; false (with `error` set) when it cannot be started.
    bool start(const std::filesystem::path& deviceRoot, const std::vector<std::string>& arguments,
               std::string& error) {
        const std::string program = driverPath().string();
        std::vector<std::string> argvText{program};
        argvText.insert(argvText.end(), arguments.begin(), arguments.end());
        std::vector<std::string> envText;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            if (std::string_view(*entry).substr(0, 22) != "TOLLMETER_DEVICE_ROOT=") {
                envText.emplace_back(*entry);
            }
        }
        envText.push_back("TOLLMETER_DEVICE_ROOT=" + deviceRoot.string());

        std::vector<char*> argv;
        for (std::string& text : argvText) {
            argv.push_back(text.data());
        }
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& text : envText) {
            envp.push_back(text.data());
        }
        envp.push_back(nullptr);

        pid_t pid = -1;
        const int rc =
            ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data());
        if (rc != 0) {
            error = "cannot start " + program + ": " + std::to_string(rc);
            return false;
        }
        m_pid = pid;
        return true;
    }

    void kill(int signal) const {
        if (m_pid > 0) {
            ::kill(m_pid, signal);
        }
    }

    // Waits for the process to end; returns its wait status.
    int wait() {
        int status = 0;
        while (m_pid > 0 && ::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
        return status;
    }

    bool running() const { return m_pid > 0; }

private:
    void stop() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            wait();
        }
    }

    pid_t m_pid = -1;
};

// What the system call history holds, and what its sync must give.
struct History {
    Rows expected;  // "address|date|duration|flags" as the call store keeps them
    std::optional<std::int64_t> latestIncoming;
    std::optional<std::int64_t> latestOutgoing;
    int withoutAddress = 0;
    int earlierThanPrevious = 0;
    int sameSecondAsPrevious = 0;
};

History readHistory(const TestDevice& device) {
    History history;
    const bool from7 = SystemVersion::leadingNumber(device.version()) >= 7.0f;
    sqlite3* db = nullptr;
    sqlite3_open_v2(device.historyPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = std::string("select address, date, duration, flags, ") +
                            (from7 ? "face_time_data is not null" : "0") +
                            " from call order by rowid";
    std::optional<std::int64_t> previous;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const std::int64_t date = sqlite3_column_int64(stmt, 1);
            if (previous && date < *previous) {
                ++history.earlierThanPrevious;
            } else if (previous && date == *previous) {
                ++history.sameSecondAsPrevious;
            }
            previous = date;
            const auto* address = sqlite3_column_text(stmt, 0);
            if (address == nullptr) {
                ++history.withoutAddress;
                continue;
            }
            const std::int64_t raw = sqlite3_column_int64(stmt, 3);
            const bool outgoing = from7 ? raw != 0 : raw == 5;
            if (!outgoing && sqlite3_column_int64(stmt, 4) != 0) {
                continue;  // incoming FaceTime calls are not the owner's minutes
            }
            std::string text = reinterpret_cast<const char*>(address);
            history.expected.push_back(
                (text.empty() ? "UNKNOWN" : text) + "|" + std::to_string(date) + "|" +
                std::to_string(sqlite3_column_int64(stmt, 2)) + "|" + (outgoing ? "5" : "4"));
            std::optional<std::int64_t>& latest =
                outgoing ? history.latestOutgoing : history.latestIncoming;
            latest = std::max(latest.value_or(date), date);
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return history;
}

// The rows missing from the store and those it holds too often, or "".
std::string multisetDifference(const Rows& expected, const Rows& actual) {
    std::map<std::string, int> counts;
    for (const std::string& row : expected) {
        ++counts[row];
    }
    for (const std::string& row : actual) {
        --counts[row];
    }
    std::string missing;
    std::string extra;
    int missingCount = 0;
    int extraCount = 0;
    for (const auto& [row, count] : counts) {
        if (count > 0) {
            missingCount += count;
            if (missingCount <= 10) {
                missing += "  " + row + " x" + std::to_string(count) + "\n";
            }
        } else if (count < 0) {
            extraCount -= count;
            if (extraCount <= 10) {
                extra += "  " + row + " x" + std::to_string(-count) + "\n";
            }
        }
    }
    if (missingCount == 0 && extraCount == 0) {
        return "";
    }
    return std::to_string(missingCount) + " history rows missing from the store:\n" + missing +
           std::to_string(extraCount) + " store rows beyond the history:\n" + extra;
}

std::optional<std::int64_t> storedWatermark(const char* key) {
    return SettingsFile::load().integerValue(key);
}

// Checks the store against the history and the watermarks against its
// latest calls.
void expectStoreMatchesHistory(const TestDevice& device, const History& history) {
    const Rows stored = device.storeRows();
    EXPECT_EQ(stored.size(), history.expected.size());
    const std::string difference = multisetDifference(history.expected, stored);
    EXPECT_TRUE(difference.empty()) << difference;

    ASSERT_TRUE(history.latestIncoming.has_value());
    ASSERT_TRUE(history.latestOutgoing.has_value());
    EXPECT_EQ(storedWatermark(SettingsKeys::kLastSyncRDate), *history.latestIncoming + 1);
    EXPECT_EQ(storedWatermark(SettingsKeys::kLastSyncSDate), *history.latestOutgoing + 1);
}

// The driver's calls must include what makes a sync hard, or the test
// proves nothing.
void expectHardCases(const History& history) {
    EXPECT_GT(history.withoutAddress, 0);
    EXPECT_GT(history.earlierThanPrevious, 0);
    EXPECT_GT(history.sameSecondAsPrevious, 0);
    ASSERT_FALSE(history.expected.empty());
}

std::vector<std::string> appendArguments(int count, int seed, int pauseMicros) {
    return {"append",
            "--count",
            std::to_string(count),
            "--first-id",
            "1",
            "--start",
            std::to_string(kStartDate),
            "--seed",
            std::to_string(seed),
            "--pause-us",
            std::to_string(pauseMicros)};
}

class SyncStressTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(driverPath())) << driverPath();
        device.emplace(GetParam());
        device->seed();
    }

    void start(Driver& driver, const std::vector<std::string>& arguments) {
        std::string error;
        ASSERT_TRUE(driver.start(device->root(), arguments, error)) << error;
    }

    std::optional<TestDevice> device;
};

TEST_P(SyncStressTest, TwoProgramsSyncWhileThePhoneRecordsCalls) {
    const std::filesystem::path stopFile = device->root() / "stop-syncing";
    const std::vector<std::string> syncArguments{"sync", "--until-file", stopFile.string(),
                                                 "--pause-us", "200"};
    Driver first;
    Driver second;
    Driver phone;
    ASSERT_NO_FATAL_FAILURE(start(first, syncArguments));
    ASSERT_NO_FATAL_FAILURE(start(second, syncArguments));
    ASSERT_NO_FATAL_FAILURE(start(phone, appendArguments(400, 7, 1500)));

    EXPECT_EQ(describeStatus(phone.wait()), "exit 0");
    std::ofstream(stopFile).put('\n');
    EXPECT_EQ(describeStatus(first.wait()), "exit 0") << "a sync failed under contention";
    EXPECT_EQ(describeStatus(second.wait()), "exit 0") << "a sync failed under contention";

    const History history = readHistory(*device);
    ASSERT_NO_FATAL_FAILURE(expectHardCases(history));

    // Each driver synced once more after the last call was recorded, so the
    // final sync has nothing left to copy.
    const Rows before = device->storeRows();
    SettingsFile settings = SettingsFile::load();
    EXPECT_EQ(SyncCycle::syncCallStore(settings), CallHelper::kSyncOK);
    EXPECT_EQ(device->storeRows(), before);

    expectStoreMatchesHistory(*device, history);
}

TEST_P(SyncStressTest, SyncKilledAtRandomMomentsLosesAndDoublesNothing) {
    constexpr int kRounds = 40;
    std::mt19937 random(20240611);  // the same kill moments on every run
    const std::filesystem::path never = device->root() / "never-created";

    // Where the kills landed, for the log: within a store transaction (a hot
    // journal is left), within a settings write (its temporary is left), or
    // after a whole cycle (the watermarks moved).
    int hotJournals = 0;
    int settingsTemporaries = 0;
    int completedCycles = 0;
    const std::filesystem::path journal = device->storePath().string() + "-journal";
    auto watermarks = [] {
        return std::pair(storedWatermark(SettingsKeys::kLastSyncRDate),
                         storedWatermark(SettingsKeys::kLastSyncSDate));
    };

    Driver phone;
    ASSERT_NO_FATAL_FAILURE(start(phone, appendArguments(300, 11, 3000)));
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const auto before = watermarks();
        Driver sync;
        ASSERT_NO_FATAL_FAILURE(start(sync, {"sync", "--until-file", never.string()}));
        // Up to 40 ms: from before the driver's first sync to deep in its loop.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 40001));
        sync.kill(SIGKILL);
        // Anything but SIGKILL means the driver stopped by itself: a failed
        // sync or a crash on what an earlier kill left behind.
        ASSERT_EQ(describeStatus(sync.wait()), "signal " + std::to_string(SIGKILL));
        std::error_code ec;
        hotJournals += std::filesystem::file_size(journal, ec) > 0 && !ec ? 1 : 0;
        completedCycles += watermarks() != before ? 1 : 0;
    }
    for (const auto& entry :
         std::filesystem::directory_iterator(device->storePath().parent_path())) {
        settingsTemporaries +=
            entry.path().filename().string().starts_with("properties.plist.") ? 1 : 0;
    }
    std::printf(
        "kills: %d in a store transaction, %d settings temporaries left, %d rounds "
        "with moved watermarks\n",
        hotJournals, settingsTemporaries, completedCycles);
    EXPECT_EQ(describeStatus(phone.wait()), "exit 0");

    const History history = readHistory(*device);
    ASSERT_NO_FATAL_FAILURE(expectHardCases(history));

    SettingsFile settings = SettingsFile::load();
    EXPECT_EQ(SyncCycle::syncCallStore(settings), CallHelper::kSyncOK);
    expectStoreMatchesHistory(*device, history);
}

// Before 7.0 the history lives elsewhere and has other direction values and
// no FaceTime column; the sync runs another query.
INSTANTIATE_TEST_SUITE_P(Versions, SyncStressTest, ::testing::Values("3.1.3", "7.1"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             std::string name = std::string("v") + param.param;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

}  // namespace

}  // namespace tollmeter::test
