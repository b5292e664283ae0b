// The plan comparison, the forecast and the command-line tool, each beside
// its anchor: the comparison of the 13 plans over a year of 1,000,000 calls
// beside one count of the same rows by the totals (countIncomingFrom plus
// countOutgoingFrom under one plan); the forecast of the last month over a
// ten-year store beside the same forecast over a store of that month alone,
// and beside the totals of its rows; `tollmeter-cli totals` over the year,
// from its start to its exit, beside the engine's count of the same range.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "bench/BenchDevice.h"
#include "engine/CallHelper.h"
#include "engine/CycleForecast.h"
#include "engine/PlanComparison.h"
#include "platform/AddressBook.h"
#include "platform/Clock.h"
#include "platform/DevicePaths.h"
#include "platform/PropertyList.h"
#include "settings/ExclusionSettings.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsKeys.h"

extern char** environ;

namespace tollmeter::bench {

namespace {

constexpr std::int32_t kPlan = 1;

struct Range {
    TimePoint from;
    TimePoint to;
};

// The year's store in place with the address book loaded, as a program has
// it before its first count, which then fills the book's memo of lookups.
Range prepareYear() {
    BenchDevice& device = BenchDevice::get();
    device.installStore(device.yearStore());
    AddressBook::resetShared();
    CallHelper::initAddressBook();
    const Range range{device.yearCalls().front().date, device.yearCalls().back().date};
    counted(CallHelper::countIncomingFrom(range.from, range.to, nullptr,
                                          {device.excludedPeriods(), device.excludedEntries()},
                                          kPlan, nullptr));
    return range;
}

std::int64_t specifiedCount(const Range& range) {
    BenchDevice& device = BenchDevice::get();
    return counted(CallHelper::countIncomingFrom(
               range.from, range.to, nullptr, {device.excludedPeriods(), device.excludedEntries()},
               kPlan, nullptr)) +
           counted(CallHelper::countOutgoingFrom(
               range.from, range.to, nullptr, {device.excludedPeriods(), device.excludedEntries()},
               kPlan, nullptr));
}

void plansComparison(benchmark::State& state) {
    BenchDevice& device = BenchDevice::get();
    const Range range = prepareYear();
    PlanComparison::Result result;
    for (auto _ : state) {
        result = PlanComparison::compare(range.from, range.to, nullptr, CallType::Both,
                                         {device.excludedPeriods(), device.excludedEntries()});
        benchmark::DoNotOptimize(result);
    }
    state.counters["billed_s"] = static_cast<double>(result.plans[kPlan].total());
}

void plansAnchor(benchmark::State& state) {
    const Range range = prepareYear();
    std::int64_t billed = 0;
    for (auto _ : state) {
        billed = specifiedCount(range);
        benchmark::DoNotOptimize(billed);
    }
    state.counters["billed_s"] = static_cast<double>(billed);
}

// --- The forecast ------------------------------------------------------------------------

// A day before the newest call of the ten years: the forecast's now.
TimePoint forecastNow() {
    return BenchDevice::get().decadeCalls().back().date - 86'400;
}

// The billing day whose cycle is the last month: the local day after the
// start of the month-only store, so that the cycle's calls are in both
// stores.
std::int32_t lastMonthBillingDay() {
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(icu::TimeZone::createDefault(), status);
    calendar.setTime(static_cast<UDate>(BenchDevice::get().lastMonthStart() + 86'400) * 1000.0,
                     status);
    return calendar.get(UCAL_DATE, status);
}

void forecastOver(benchmark::State& state, const std::filesystem::path& store) {
    BenchDevice& device = BenchDevice::get();
    const TimePoint now = forecastNow();
    Clock::setNow(now);
    device.installStore(store);
    AddressBook::resetShared();
    CallHelper::initAddressBook();
    const std::int32_t day = lastMonthBillingDay();
    CycleForecast::Result result;
    for (auto _ : state) {
        result =
            CycleForecast::forecast(day, now, 600, nullptr, CallType::Both,
                                    {device.excludedPeriods(), device.excludedEntries()}, kPlan);
        benchmark::DoNotOptimize(result);
    }
    Clock::reset();
    state.counters["billed_s"] = static_cast<double>(result.billedSeconds);
    state.counters["days"] = result.cycle.days();
}

void forecastTenYears(benchmark::State& state) {
    forecastOver(state, BenchDevice::get().decadeStore());
}

void forecastLastMonth(benchmark::State& state) {
    forecastOver(state, BenchDevice::get().lastMonthStore());
}

// The totals of the forecast's own rows on the ten-year store.
void forecastAnchor(benchmark::State& state) {
    BenchDevice& device = BenchDevice::get();
    const TimePoint now = forecastNow();
    device.installStore(device.decadeStore());
    AddressBook::resetShared();
    CallHelper::initAddressBook();
    const Range range{CycleForecast::cycleOf(lastMonthBillingDay(), now)->start, now};
    std::int64_t billed = 0;
    for (auto _ : state) {
        billed = specifiedCount(range);
        benchmark::DoNotOptimize(billed);
    }
    state.counters["billed_s"] = static_cast<double>(billed);
}

// --- tollmeter-cli totals ----------------------------------------------------------------

// Local midnight of the day of `t`, and the last second of that day.
TimePoint dayEdge(TimePoint t, bool end) {
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(icu::TimeZone::createDefault(), status);
    calendar.setTime(static_cast<UDate>(t) * 1000.0, status);
    calendar.set(UCAL_HOUR_OF_DAY, 0);
    calendar.set(UCAL_MINUTE, 0);
    calendar.set(UCAL_SECOND, 0);
    calendar.set(UCAL_MILLISECOND, 0);
    if (end) {
        calendar.add(UCAL_DATE, 1, status);
    }
    const auto edge = static_cast<TimePoint>(std::floor(calendar.getTime(status) / 1000.0));
    return end ? edge - 1 : edge;
}

std::string cliPath() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "tollmeter-cli")
        .string();
}

void cliTotals(benchmark::State& state) {
    BenchDevice& device = BenchDevice::get();
    device.installStore(device.yearStore());
    BenchDevice::get().writeCliSettings(kPlan);
    const Range calls{device.yearCalls().front().date, device.yearCalls().back().date};
    std::string from = localDate(calls.from);
    std::string to = localDate(calls.to);
    // The tool reads the zone from TZ, as every program of the device.
    setenv("TZ", "Europe/Berlin", 1);
    const std::string path = cliPath();
    std::string command = "totals";
    std::string fromOption = "--from";
    std::string toOption = "--to";
    std::string json = "--json";
    char* argv[] = {const_cast<char*>(path.c_str()),
                    command.data(),
                    fromOption.data(),
                    from.data(),
                    toOption.data(),
                    to.data(),
                    json.data(),
                    nullptr};
    std::string output;
    for (auto _ : state) {
        int fds[2];
        if (::pipe(fds) != 0) {
            throw std::runtime_error("pipe");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        pid_t pid = 0;
        if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ) != 0) {
            throw std::runtime_error("cannot start " + path);
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        output.clear();
        char buffer[4096];
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
            output.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(fds[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("tollmeter-cli totals failed");
            break;
        }
    }
    const auto at = output.find("\"total_s\": ");
    state.counters["billed_s"] = at == std::string::npos ? -1.0 : std::stod(output.substr(at + 11));
}

// The engine's count of the same range (the whole days of the year's
// calls), as a program that starts makes it: the address book read and each
// number looked up for the first time.
void cliAnchor(benchmark::State& state) {
    BenchDevice& device = BenchDevice::get();
    prepareYear();
    const Range range{dayEdge(device.yearCalls().front().date, false),
                      dayEdge(device.yearCalls().back().date, true)};
    std::int64_t billed = 0;
    for (auto _ : state) {
        AddressBook::resetShared();
        billed = specifiedCount(range);
        benchmark::DoNotOptimize(billed);
    }
    state.counters["billed_s"] = static_cast<double>(billed);
}

// The same with the address book and its lookups already made.
void cliAnchorWarm(benchmark::State& state) {
    BenchDevice& device = BenchDevice::get();
    prepareYear();
    const Range range{dayEdge(device.yearCalls().front().date, false),
                      dayEdge(device.yearCalls().back().date, true)};
    specifiedCount(range);
    std::int64_t billed = 0;
    for (auto _ : state) {
        billed = specifiedCount(range);
        benchmark::DoNotOptimize(billed);
    }
    state.counters["billed_s"] = static_cast<double>(billed);
}

}  // namespace

BENCHMARK(plansComparison)
    ->Name("plans_1M/comparison")
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(plansAnchor)
    ->Name("plans_1M/anchor")
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(forecastTenYears)
    ->Name("forecast/ten_years")
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(forecastLastMonth)
    ->Name("forecast/last_month")
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(forecastAnchor)
    ->Name("forecast/anchor")
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(cliTotals)
    ->Name("cli_totals_1M/cli")
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(cliAnchor)
    ->Name("cli_totals_1M/anchor")
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(cliAnchorWarm)
    ->Name("cli_totals_1M/anchor_warm")
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace tollmeter::bench
