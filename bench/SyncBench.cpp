// The first sync of a full system call history into an empty call store,
// beside SQLite copying the same rows by itself.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "BenchDevice.h"
#include "CallHelper.h"
#include "DevicePaths.h"

namespace tollmeter::bench {

namespace {

std::int64_t storeRowCount() {
    sqlite3* db = nullptr;
    std::int64_t count = -1;
    if (sqlite3_open_v2(DevicePaths::callStore().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "select count(*) from call", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            count = sqlite3_column_int64(stmt, 0);
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return count;
}

bool exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The whole copy as one statement, in one transaction: the least work SQLite
// can do to put the history's rows into the store.
bool anchorCopy(const std::string& history) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(DevicePaths::callStore().c_str(), &db, SQLITE_OPEN_READWRITE,
                              nullptr) == SQLITE_OK;
    sqlite3_stmt* attach = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "ATTACH ? AS hist", -1, &attach, nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_bind_text(attach, 1, history.c_str(), -1, SQLITE_STATIC);
        ok = sqlite3_step(attach) == SQLITE_DONE;
    }
    sqlite3_finalize(attach);
    ok = ok && exec(db, "BEGIN TRANSACTION") &&
         exec(db,
              "INSERT INTO call (address,date,duration,flags,id) SELECT address, date, duration, "
              "CASE WHEN flags = 0 THEN 4 ELSE 5 END, id FROM hist.call") &&
         exec(db, "COMMIT");
    sqlite3_close(db);
    return ok;
}

void syncEngine(benchmark::State& state) {
    BenchDevice& device = BenchDevice::get();
    device.yearHistory();
    const std::filesystem::path& empty = device.emptyStore();
    for (auto _ : state) {
        state.PauseTiming();
        device.installStore(empty);
        std::vector<TimePoint> latest;
        state.ResumeTiming();
        const int code = CallHelper::copyRCallFrom(0, 0, latest);
        if (code != CallHelper::kSyncOK) {
            state.SkipWithError(("copyRCallFrom returned " + std::to_string(code)).c_str());
            return;
        }
    }
    const std::int64_t rows = storeRowCount();
    if (rows != BenchDevice::kCalls) {
        state.SkipWithError(("store holds " + std::to_string(rows) + " rows").c_str());
        return;
    }
    state.counters["rows"] = static_cast<double>(rows);
}

void syncAnchor(benchmark::State& state) {
    BenchDevice& device = BenchDevice::get();
    const std::string history = device.yearHistory().string();
    const std::filesystem::path& empty = device.emptyStore();
    for (auto _ : state) {
        state.PauseTiming();
        device.installStore(empty);
        state.ResumeTiming();
        if (!anchorCopy(history)) {
            state.SkipWithError("the anchor's copy failed");
            return;
        }
    }
    const std::int64_t rows = storeRowCount();
    if (rows != BenchDevice::kCalls) {
        state.SkipWithError(("store holds " + std::to_string(rows) + " rows").c_str());
        return;
    }
    state.counters["rows"] = static_cast<double>(rows);
}

}  // namespace

BENCHMARK(syncEngine)
    ->Name("sync_1M/engine")
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(syncAnchor)
    ->Name("sync_1M/anchor")
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace tollmeter::bench
