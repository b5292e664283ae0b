// The badge count of the last month over a store of ten years, beside the
// same count over a store that holds only that month: the cost should follow
// the calls of the cycle, not the size of the store. A count takes a few
// milliseconds, so each figure is the median of five runs.

#include <benchmark/benchmark.h>

#include "bench/BenchDevice.h"
#include "engine/BadgeType.h"
#include "engine/CallHelper.h"
#include "platform/AddressBook.h"

namespace tollmeter::bench {

namespace {

constexpr std::int32_t kPlan = 1;
constexpr BadgeType kBothTotal = BadgeType::BothTotal;

void cycleBadge(benchmark::State& state, const std::filesystem::path& store) {
    BenchDevice& device = BenchDevice::get();
    const TimePoint from = device.lastMonthStart();
    device.installStore(store);
    AddressBook::resetShared();
    CallHelper::initAddressBook();
    std::int64_t billed = counted(CallHelper::countBadgeFrom(
        from, {device.excludedPeriods(), device.excludedEntries()}, kPlan, kBothTotal, 0));
    for (auto _ : state) {
        billed = counted(CallHelper::countBadgeFrom(
            from, {device.excludedPeriods(), device.excludedEntries()}, kPlan, kBothTotal, 0));
        benchmark::DoNotOptimize(billed);
    }
    state.counters["billed_s"] = static_cast<double>(billed);
}

void cycleTenYears(benchmark::State& state) {
    cycleBadge(state, BenchDevice::get().decadeStore());
}

void cycleLastMonth(benchmark::State& state) {
    cycleBadge(state, BenchDevice::get().lastMonthStore());
}

}  // namespace

BENCHMARK(cycleTenYears)
    ->Name("cycle_badge/ten_years")
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(cycleLastMonth)
    ->Name("cycle_badge/last_month")
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace tollmeter::bench
