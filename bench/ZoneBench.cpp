// What the system's zone rules cost: the zone a program makes at start from
// its zone file, beside ICU's own zone of the same name; the copy that each
// calendar and format takes; and an offset looked up, as each local time a
// program writes does.

#include <benchmark/benchmark.h>
#include <unicode/timezone.h>

#include <memory>

#include "platform/SystemTimeZone.h"

namespace tollmeter::bench {

namespace {

// A zone with one of the longest histories of the database.
constexpr const char* kZone = "America/New_York";

std::unique_ptr<icu::TimeZone> builtIn() {
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(kZone));
}

void zoneStart(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(SystemTimeZone::forId(kZone));
    }
}

void zoneStartBuiltIn(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(builtIn());
    }
}

void zoneCopy(benchmark::State& state, const icu::TimeZone& zone) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::unique_ptr<icu::TimeZone>(zone.clone()));
    }
}

void zoneOffset(benchmark::State& state, const icu::TimeZone& zone) {
    // Ten years of instants, a little over a day apart.
    constexpr double kFirst = 1577836800000.0;
    constexpr double kStep = 90'000'000.0;
    double at = kFirst;
    for (auto _ : state) {
        std::int32_t raw = 0;
        std::int32_t dst = 0;
        UErrorCode status = U_ZERO_ERROR;
        zone.getOffset(at, false, raw, dst, status);
        benchmark::DoNotOptimize(raw + dst);
        at = at + kStep > kFirst + 3650 * 86'400'000.0 ? kFirst : at + kStep;
    }
}

void zoneCopySystem(benchmark::State& state) {
    zoneCopy(state, *SystemTimeZone::forId(kZone));
}
void zoneCopyBuiltIn(benchmark::State& state) {
    zoneCopy(state, *builtIn());
}
void zoneOffsetSystem(benchmark::State& state) {
    zoneOffset(state, *SystemTimeZone::forId(kZone));
}
void zoneOffsetBuiltIn(benchmark::State& state) {
    zoneOffset(state, *builtIn());
}

}  // namespace

BENCHMARK(zoneStart)->Name("zone/start/system")->Unit(benchmark::kMicrosecond);
BENCHMARK(zoneStartBuiltIn)->Name("zone/start/icu_built_in")->Unit(benchmark::kMicrosecond);
BENCHMARK(zoneCopySystem)->Name("zone/copy/system")->Unit(benchmark::kMicrosecond);
BENCHMARK(zoneCopyBuiltIn)->Name("zone/copy/icu_built_in")->Unit(benchmark::kMicrosecond);
BENCHMARK(zoneOffsetSystem)->Name("zone/offset/system");
BENCHMARK(zoneOffsetBuiltIn)->Name("zone/offset/icu_built_in");

}  // namespace tollmeter::bench
