// The grouping behind the pie chart and the contact list, on the generated
// phone (GeneratedPhone: a year of 1,000,000 calls, some 49,000 distinct
// numbers, 2,000 contacts), each beside its anchor in the same run:
// countGroupFrom beside the two totals with their records over the same
// rows, and getUniquePerson beside a bare sqlite3_step loop over its query.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "bench/BenchDevice.h"
#include "bench/GeneratedPhone.h"
#include "engine/CallHelper.h"
#include "engine/CallRecord.h"
#include "engine/Person.h"
#include "platform/DevicePaths.h"
#include "platform/SqliteDatabase.h"
#include "platform/SqliteStatement.h"

namespace tollmeter::bench {

namespace {

using Seconds = std::chrono::duration<double>;
using Clocked = std::chrono::steady_clock;

// Every number looked up once and the address book loaded, as after the
// first count of a process.
void warmUp(const GeneratedPhone& phone) {
    std::vector<Person> persons;
    std::vector<std::int64_t> seconds;
    counted(CallHelper::countGroupFrom(phone.from(), phone.to(), persons, seconds, {}, 0));
}

void BM_GroupEngine(benchmark::State& state) {
    GeneratedPhone& phone = GeneratedPhone::get();
    const GeneratedPhone::Use use;
    warmUp(phone);
    std::size_t groups = 0;
    for (auto _ : state) {
        std::vector<Person> persons;
        std::vector<std::int64_t> seconds;
        const auto start = Clocked::now();
        counted(CallHelper::countGroupFrom(phone.from(), phone.to(), persons, seconds, {}, 1));
        const auto end = Clocked::now();
        groups = persons.size();
        state.SetIterationTime(Seconds(end - start).count());
    }
    state.counters["groups"] = static_cast<double>(groups);
}

void BM_GroupAnchor(benchmark::State& state) {
    GeneratedPhone& phone = GeneratedPhone::get();
    const GeneratedPhone::Use use;
    warmUp(phone);
    for (auto _ : state) {
        std::vector<CallRecord> records;
        const auto start = Clocked::now();
        counted(CallHelper::countIncomingFrom(phone.from(), phone.to(), nullptr, {}, 1, &records));
        counted(CallHelper::countOutgoingFrom(phone.from(), phone.to(), nullptr, {}, 1, &records));
        const auto end = Clocked::now();
        benchmark::DoNotOptimize(records.data());
        state.SetIterationTime(Seconds(end - start).count());
    }
}

void BM_UniqueEngine(benchmark::State& state) {
    GeneratedPhone& phone = GeneratedPhone::get();
    const GeneratedPhone::Use use;
    warmUp(phone);
    std::size_t found = 0;
    for (auto _ : state) {
        std::vector<Person> persons;
        const auto start = Clocked::now();
        counted(CallHelper::getUniquePerson(persons));
        const auto end = Clocked::now();
        found = persons.size();
        state.SetIterationTime(Seconds(end - start).count());
    }
    state.counters["persons"] = static_cast<double>(found);
}

// The same query stepped through with nothing done per row but reading its
// address.
void BM_UniqueAnchor(benchmark::State& state) {
    GeneratedPhone::get();
    const GeneratedPhone::Use use;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto start = Clocked::now();
        SqliteDatabase store;
        if (!store.open(DevicePaths::callStore(), SqliteDatabase::Mode::ReadOnly)) {
            state.SkipWithError("cannot open the call store");
            return;
        }
        SqliteStatement query(store.get(),
                              "SELECT DISTINCT address FROM call WHERE (flags = 4 OR flags = 5) "
                              "AND duration > 0 ORDER BY  address");
        while (sqlite3_step(query.get()) == SQLITE_ROW) {
            bytes += static_cast<std::size_t>(sqlite3_column_bytes(query.get(), 0));
        }
        const auto end = Clocked::now();
        state.SetIterationTime(Seconds(end - start).count());
    }
    benchmark::DoNotOptimize(bytes);
}

BENCHMARK(BM_GroupEngine)
    ->Name("grouping/count_group_from")
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupAnchor)
    ->Name("grouping/totals_with_records")
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UniqueEngine)
    ->Name("grouping/get_unique_person")
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UniqueAnchor)
    ->Name("grouping/unique_bare_step")
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace tollmeter::bench
