// The importers and the GNOME Calls bridge: an Android call log of
// 1,000,000 calls imported by the device tool beside the parser's own pass
// over the file plus SQLite's insert of the same rows, the tool's resident
// memory on that file and on one three times its size, and the time from a
// call that GNOME Calls finishes to the device's history and, with the
// daemon running, to the badge.
#include <benchmark/benchmark.h>
#include <expat.h>
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/BadgeStore.h"
#include "platform/CallHistoryStore.h"
#include "platform/DevicePaths.h"
#include "tests/support/ChildProcess.h"

extern char** environ;

namespace tollmeter::bench {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr const char* kVersion = "7.1";
constexpr std::int64_t kFirstDate = 1690000000;  // 2023-07-22

std::filesystem::path binDir() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

void require(bool ok, const std::string& what) {
    if (!ok) {
        throw std::runtime_error(what);
    }
}

// A device in a temporary root for the whole run: version 7.1, an empty
// history, the installed bundle's seeds for the daemon.
class Device {
public:
    static Device& get() {
        static Device device;
        return device;
    }
    ~Device() {
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    const std::filesystem::path& root() const { return m_root; }
    std::filesystem::path history() const { return CallHistoryStore::pathFor(kVersion); }

    // A history made anew, empty.
    void freshHistory() {
        std::filesystem::remove(history());
        std::filesystem::remove(history().string() + "-journal");
        std::string error;
        require(CallHistoryStore::create(history(), kVersion, error), error);
    }

    // A call log of `calls` calls in the form SMS Backup & Restore writes,
    // made on first use.
    const std::filesystem::path& callLog(std::int64_t calls) {
        auto found = m_logs.find(calls);
        if (found != m_logs.end()) {
            return found->second;
        }
        const std::filesystem::path path = m_root / ("calls-" + std::to_string(calls) + ".xml");
        std::FILE* out = std::fopen(path.c_str(), "w");
        require(out != nullptr, "cannot write " + path.string());
        std::fprintf(
            out,
            "<?xml version='1.0' encoding='UTF-8' standalone='yes' ?>\n"
            "<?xml-stylesheet type=\"text/xsl\" href=\"calls.xsl\"?>\n"
            "<calls count=\"%lld\" backup_set=\"8c1c6a2e\" backup_date=\"1717200000000\">\n",
            static_cast<long long>(calls));
        unsigned seed = 1;
        for (std::int64_t i = 0; i < calls; ++i) {
            seed = seed * 1103515245 + 12345;
            const int type = static_cast<int>(seed >> 16) % 10 < 5 ? 2
                             : (seed >> 20) % 5 == 0               ? 3
                                                                   : 1;
            const long long date = (kFirstDate + i * 30) * 1000LL + (seed >> 8) % 1000;
            const unsigned number = 91000000 + (seed >> 4) % 50000;
            const int duration = type == 3 ? 0 : static_cast<int>((seed >> 12) % 900);
            std::fprintf(out,
                         "  <call number=\"+65%u\" duration=\"%d\" date=\"%lld\" type=\"%d\" "
                         "presentation=\"1\" subscription_id=\"1\" post_dial_digits=\"\" "
                         "subscription_component_name=\"com.android.phone/"
                         "com.android.services.telephony.TelephonyConnectionService\" "
                         "readable_date=\"22 Jul 2023 12:26:40\" contact_name=\"(Unknown)\" />\n",
                         number, duration, date, type);
        }
        std::fprintf(out, "</calls>\n");
        require(std::fclose(out) == 0, "cannot write " + path.string());
        return m_logs.emplace(calls, path).first->second;
    }

private:
    Device() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tollmeter-import-bench-XXXXXX").string();
        require(::mkdtemp(pattern.data()) != nullptr, "mkdtemp");
        m_root = pattern;
        ::setenv("TOLLMETER_DEVICE_ROOT", m_root.c_str(), 1);
        std::filesystem::create_directories(DevicePaths::systemVersion().parent_path());
        std::ofstream(DevicePaths::systemVersion())
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
               "<key>ProductVersion</key><string>"
            << kVersion << "</string>\n</dict>\n</plist>\n";
        std::filesystem::create_directories(DevicePaths::dataFolder());
        std::filesystem::create_directories(DevicePaths::seedCallStore().parent_path());
        const std::filesystem::path bundle = binDir().parent_path() / "bundle";
        std::filesystem::copy_file(bundle / "voxtally.db", DevicePaths::seedCallStore());
        std::filesystem::copy_file(bundle / "properties.plist", DevicePaths::seedSettingsFile());
        freshHistory();
    }

    std::filesystem::path m_root;
    std::map<std::int64_t, std::filesystem::path> m_logs;
};

// A program of bin/ run to its end; its resident memory at its peak.
struct Run {
    int status = -1;
    double maxRssMB = 0;
};

// The child's peak as wait4 reports it is at least the spawning process's
// own size when it spawned (the child starts as its copy): the bench gives
// its freed memory back first, so that the figure is the tool's.
Run runTool(const std::vector<std::string>& args) {
    ::malloc_trim(0);
    const std::string program = (binDir() / "tollphone").string();
    std::vector<std::string> words{"tollphone"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    require(::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0,
            "cannot start " + program);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
            static_cast<double>(usage.ru_maxrss) / 1024.0};
}

constexpr std::int64_t kCalls = 1'000'000;

// The anchor's first part: expat's own pass over the file, in the same
// pieces the importer reads, with a handler that only counts the elements.
void BM_XmlParserPass(benchmark::State& state) {
    const std::filesystem::path& file = Device::get().callLog(kCalls);
    std::vector<char> buffer(64 * 1024);
    for (auto _ : state) {
        XML_Parser parser = XML_ParserCreate(nullptr);
        std::int64_t elements = 0;
        XML_SetUserData(parser, &elements);
        XML_SetStartElementHandler(parser, [](void* data, const XML_Char*, const XML_Char**) {
            ++*static_cast<std::int64_t*>(data);
        });
        const int fd = ::open(file.c_str(), O_RDONLY);
        for (;;) {
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (XML_Parse(parser, buffer.data(), static_cast<int>(std::max<ssize_t>(n, 0)),
                          n <= 0) != XML_STATUS_OK ||
                n <= 0) {
                break;
            }
        }
        ::close(fd);
        XML_ParserFree(parser);
        benchmark::DoNotOptimize(elements);
        require(elements == kCalls + 1, "the parser did not see every call");
    }
}
BENCHMARK(BM_XmlParserPass)
    ->Name("import_xml_1M/parser")
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The device tool's import of the file into an empty history, as a process.
void BM_XmlImport(benchmark::State& state) {
    Device& device = Device::get();
    const std::filesystem::path& file = device.callLog(kCalls);
    double rss = 0;
    for (auto _ : state) {
        state.PauseTiming();
        device.freshHistory();
        state.ResumeTiming();
        const Run run = runTool({"import", "android-xml", file.string()});
        require(run.status == 0, "the import failed");
        rss = std::max(rss, run.maxRssMB);
    }
    state.counters["rss_MB"] = rss;
}
BENCHMARK(BM_XmlImport)
    ->Name("import_xml_1M/import")
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The tool's peak memory does not grow with the file: three times the calls.
void BM_XmlImportMemory(benchmark::State& state) {
    Device& device = Device::get();
    const std::filesystem::path& file = device.callLog(3 * kCalls);
    double rss = 0;
    for (auto _ : state) {
        state.PauseTiming();
        device.freshHistory();
        state.ResumeTiming();
        const Run run = runTool({"import", "android-xml", file.string()});
        require(run.status == 0, "the import failed");
        rss = run.maxRssMB;
    }
    state.counters["rss_MB"] = rss;
    std::filesystem::remove(file);
}
BENCHMARK(BM_XmlImportMemory)
    ->Name("import_xml_3M/import")
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The anchor's second part: SQLite's insert of the same rows into an empty
// history, one prepared statement stepped per row in one transaction.
void BM_XmlSqliteInsert(benchmark::State& state) {
    Device& device = Device::get();
    struct Row {
        std::string address;
        std::int64_t date;
        std::int64_t duration;
        std::int64_t flags;
    };
    std::vector<Row> rows;
    rows.reserve(kCalls);
    unsigned seed = 1;
    for (std::int64_t i = 0; i < kCalls; ++i) {
        seed = seed * 1103515245 + 12345;
        const bool outgoing = static_cast<int>(seed >> 16) % 10 < 5;
        rows.push_back({"+65" + std::to_string(91000000 + (seed >> 4) % 50000), kFirstDate + i * 30,
                        static_cast<std::int64_t>((seed >> 12) % 900), outgoing ? 1 : 0});
    }
    for (auto _ : state) {
        state.PauseTiming();
        device.freshHistory();
        state.ResumeTiming();
        sqlite3* db = nullptr;
        sqlite3_open_v2(device.history().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO call (address, date, duration, flags, id, face_time_data) "
                           "VALUES (?, ?, ?, ?, ?, NULL)",
                           -1, &insert, nullptr);
        std::int64_t id = 1;
        for (const Row& row : rows) {
            sqlite3_bind_text(insert, 1, row.address.data(), static_cast<int>(row.address.size()),
                              SQLITE_STATIC);
            sqlite3_bind_int64(insert, 2, row.date);
            sqlite3_bind_int64(insert, 3, row.duration);
            sqlite3_bind_int64(insert, 4, row.flags);
            sqlite3_bind_int64(insert, 5, id++);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        require(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK, "commit");
        sqlite3_close(db);
    }
}
BENCHMARK(BM_XmlSqliteInsert)
    ->Name("import_xml_1M/sqlite_insert")
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// A program of bin/ running beside the benchmark, its standard error the
// benchmark's; killed at the end.
class Background {
public:
    Background(const std::string& name, const std::vector<std::string>& arguments)
        : m_process(binDir() / name, arguments, {}, test::ChildProcess::Errors::Inherited) {}

    // Reads its output until `text` appears.
    void waitFor(const std::string& text) {
        const auto said = [&] { return m_process.output().find(text) != std::string::npos; };
        test::ChildProcess::waitFor([&] { return said() || !m_process.running(); });
        require(said(), "the program did not say " + text);
    }

private:
    test::ChildProcess m_process;
};

std::string iso(std::int64_t seconds) {
    char text[40];
    const std::time_t t = seconds;
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.250000Z", &tm);
    return text;
}

// GNOME Calls' store in the shape libgom gives it (WAL, ISO 8601 texts),
// written with plain SQLite so that the time measured is the bridge's.
class GnomeStore {
public:
    explicit GnomeStore(const std::filesystem::path& path) {
        std::filesystem::create_directories(path.parent_path());
        sqlite3_open(path.c_str(), &m_db);
        sqlite3_exec(m_db,
                     "PRAGMA journal_mode=WAL;"
                     "CREATE TABLE IF NOT EXISTS 'calls' ('id' INTEGER PRIMARY KEY AUTOINCREMENT,"
                     "'target' TEXT,'inbound' INTEGER,'start' BLOB,'answered' BLOB,'end' BLOB, "
                     "'protocol' TEXT);",
                     nullptr, nullptr, nullptr);
    }
    ~GnomeStore() { sqlite3_close(m_db); }
    GnomeStore(const GnomeStore&) = delete;
    GnomeStore& operator=(const GnomeStore&) = delete;

    // A call starts: its row without answer and end.
    std::int64_t start(std::int64_t at) {
        const std::string sql =
            "INSERT INTO calls (target, inbound, start, protocol) VALUES ('+6591230000', 0, '" +
            iso(at) + "', 'tel')";
        sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr);
        return sqlite3_last_insert_rowid(m_db);
    }
    // It ends: answered and end saved, as GNOME Calls saves the record.
    void finish(std::int64_t id, std::int64_t at, std::int64_t length) {
        const std::string sql = "UPDATE calls SET answered = '" + iso(at + 5) + "', \"end\" = '" +
                                iso(at + 5 + length) + "' WHERE id = " + std::to_string(id);
        sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr);
    }

private:
    sqlite3* m_db = nullptr;
};

std::int64_t historyCalls(const std::filesystem::path& history) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(history.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_busy_timeout(db, 1000);
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM call", -1, &count, nullptr);
    const std::int64_t calls =
        sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int64(count, 0) : -1;
    sqlite3_finalize(count);
    sqlite3_close(db);
    return calls;
}

// The history's modification time, read without taking any of its locks.
std::int64_t modified(const std::filesystem::path& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_mtim.tv_sec * 1000000000LL + status.st_mtim.tv_nsec;
}

// A history of a phone's recent calls (1,000), already synced by the daemon.
void prepareBridgeDevice(Device& device) {
    device.freshHistory();
    for (std::int64_t i = 0; i < 1000; ++i) {
        CallHistoryStore::Call call;
        call.address = "+659100" + std::to_string(1000 + i % 300);
        call.date = std::time(nullptr) - 20 * 86400 + i * 600;
        call.duration = 30 + i % 200;
        call.flags = CallHistoryStore::rawFlags(kVersion, i % 2 == 0);
        call.id = i + 1;
        std::string error;
        CallHistoryStore::append(device.history(), call, error);
    }
}

void bridgeBenchmark(benchmark::State& state, bool withDaemon) {
    Device& device = Device::get();
    prepareBridgeDevice(device);
    const std::filesystem::path records =
        device.root() / (withDaemon ? "badge" : "history") / "calls" / "records.db";
    GnomeStore store(records);
    std::optional<Background> daemon;
    if (withDaemon) {
        daemon.emplace("tollwatch", std::vector<std::string>{});
        daemon->waitFor("Starting run loop");
    }
    Background bridge("tollphone", {"bridge", "gnome-calls", records.string()});
    bridge.waitFor("Bridging ");
    const std::filesystem::path history = device.history();
    std::vector<double> latencies;
    // Every call ends before now, inside the billing cycle.
    std::int64_t at = std::time(nullptr) - 3 * 3600;
    for (auto _ : state) {
        const std::int64_t id = store.start(at += 120);
        const std::int64_t calls = historyCalls(history);
        const std::optional<std::string> badge = BadgeStore::badge(BadgeStore::kBundleIdentifier);
        const std::int64_t before = modified(history);
        const auto start = SteadyClock::now();
        store.finish(id, at, 60);  // one more minute every call
        const auto giveUp = start + std::chrono::seconds(10);
        auto arrived = [&] {
            return withDaemon ? BadgeStore::badge(BadgeStore::kBundleIdentifier) != badge
                              : modified(history) != before && historyCalls(history) == calls + 1;
        };
        while (!arrived()) {
            if (SteadyClock::now() > giveUp) {
                state.SkipWithError("the call did not arrive within 10 s");
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(withDaemon ? 200 : 100));
        }
        const double seconds = std::chrono::duration<double>(SteadyClock::now() - start).count();
        latencies.push_back(seconds * 1000.0);
        state.SetIterationTime(seconds);
    }
    std::sort(latencies.begin(), latencies.end());
    state.counters["median_ms"] = latencies[latencies.size() / 2];
}

void BM_BridgeToHistory(benchmark::State& state) {
    bridgeBenchmark(state, false);
}
BENCHMARK(BM_BridgeToHistory)->Name("bridge_call_to_history")->Iterations(50)->UseManualTime();

void BM_BridgeToBadge(benchmark::State& state) {
    bridgeBenchmark(state, true);
}
BENCHMARK(BM_BridgeToBadge)->Name("bridge_call_to_badge")->Iterations(50)->UseManualTime();

}  // namespace

}  // namespace tollmeter::bench
