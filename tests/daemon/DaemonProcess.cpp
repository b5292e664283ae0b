/*
 * Runs tollwatch as a child process for the tests and judges its progress from what it prints. The
 * waits all go through waitFor, which polls a condition over the collected output; the event
 * counts come from searching that output for fixed marker texts. Tests start a daemon, wait until
 * its run loop has begun, change the device, then wait for events, for a badge or for quiet before
 * they check results. The free functions below change the call history through a separate SQLite
 * connection, as another program would, and build the values the tests compare with.
 */
#include "tests/daemon/DaemonProcess.h"

#include <signal.h>
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "platform/BadgeStore.h"
#include "settings/BillingCycle.h"

namespace tollmeter::test {

namespace {

using Clock = std::chrono::steady_clock;

// How long the output must stay unchanged, with no event in progress, before
// the daemon counts as idle.
constexpr std::chrono::milliseconds kQuietTime{250};

// Counts matches that do not overlap: "aa" is found twice in "aaaa". `part` must not be empty,
// because the search moves on by its length.
std::size_t countOf(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos;
         at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

}  // namespace

std::filesystem::path DaemonProcess::executable() {
    return ChildProcess::binary("tollwatch");
}

DaemonProcess::DaemonProcess(const std::filesystem::path& deviceRoot, const std::string& zone,
                             const std::vector<std::string>& arguments, ChildProcess::Errors errors)
    : m_process(executable(), arguments,
                {"TOLLMETER_DEVICE_ROOT=" + deviceRoot.string(), "TZ=" + zone}, errors) {}

const std::string& DaemonProcess::errors() {
    return m_process.errors();
}

DaemonProcess::~DaemonProcess() = default;

const std::string& DaemonProcess::output() {
    return m_process.output();
}

std::size_t DaemonProcess::eventsStarted() {
    // Counts over the whole output since the start, and output() reads the pipe first, so the
    // number is fresh at each poll.
    return countOf(output(), kEventStart);
}

std::size_t DaemonProcess::eventsDone() {
    return countOf(output(), kEventEnd);
}

bool DaemonProcess::waitFor(const std::function<bool()>& condition,
                            std::chrono::milliseconds deadline) {
    return ChildProcess::waitFor(condition, deadline);
}

bool DaemonProcess::waitUntilWaiting(std::chrono::milliseconds deadline) {
    return waitFor([this] { return output().find(kRunLoopStarted) != std::string::npos; },
                   deadline);
}

// `count` is a total since the daemon started, not a number of further events. To wait for one
// more, pass eventsDone() + 1.
bool DaemonProcess::waitForEventsDone(std::size_t count, std::chrono::milliseconds deadline) {
    return waitFor([this, count] { return eventsDone() >= count; }, deadline);
}

bool DaemonProcess::waitUntilIdle(std::chrono::milliseconds deadline) {
    std::size_t seen = output().size();
    // The quiet time starts at this call, so even a daemon long at rest is watched for kQuietTime
    // before it counts as idle.
    auto quietSince = Clock::now();
    return waitFor(
        [&] {
            const std::size_t size = output().size();
            if (size != seen) {
                seen = size;
                quietSince = Clock::now();
                return false;
            }
            // Silence alone is not enough, as a slow event may print nothing for a while: with 3
            // events started and 2 done the wait goes on.
            return eventsStarted() == eventsDone() && Clock::now() - quietSince >= kQuietTime;
        },
        deadline);
}

bool DaemonProcess::running() {
    return m_process.running();
}

void DaemonProcess::interrupt() {
    m_process.signal(SIGINT);
}

void DaemonProcess::kill() {
    // SIGKILL cannot be caught, so the daemon gets no chance to finish its work, unlike after
    // interrupt().
    m_process.signal(SIGKILL);
}

std::optional<int> DaemonProcess::waitForExit(std::chrono::milliseconds deadline) {
    return m_process.waitForStatus(deadline);
}

}  // namespace tollmeter::test

namespace tollmeter::test {

namespace {

void execOrThrow(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        // The message is SQLite's memory: it is copied before it is freed, and may be null.
        std::string error = message != nullptr ? message : "unknown error";
        sqlite3_free(message);
        throw std::runtime_error(sql + ": " + error);
    }
}

// Owns one connection for a scope, so a throw in the helpers below still closes it. Copying is
// deleted because two owners would close the same handle.
struct Database {
    explicit Database(const std::filesystem::path& path) {
        // Without SQLITE_OPEN_CREATE a missing history is an error here, not a new empty database.
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            // SQLite usually hands out a handle even when opening fails, and the destructor does
            // not run for a constructor that throws.
            sqlite3_close(db);
            throw std::runtime_error("cannot open " + path.string());
        }
        // The daemon may hold a lock on the same file; SQLite then retries for up to 5 seconds
        // before it reports busy.
        sqlite3_busy_timeout(db, 5000);
    }
    ~Database() { sqlite3_close(db); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    sqlite3* db = nullptr;
};

}  // namespace

// An empty file gives an empty string, not nullopt, so callers can tell it from one that did not
// open.
std::optional<std::string> readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

// The same seed gives the same bytes on each run. The result has at least 8 bytes, even for a
// smaller `size`, because the fixed start is 8 bytes long.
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
    // Finalized before the result is checked, so that it also happens on the throwing path:
    // sqlite3_close refuses to close a connection with an open statement.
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
        // The new value is built from the old one so that each call really changes the file;
        // writing a constant would change nothing the second time.
        version = sqlite3_column_int64(query, 0);
    }
    sqlite3_finalize(query);
    execOrThrow(database.db, "PRAGMA user_version = " + std::to_string(version + 1));
}

std::string storeRow(const std::string& address, std::int64_t date, std::int64_t duration,
                     bool outgoing) {
    // For example "+6591234567|1000|61|4" for an incoming call of 61 seconds; an outgoing one ends
    // in 5.
    return address + "|" + std::to_string(date) + "|" + std::to_string(duration) + "|" +
           (outgoing ? "5" : "4");
}

std::int32_t billingDayWellInsideCycle(std::int64_t now) {
    constexpr std::int64_t kDay = 24 * 60 * 60;
    // Stops at 28 because each month has that day. A cycle begun 14 days ago is accepted; one
    // begun 12 hours or 26 days ago is not.
    for (std::int32_t day = 1; day <= 28; ++day) {
        const std::int64_t start = BillingCycle::cycleStart(day, now);
        if (now - start >= 2 * kDay && now - start <= 25 * kDay) {
            return day;
        }
    }
    return 1;
}

std::string minutesUsed(std::int64_t billedSeconds) {
    // Rounds up to whole minutes: 217 seconds give 276 / 60 = 4, 60 give 1 and 0 give 0.
    return std::to_string((billedSeconds + 59) / 60);
}

std::optional<std::string> badge() {
    return BadgeStore::badge(BadgeStore::kBundleIdentifier);
}

::testing::AssertionResult badgeBecomes(DaemonProcess& daemon, const std::string& expected) {
    // A badge that is not set compares unequal, so polling goes on. Success means the badge was
    // right at one moment; the daemon may still be busy, which is why tests follow up with
    // waitUntilIdle.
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
    // GoogleTest allows no dots in the names of parameterized tests.
    std::replace(name.begin(), name.end(), '.', '_');
    return "iOS" + name;
}

}  // namespace tollmeter::test
