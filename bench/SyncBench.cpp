// The first sync of a full system call history into an empty call store,
// beside SQLite copying the same rows by itself, and a sync of a few new
// calls into a full store.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "bench/BenchDevice.h"
#include "engine/CallHelper.h"
#include "platform/CallHistoryStore.h"
#include "platform/DevicePaths.h"

namespace tollmeter::bench {

namespace {

// Returns -1 if the store cannot be opened or read. No expected count is negative, so the callers
// that compare the result treat this as a failure too.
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
    // SQLite usually hands out a connection even when opening fails, so it is closed on every
    // path; closing a null one does nothing.
    sqlite3_close(db);
    return count;
}

bool exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The whole copy as one statement, in one transaction: the least work SQLite
// can do to put the history's rows into the store.
bool anchorCopy(const std::string& history) {
    // Each step runs only if ok still holds, so the first failure skips the rest and reaches the
    // clean-up.
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(DevicePaths::callStore().c_str(), &db, SQLITE_OPEN_READWRITE,
                              nullptr) == SQLITE_OK;
    sqlite3_stmt* attach = nullptr;
    // The path is bound as a parameter, so quotes in it need no escaping.
    ok = ok && sqlite3_prepare_v2(db, "ATTACH ? AS hist", -1, &attach, nullptr) == SQLITE_OK;
    if (ok) {
        // SQLITE_STATIC makes no copy; that works because history outlives the statement.
        sqlite3_bind_text(attach, 1, history.c_str(), -1, SQLITE_STATIC);
        ok = sqlite3_step(attach) == SQLITE_DONE;
    }
    sqlite3_finalize(attach);
    // The CASE turns flags 0 into 4 and any other value into 5, as the row loop does, so both
    // write the same values.
    ok = ok && exec(db, "BEGIN TRANSACTION") &&
         exec(db,
              "INSERT INTO call (address,date,duration,flags,id) SELECT address, date, duration, "
              "CASE WHEN flags = 0 THEN 4 ELSE 5 END, id FROM hist.call") &&
         exec(db, "COMMIT");
    // If a step after BEGIN failed, closing the connection rolls the open transaction back.
    sqlite3_close(db);
    return ok;
}

// The row-by-row copy that the sync does, without the sync's own work: the
// same query and insert texts, bind, step and reset per row. Tells the cost
// of stepping one insert per row from the cost of the sync's code.
// `openFlags` is added to the flags of both connections.
bool rowLoopCopy(const std::string& history, int openFlags) {
    // Reading and writing use two separate connections, unlike anchorCopy, which attaches the
    // history to one. IMMEDIATE takes the store's write lock at the start and not at the first
    // insert.
    sqlite3* source = nullptr;
    sqlite3* store = nullptr;
    bool ok = sqlite3_open_v2(history.c_str(), &source, SQLITE_OPEN_READONLY | openFlags,
                              nullptr) == SQLITE_OK &&
              sqlite3_open_v2(DevicePaths::callStore().c_str(), &store,
                              SQLITE_OPEN_READWRITE | openFlags, nullptr) == SQLITE_OK &&
              exec(store, "BEGIN IMMEDIATE TRANSACTION");
    sqlite3_stmt* query = nullptr;
    sqlite3_stmt* insert = nullptr;
    ok = ok &&
         sqlite3_prepare_v2(source,
                            "select address, date, duration, flags, id from call where (date >=? "
                            "AND flags <> 0) OR (date >=? AND flags = 0) AND face_time_data IS "
                            "NULL order by ROWID asc",
                            -1, &query, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v2(
             store, "insert into call (address, date, duration, flags, id) values (?,?,?,?,?)", -1,
             &insert, nullptr) == SQLITE_OK;
    if (ok) {
        // Both bounds lie below zero, so each call dated 0 or later passes the date test: the
        // whole history is copied.
        sqlite3_bind_int64(query, 1, -BenchDevice::kDay);
        sqlite3_bind_int64(query, 2, -BenchDevice::kDay);
        while (sqlite3_step(query) == SQLITE_ROW) {
            // The text belongs to the query's current row and is gone after its next step, so
            // SQLITE_TRANSIENT has the insert keep its own copy.
            sqlite3_bind_text(insert, 1,
                              reinterpret_cast<const char*>(sqlite3_column_text(query, 0)),
                              sqlite3_column_bytes(query, 0), SQLITE_TRANSIENT);
            sqlite3_bind_int64(insert, 2, sqlite3_column_int64(query, 1));
            sqlite3_bind_int64(insert, 3, sqlite3_column_int64(query, 2));
            sqlite3_bind_int64(insert, 4, sqlite3_column_int64(query, 3) == 0 ? 4 : 5);
            sqlite3_bind_int64(insert, 5, sqlite3_column_int64(query, 4));
            // After a failed insert ok stays false and no further row is inserted, though the
            // query is still read to its end.
            ok = ok && sqlite3_step(insert) == SQLITE_DONE;
            // A statement that has been stepped must be reset before it takes new values; clearing
            // them lets go of the copied text.
            sqlite3_reset(insert);
            sqlite3_clear_bindings(insert);
        }
    }
    sqlite3_finalize(query);
    sqlite3_finalize(insert);
    // One transaction covers all rows, so a failure leaves none of them: COMMIT is skipped and
    // closing the store rolls back.
    ok = ok && exec(store, "COMMIT");
    sqlite3_close(store);
    sqlite3_close(source);
    return ok;
}

void syncRowLoop(benchmark::State& state) {
    BenchDevice& device = BenchDevice::get();
    const std::string history = device.yearHistory().string();
    const std::filesystem::path& empty = device.emptyStore();
    // The argument comes from the registrations below: 0 keeps SQLite's default locking, 1 opens
    // both connections without their mutex, which shows what that locking costs per row.
    const int openFlags = state.range(0) != 0 ? SQLITE_OPEN_NOMUTEX : 0;
    for (auto _ : state) {
        // Each iteration must start from an empty store, or the second would add its rows to those
        // of the first. Installing it is kept off the clock.
        state.PauseTiming();
        device.installStore(empty);
        state.ResumeTiming();
        if (!rowLoopCopy(history, openFlags)) {
            state.SkipWithError("the row loop's copy failed");
            return;
        }
    }
    state.counters["rows"] = static_cast<double>(storeRowCount());
}

void syncEngine(benchmark::State& state) {
    BenchDevice& device = BenchDevice::get();
    // Called for its effect alone: the engine is given no path and finds the history by itself.
    device.yearHistory();
    const std::filesystem::path& empty = device.emptyStore();
    for (auto _ : state) {
        state.PauseTiming();
        device.installStore(empty);
        std::vector<TimePoint> latest;
        state.ResumeTiming();
        // Both times are 0, which asks for the history from its beginning.
        const int code = CallHelper::copyRCallFrom(0, 0, latest);
        if (code != CallHelper::kSyncOK) {
            state.SkipWithError(("copyRCallFrom returned " + std::to_string(code)).c_str());
            return;
        }
    }
    const std::int64_t rows = storeRowCount();
    // A return code alone does not show that every row arrived, so the store left by the last
    // iteration is counted before the figure is accepted.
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
        // The same start and the same check as syncEngine, with the engine's work replaced by a
        // single statement.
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

// A call event on a full phone: three new calls into a store of the year's
// 1,000,000 calls that already holds the whole history of the same calls.
void syncIncremental(benchmark::State& state) {
    BenchDevice& device = BenchDevice::get();
    const std::filesystem::path history = device.yearHistory();
    const std::filesystem::path saved = history.string() + ".incremental";
    // The loop appends to the history file itself. This copy brings it back afterwards, so the
    // other benchmarks still find exactly kCalls calls.
    std::filesystem::copy_file(history, saved, std::filesystem::copy_options::overwrite_existing);
    device.installStore(device.yearStore());
    // A first sync over everything, as after an upgrade: untimed.
    std::vector<TimePoint> latest;
    // The store already holds these calls, so the count must still be kCalls: a sync that added
    // them a second time would be caught here.
    if (CallHelper::copyRCallFrom(0, 0, latest) != CallHelper::kSyncOK ||
        storeRowCount() != BenchDevice::kCalls) {
        state.SkipWithError("the first sync did not leave the year in the store");
        return;
    }
    std::int64_t added = 0;
    TimePoint watermark = BenchDevice::kEnd;
    for (auto _ : state) {
        state.PauseTiming();
        std::string error;
        for (int i = 0; i < 3; ++i) {
            CallHistoryStore::Call call;
            call.address = "+6591230000";
            // Calls are 600 seconds apart and continue where the last iteration stopped: the first
            // adds kEnd, kEnd + 600 and kEnd + 1200, the next begins at kEnd + 1800. The ids run
            // on in the same way, from 2,000,000, so none is used twice.
            call.date = BenchDevice::kEnd + (added + i) * 600;
            call.duration = 60;
            call.flags = CallHistoryStore::rawFlags(BenchDevice::kVersion, i == 1);
            call.id = 2'000'000 + added + i;
            CallHistoryStore::append(history, call, error);
        }
        latest.clear();
        state.ResumeTiming();
        if (CallHelper::copyRCallFrom(watermark, watermark, latest) != CallHelper::kSyncOK) {
            state.SkipWithError("the sync failed");
            // A break and not a return, so the history is still restored below.
            break;
        }
        added += 3;
        // Moves to the date of the next call to be appended: after one iteration added is 3 and
        // the watermark is kEnd + 1800.
        watermark = BenchDevice::kEnd + added * 600;
    }
    // Counted over the whole run: 20 iterations add 60 calls, so kCalls + 60 rows are expected. A
    // call that was missed or copied twice changes this number.
    const std::int64_t rows = storeRowCount();
    std::filesystem::rename(saved, history);
    if (rows != BenchDevice::kCalls + added) {
        state.SkipWithError(("store holds " + std::to_string(rows) + " rows").c_str());
        return;
    }
    state.counters["rows"] = static_cast<double>(rows);
}

}  // namespace

// Real time is reported and not CPU time, so waiting for the disk counts in these figures.
BENCHMARK(syncIncremental)
    ->Name("sync_1M/incremental_3_calls")
    ->Iterations(20)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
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
BENCHMARK(syncRowLoop)
    ->Name("sync_1M/row_loop")
    ->Arg(0)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
// The same function as above with the argument 1, under its own name, so the two ways of opening
// appear as separate lines.
BENCHMARK(syncRowLoop)
    ->Name("sync_1M/row_loop_nomutex")
    ->Arg(1)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace tollmeter::bench
