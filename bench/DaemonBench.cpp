// The daemon as a process: its start on a history of 1,000,000 new calls
// beside SQLite's own copy and sum of those rows, the time from an appended
// call to the badge on a 1,000,000-call store, and its memory while waiting;
// the time from the device tool's call to the badge reaching a dock on the
// session bus.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchDevice.h"
#include "platform/BadgeStore.h"
#include "platform/CallHistoryStore.h"
#include "platform/DevicePaths.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestDesktop.h"

// Each daemon figure starts a real tollwatch child through Daemon, waits for a message on its
// standard output and stops it when the object leaves its scope. The store, the history and the
// settings under the shared BenchDevice root are put in place before the child starts, so they are
// its starting state. Start-up time runs from the spawn to the run loop message; call latency runs
// from an append to the first change of the badge, found by polling. The anchor starts no process
// and works through SQLite inside the benchmark.
extern char** environ;

namespace tollmeter::bench {

namespace {

using Clock = std::chrono::steady_clock;

// Resolved from the running executable, so the working directory does not matter; tollwatch must
// lie in the same directory as the benchmark.
std::filesystem::path daemonPath() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "tollwatch";
}

// `entries` goes into the dict as raw plist XML, so the caller supplies complete key and value
// elements; an empty string leaves an empty dict. Earlier settings are overwritten.
void writeSettings(const std::string& entries) {
    std::ofstream out(DevicePaths::settingsFile(), std::ios::trunc);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
        << entries << "</dict>\n</plist>\n";
}

// One tollwatch process, its standard output read through a pipe.
class Daemon {
public:
    Daemon() {
        int fds[2];
        if (::pipe(fds) != 0) {
            throw std::runtime_error("pipe");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const std::string path = daemonPath().string();
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        if (posix_spawn(&m_pid, path.c_str(), &actions, nullptr, argv, environ) != 0) {
            throw std::runtime_error("cannot start " + path);
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        // With the parent's write end closed, the pipe reaches its end when the child exits, and
        // waitFor gets a read of 0 instead of blocking.
        m_out = fds[0];
    }
    // Waits for the child to exit after the interrupt, so that the caller can replace or move its
    // files once the object is gone.
    ~Daemon() {
        ::kill(m_pid, SIGINT);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        ::close(m_out);
    }
    Daemon(const Daemon&) = delete;
    Daemon& operator=(const Daemon&) = delete;

    // Reads the output until it holds `text`.
    void waitFor(const std::string& text) {
        char buffer[4096];
        // The search covers all output so far, so a text split over two reads is still found, and
        // one that was already read returns at once.
        while (m_seen.find(text) == std::string::npos) {
            ssize_t n = ::read(m_out, buffer, sizeof buffer);
            if (n <= 0) {
                throw std::runtime_error("tollwatch ended before printing " + text);
            }
            m_seen.append(buffer, static_cast<size_t>(n));
        }
    }

    double residentMegabytes() const {
        std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            // The kernel gives this line in kB: after the six characters of the label, stod skips
            // the blanks and stops at the unit, so 51200 kB becomes 50. Without such a line the
            // result is 0.
            if (line.rfind("VmRSS:", 0) == 0) {
                return std::stod(line.substr(6)) / 1024.0;
            }
        }
        return 0;
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_seen;
};

// Only the journal beside the year history is removed; the rows of the history stay as they are.
void resetHistory(BenchDevice& device) {
    const std::filesystem::path history = device.yearHistory();
    std::error_code ec;
    std::filesystem::remove(history.string() + "-journal", ec);
}

void BM_DaemonStart(benchmark::State& state) {
    BenchDevice& device = BenchDevice::get();
    resetHistory(device);
    for (auto _ : state) {
        state.PauseTiming();
        // The daemon of the previous pass has been waited for by now. An empty store makes every
        // row of the history new again; without it, later passes would start on a store that is
        // already filled.
        device.installStore(device.emptyStore());
        writeSettings("");
        state.ResumeTiming();
        const auto start = Clock::now();
        Daemon daemon;
        daemon.waitFor("Starting run loop");
        // Taken before the memory is read and before the destructor stops the child, so neither
        // counts as start-up.
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        state.counters["rss_MB"] = daemon.residentMegabytes();
    }
}
BENCHMARK(BM_DaemonStart)->Name("daemon_start/engine")->Iterations(3)->UseManualTime();

// SQLite copying the same rows by itself and summing them once.
void BM_DaemonStartAnchor(benchmark::State& state) {
    BenchDevice& device = BenchDevice::get();
    const std::string history = device.yearHistory().string();
    for (auto _ : state) {
        state.PauseTiming();
        device.installStore(device.emptyStore());
        state.ResumeTiming();
        sqlite3* db = nullptr;
        sqlite3_open(DevicePaths::callStore().c_str(), &db);
        sqlite3_stmt* attach = nullptr;
        sqlite3_prepare_v2(db, "ATTACH ? AS hist", -1, &attach, nullptr);
        // SQLITE_STATIC makes no copy: `history` has to outlive the statement, which it does,
        // being declared outside the loop.
        sqlite3_bind_text(attach, 1, history.c_str(), -1, SQLITE_STATIC);
        sqlite3_step(attach);
        sqlite3_finalize(attach);
        // Flags are rewritten on the way into the store: 0 becomes 4 and any other value becomes
        // 5.
        sqlite3_exec(db,
                     "BEGIN; INSERT INTO call (address,date,duration,flags,id) SELECT address, "
                     "date, duration, CASE WHEN flags = 0 THEN 4 ELSE 5 END, id FROM hist.call; "
                     "COMMIT",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* sum = nullptr;
        sqlite3_prepare_v2(db, "SELECT sum(duration) FROM call", -1, &sum, nullptr);
        sqlite3_step(sum);
        benchmark::DoNotOptimize(sqlite3_column_int64(sum, 0));
        sqlite3_finalize(sum);
        sqlite3_close(db);
    }
}
BENCHMARK(BM_DaemonStartAnchor)->Name("daemon_start/anchor")->Iterations(3)->UseRealTime();

// A store of a year of calls, the cycle being its last month, and a short
// history in place of the year's, to which a benchmark adds one call at a
// time; the year's history is put back at the end.
class ShortHistory {
public:
    ShortHistory() {
        BenchDevice& device = BenchDevice::get();
        device.installStore(device.yearStore());
        m_history = device.yearHistory();
        m_saved = m_history.string() + ".year";
        std::filesystem::rename(m_history, m_saved);
        std::string error;
        CallHistoryStore::create(m_history, BenchDevice::kVersion, error);
        const TimePoint cycleStart = BenchDevice::kEnd - 30 * BenchDevice::kDay;
        writeSettings("<key>lastfromdate</key><real>" + std::to_string(cycleStart) + "</real>\n");
    }
    ~ShortHistory() {
        std::filesystem::remove(m_history);
        std::filesystem::rename(m_saved, m_history);
    }
    ShortHistory(const ShortHistory&) = delete;
    ShortHistory& operator=(const ShortHistory&) = delete;

    const std::filesystem::path& path() const { return m_history; }

private:
    std::filesystem::path m_history;
    std::filesystem::path m_saved;
};

// One call appended at a time to the short history: the badge set.
void BM_CallToBadge(benchmark::State& state) {
    const ShortHistory shortHistory;
    const std::filesystem::path& history = shortHistory.path();
    std::string error;

    std::vector<double> latencies;
    {
        Daemon daemon;
        daemon.waitFor("Starting run loop");
        std::int64_t id = 1;
        for (auto _ : state) {
            const std::optional<std::string> before =
                BadgeStore::badge(BadgeStore::kBundleIdentifier);
            CallHistoryStore::Call call;
            call.address = "+6591230000";
            call.date = BenchDevice::kEnd + id * 600;
            call.duration = 120;  // two more minutes every call
            call.flags = CallHistoryStore::rawFlags(BenchDevice::kVersion, true);
            call.id = id++;
            const auto start = Clock::now();
            CallHistoryStore::append(history, call, error);
            while (BadgeStore::badge(BadgeStore::kBundleIdentifier) == before) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            latencies.push_back(seconds * 1000.0);
            state.SetIterationTime(seconds);
        }
        state.counters["rss_MB"] = daemon.residentMegabytes();
    }
    std::sort(latencies.begin(), latencies.end());
    state.counters["median_ms"] = latencies[latencies.size() / 2];
}
BENCHMARK(BM_CallToBadge)->Name("daemon_call_to_badge")->Iterations(100)->UseManualTime();

// The same store and history, a dock of our own on a session bus of our
// own: from the start of `tollphone call` (a process, as the phone's call
// ends) to the dock receiving the launcher entry signal of the new badge.
void BM_CallToDock(benchmark::State& state) {
    const ShortHistory shortHistory;

    std::vector<double> latencies;
    {
        test::TestDesktop desktop;
        ::setenv("DBUS_SESSION_BUS_ADDRESS", desktop.address().c_str(), 1);
        Daemon daemon;
        daemon.waitFor("Starting run loop");
        const std::filesystem::path tollphone = daemonPath().parent_path() / "tollphone";
        std::int64_t minute = 1;
        for (auto _ : state) {
            const std::size_t before = desktop.dock().updates().size();
            const std::string at = "@" + std::to_string(BenchDevice::kEnd + minute++ * 600);
            const auto start = Clock::now();
            const test::ChildProcess::Finished call = test::ChildProcess::run(
                tollphone, {"call", "+6591230000", "--duration", "120", "--outgoing", "--at", at});
            if (call.status != 0 || !desktop.dock().waitForUpdates(before + 1)) {
                state.SkipWithError("the call did not reach the dock");
                break;
            }
            const double seconds =
                std::chrono::duration<double>(desktop.dock().updates()[before].received - start)
                    .count();
            latencies.push_back(seconds * 1000.0);
            state.SetIterationTime(seconds);
        }
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    if (!latencies.empty()) {
        std::sort(latencies.begin(), latencies.end());
        state.counters["median_ms"] = latencies[latencies.size() / 2];
    }
}
BENCHMARK(BM_CallToDock)->Name("daemon_call_to_dock")->Iterations(50)->UseManualTime();

}  // namespace

}  // namespace tollmeter::bench
