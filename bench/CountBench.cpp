// The main screen's totals over a year of calls, beside the bare SQLite loop
// over the same queries, the memory that the list of counted calls takes, and
// the per-person totals and the persons of the store (the charts and the
// contact filter) beside the bare loops over their queries.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <unordered_set>
#include <vector>

#include "bench/BenchDevice.h"
#include "engine/CallHelper.h"
#include "platform/AddressBook.h"
#include "platform/DevicePaths.h"

namespace tollmeter::bench {

namespace {

constexpr std::int32_t kPlan = 1;  // whole minutes, a part minute rounded up

struct Range {
    TimePoint from;
    TimePoint to;
};

// Puts the year's store in place and loads the process's address book, as a
// program has done before its first count. A first count then fills the
// book's memo of number lookups, which lives as long as the process.
Range prepareYear() {
    BenchDevice& device = BenchDevice::get();
    device.installStore(device.yearStore());
    AddressBook::resetShared();
    CallHelper::initAddressBook();
    const Range range{device.yearCalls().front().date, device.yearCalls().back().date};
    counted(CallHelper::countIncomingFrom(range.from, range.to, nullptr,
                                          {device.excludedPeriods(), device.excludedEntries()},
                                          kPlan, nullptr));
    counted(CallHelper::countOutgoingFrom(range.from, range.to, nullptr,
                                          {device.excludedPeriods(), device.excludedEntries()},
                                          kPlan, nullptr));
    return range;
}

void totals(benchmark::State& state, bool withRecords) {
    BenchDevice& device = BenchDevice::get();
    const Range range = prepareYear();
    std::int64_t billed = 0;
    std::size_t listed = 0;
    for (auto _ : state) {
        std::vector<CallRecord> records;
        std::vector<CallRecord>* list = withRecords ? &records : nullptr;
        billed = counted(CallHelper::countIncomingFrom(
                     range.from, range.to, nullptr,
                     {device.excludedPeriods(), device.excludedEntries()}, kPlan, list)) +
                 counted(CallHelper::countOutgoingFrom(
                     range.from, range.to, nullptr,
                     {device.excludedPeriods(), device.excludedEntries()}, kPlan, list));
        listed = records.size();
        benchmark::DoNotOptimize(billed);
    }
    state.counters["billed_s"] = static_cast<double>(billed);
    if (withRecords) {
        state.counters["records"] = static_cast<double>(listed);
    }
}

void totalsEngine(benchmark::State& state) {
    totals(state, false);
}
void totalsEngineRecords(benchmark::State& state) {
    totals(state, true);
}

// One query of the totals with nothing done per row but reading its three
// columns and adding the duration.
std::int64_t anchorSum(const char* sql, const Range& range) {
    sqlite3* db = nullptr;
    std::int64_t sum = 0;
    if (sqlite3_open_v2(DevicePaths::callStore().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
            sqlite3_bind_int64(stmt, 1, range.from);
            sqlite3_bind_int64(stmt, 2, range.to);
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                sum += sqlite3_column_int64(stmt, 0);
                benchmark::DoNotOptimize(sqlite3_column_int64(stmt, 1));
                benchmark::DoNotOptimize(sqlite3_column_text(stmt, 2));
            }
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return sum;
}

void totalsAnchor(benchmark::State& state) {
    const Range range = prepareYear();
    std::int64_t sum = 0;
    for (auto _ : state) {
        sum = anchorSum(
                  "select duration, date, address from call where flags = 4 and date >= ? and "
                  "date <= ?",
                  range) +
              anchorSum(
                  "select duration, date, address from call where flags = 5 and date >= ? and "
                  "date <= ?",
                  range);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["raw_s"] = static_cast<double>(sum);
}

std::size_t heapInUse() {
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The heap of a string beyond the object itself (nothing while the text
// fits the short-string buffer).
std::size_t stringHeap(const std::string& text) {
    return text.capacity() > 15 ? text.capacity() + 1 : 0;
}

// Bytes that one shared party holds: the control block with the party in
// it, and the heap of its texts and number list.
std::size_t partyHeap(const CallParty& party) {
    constexpr std::size_t kControlBlock = 16;  // use and weak counts, vtable
    std::size_t bytes = kControlBlock + sizeof(CallParty) + stringHeap(party.number) +
                        stringHeap(party.person.name());
    bytes += party.person.numSet().capacity() * sizeof(std::string);
    for (const std::string& number : party.person.numSet()) {
        bytes += stringHeap(number);
    }
    return bytes;
}

// The list of counted calls of both directions over the year, without
// exclusions: its bytes per counted call, by the vector's capacity and the
// parties it shares, and as the heap that the list keeps alive.
void recordsMemory(benchmark::State& state) {
    const Range range = prepareYear();
    for (auto _ : state) {
        std::vector<CallRecord> records;
        const std::size_t before = heapInUse();
        counted(CallHelper::countIncomingFrom(range.from, range.to, nullptr, {}, kPlan, &records));
        counted(CallHelper::countOutgoingFrom(range.from, range.to, nullptr, {}, kPlan, &records));
        const std::size_t after = heapInUse();
        state.PauseTiming();
        std::unordered_set<const CallParty*> parties;
        std::size_t partyBytes = 0;
        for (const CallRecord& record : records) {
            if (parties.insert(record.party().get()).second) {
                partyBytes += partyHeap(*record.party());
            }
        }
        const auto size = static_cast<double>(records.size());
        const auto vectorBytes = static_cast<double>(records.capacity() * sizeof(CallRecord));
        state.counters["records"] = size;
        state.counters["parties"] = static_cast<double>(parties.size());
        state.counters["sizeof_CallRecord"] = static_cast<double>(sizeof(CallRecord));
        state.counters["vector_B_per_call"] = vectorBytes / size;
        state.counters["B_per_call"] = (vectorBytes + static_cast<double>(partyBytes)) / size;
        state.counters["heap_B_per_call"] = static_cast<double>(after - before) / size;
        state.ResumeTiming();
    }
}

// The per-person totals of the year, both directions, with the exclusions.
void groupsEngine(benchmark::State& state) {
    BenchDevice& device = BenchDevice::get();
    const Range range = prepareYear();
    std::size_t persons = 0;
    for (auto _ : state) {
        std::vector<Person> personArray;
        std::vector<std::int64_t> countArray;
        counted(CallHelper::countGroupFrom(range.from, range.to, personArray, countArray,
                                           {device.excludedPeriods(), device.excludedEntries()},
                                           kPlan));
        persons = personArray.size();
        benchmark::DoNotOptimize(countArray.data());
    }
    state.counters["persons"] = static_cast<double>(persons);
}

// The bare loop over a query whose rows are (address, ...): each row's
// address read.
std::size_t anchorRows(const char* sql, const Range* range) {
    sqlite3* db = nullptr;
    std::size_t rows = 0;
    if (sqlite3_open_v2(DevicePaths::callStore().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
            if (range != nullptr) {
                sqlite3_bind_int64(stmt, 1, range->from);
                sqlite3_bind_int64(stmt, 2, range->to);
            }
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                benchmark::DoNotOptimize(sqlite3_column_text(stmt, 0));
                benchmark::DoNotOptimize(sqlite3_column_int64(stmt, 1));
                benchmark::DoNotOptimize(sqlite3_column_int64(stmt, 2));
                ++rows;
            }
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return rows;
}

void groupsAnchor(benchmark::State& state) {
    const Range range = prepareYear();
    std::size_t rows = 0;
    for (auto _ : state) {
        rows = anchorRows(
            "select address, duration, date from call where date >= ? and date <= ? and "
            "(flags = 4 or flags = 5)",
            &range);
    }
    state.counters["rows"] = static_cast<double>(rows);
}

// The persons of the year's store, as the contact filter lists them.
void uniquePersonsEngine(benchmark::State& state) {
    prepareYear();
    std::size_t persons = 0;
    for (auto _ : state) {
        std::vector<Person> personArray;
        counted(CallHelper::getUniquePerson(personArray));
        persons = personArray.size();
        benchmark::DoNotOptimize(personArray.data());
    }
    state.counters["persons"] = static_cast<double>(persons);
}

void uniquePersonsAnchor(benchmark::State& state) {
    prepareYear();
    std::size_t rows = 0;
    for (auto _ : state) {
        rows = anchorRows(
            "SELECT DISTINCT address FROM call WHERE (flags = 4 OR flags = 5) AND duration > 0 "
            "ORDER BY  address",
            nullptr);
    }
    state.counters["rows"] = static_cast<double>(rows);
}

}  // namespace

BENCHMARK(totalsEngine)
    ->Name("totals_1M/engine")
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(totalsEngineRecords)
    ->Name("totals_1M/engine_records")
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(totalsAnchor)
    ->Name("totals_1M/anchor")
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(recordsMemory)
    ->Name("records_memory_1M")
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(groupsEngine)
    ->Name("groups_1M/engine")
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(groupsAnchor)
    ->Name("groups_1M/anchor")
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(uniquePersonsEngine)
    ->Name("unique_persons_1M/engine")
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(uniquePersonsAnchor)
    ->Name("unique_persons_1M/anchor")
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace tollmeter::bench
