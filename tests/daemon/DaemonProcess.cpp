#include "DaemonProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "BadgeStore.h"

extern char** environ;

namespace tollmeter::test {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kPollInterval{5};
// How long the output must stay unchanged, with no event in progress, before
// the daemon counts as idle.
constexpr std::chrono::milliseconds kQuietTime{250};

std::size_t countOf(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos;
         at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

bool startsWith(const char* entry, std::string_view prefix) {
    return std::string_view(entry).substr(0, prefix.size()) == prefix;
}

}  // namespace

std::filesystem::path DaemonProcess::executable() {
    const char* dir = std::getenv("TOLLMETER_TEST_BIN_DIR");
    if (dir != nullptr && *dir != '\0') {
        return std::filesystem::path(dir) / "tollwatch";
    }
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "tollwatch";
}

DaemonProcess::DaemonProcess(const std::filesystem::path& deviceRoot, const std::string& zone,
                             const std::vector<std::string>& arguments) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe2 failed");
    }
    const std::string program = executable().string();

    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!startsWith(*entry, "TOLLMETER_DEVICE_ROOT=") && !startsWith(*entry, "TZ=")) {
            variables.emplace_back(*entry);
        }
    }
    variables.push_back("TOLLMETER_DEVICE_ROOT=" + deviceRoot.string());
    variables.push_back("TZ=" + zone);
    std::vector<char*> envp;
    for (std::string& variable : variables) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> words{"tollwatch"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    const int rc =
        ::posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));
    }
    m_stdout = fds[0];
    ::fcntl(m_stdout, F_SETFL, ::fcntl(m_stdout, F_GETFL) | O_NONBLOCK);
}

DaemonProcess::~DaemonProcess() {
    if (!m_reaped && m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        while (::waitpid(m_pid, &m_status, 0) < 0 && errno == EINTR) {
        }
    }
    if (m_stdout >= 0) {
        ::close(m_stdout);
    }
}

void DaemonProcess::readAvailable() {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_stdout, buffer, sizeof buffer);
        if (n > 0) {
            m_output.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return;  // nothing more now (EAGAIN) or the daemon closed its end
    }
}

const std::string& DaemonProcess::output() {
    readAvailable();
    return m_output;
}

std::size_t DaemonProcess::eventsStarted() {
    return countOf(output(), kEventStart);
}

std::size_t DaemonProcess::eventsDone() {
    return countOf(output(), kEventEnd);
}

bool DaemonProcess::waitFor(const std::function<bool()>& condition,
                            std::chrono::milliseconds deadline) {
    const auto end = Clock::now() + deadline;
    for (;;) {
        if (condition()) {
            return true;
        }
        if (Clock::now() >= end) {
            return condition();
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

bool DaemonProcess::waitUntilWaiting(std::chrono::milliseconds deadline) {
    return waitFor([this] { return output().find(kRunLoopStarted) != std::string::npos; },
                   deadline);
}

bool DaemonProcess::waitForEventsDone(std::size_t count, std::chrono::milliseconds deadline) {
    return waitFor([this, count] { return eventsDone() >= count; }, deadline);
}

bool DaemonProcess::waitUntilIdle(std::chrono::milliseconds deadline) {
    std::size_t seen = output().size();
    auto quietSince = Clock::now();
    return waitFor(
        [&] {
            const std::size_t size = output().size();
            if (size != seen) {
                seen = size;
                quietSince = Clock::now();
                return false;
            }
            return eventsStarted() == eventsDone() && Clock::now() - quietSince >= kQuietTime;
        },
        deadline);
}

bool DaemonProcess::running() {
    if (m_reaped) {
        return false;
    }
    pid_t done = ::waitpid(m_pid, &m_status, WNOHANG);
    if (done == m_pid) {
        m_reaped = true;
    }
    return !m_reaped;
}

void DaemonProcess::interrupt() {
    if (!m_reaped) {
        ::kill(m_pid, SIGINT);
    }
}

void DaemonProcess::kill() {
    if (!m_reaped) {
        ::kill(m_pid, SIGKILL);
    }
}

std::optional<int> DaemonProcess::waitForExit(std::chrono::milliseconds deadline) {
    if (!waitFor([this] { return !running(); }, deadline)) {
        return std::nullopt;
    }
    readAvailable();
    return m_status;
}

}  // namespace tollmeter::test

namespace tollmeter::test {

namespace {

void execOrThrow(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::string error = message != nullptr ? message : "unknown error";
        sqlite3_free(message);
        throw std::runtime_error(sql + ": " + error);
    }
}

struct Database {
    explicit Database(const std::filesystem::path& path) {
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            throw std::runtime_error("cannot open " + path.string());
        }
        sqlite3_busy_timeout(db, 5000);
    }
    ~Database() { sqlite3_close(db); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    sqlite3* db = nullptr;
};

}  // namespace

std::optional<std::string> readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

std::string garbageBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(byte(random));
    }
    // Neither an SQLite header nor the start of an XML or binary property list.
    bytes.replace(0, 8,
                  "\x01\x7f"
                  "damage");
    return bytes;
}

void appendCallBySql(const std::filesystem::path& history, const std::string& address,
                     std::int64_t date, std::int64_t duration, std::int64_t rawFlags,
                     std::int64_t id) {
    Database database(history);
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(database.db,
                           "INSERT INTO call (address, date, duration, flags, id) "
                           "VALUES (?, ?, ?, ?, ?)",
                           -1, &insert, nullptr) != SQLITE_OK) {
        throw std::runtime_error(sqlite3_errmsg(database.db));
    }
    sqlite3_bind_text(insert, 1, address.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert, 2, date);
    sqlite3_bind_int64(insert, 3, duration);
    sqlite3_bind_int64(insert, 4, rawFlags);
    sqlite3_bind_int64(insert, 5, id);
    const int rc = sqlite3_step(insert);
    sqlite3_finalize(insert);
    if (rc != SQLITE_DONE) {
        throw std::runtime_error(sqlite3_errmsg(database.db));
    }
}

void touchHistory(const std::filesystem::path& history) {
    Database database(history);
    sqlite3_stmt* query = nullptr;
    std::int64_t version = 0;
    if (sqlite3_prepare_v2(database.db, "PRAGMA user_version", -1, &query, nullptr) == SQLITE_OK &&
        sqlite3_step(query) == SQLITE_ROW) {
        version = sqlite3_column_int64(query, 0);
    }
    sqlite3_finalize(query);
    execOrThrow(database.db, "PRAGMA user_version = " + std::to_string(version + 1));
}

std::string storeRow(const std::string& address, std::int64_t date, std::int64_t duration,
                     bool outgoing) {
    return address + "|" + std::to_string(date) + "|" + std::to_string(duration) + "|" +
           (outgoing ? "5" : "4");
}

std::string minutesUsed(std::int64_t billedSeconds) {
    return std::to_string((billedSeconds + 59) / 60);
}

std::optional<std::string> badge() {
    return BadgeStore::badge(BadgeStore::kBundleIdentifier);
}

::testing::AssertionResult badgeBecomes(DaemonProcess& daemon, const std::string& expected) {
    if (daemon.waitFor([&] { return badge() == expected; })) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "badge " << badge().value_or("none") << ", output " << daemon.output();
}

std::vector<std::string> sorted(std::vector<std::string> rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::string versionName(const char* version) {
    std::string name = version;
    std::replace(name.begin(), name.end(), '.', '_');
    return "iOS" + name;
}

}  // namespace tollmeter::test
