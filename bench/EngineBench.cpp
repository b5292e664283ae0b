// Benchmarks of the engine, each beside an anchor measured in the same run.
// Every figure runs in one temporary device root (BenchDevice); the local
// time zone and the locale are pinned so that the exclusion windows cut the
// same calls on every machine.

#include <benchmark/benchmark.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "bench/BenchDevice.h"
#include "platform/SystemTimeZone.h"

int main(int argc, char** argv) {
    icu::TimeZone::adoptDefault(tollmeter::SystemTimeZone::forId("Europe/Berlin").release());
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en", "US"), status);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    tollmeter::bench::BenchDevice::get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
