// Benchmarks of the application: the launch to the first drawn main screen,
// one foreground refresh, and a redraw of the main screen, each of the first
// two beside an anchor made of the engine's own steps of the same work over
// the same data. The screens run on the offscreen platform; the device is a
// phone with the newest 100,000 calls of the generated year in its call store
// (and the same calls in its system history, so that every sync looks back
// over the last day and copies nothing) and the 2,000-contact address book.

#include <benchmark/benchmark.h>

#include <QImage>

#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/RootViewController.h"
#include "app/TollmeterAppDelegate.h"
#include "bench/BenchDevice.h"
#include "bench/RunningApp.h"
#include "bench/ScreenBenchMain.h"
#include "engine/CallHelper.h"
#include "engine/CallRecord.h"
#include "engine/Person.h"
#include "platform/AddressBook.h"
#include "platform/Clock.h"
#include "platform/DevicePaths.h"
#include "settings/BillingCycle.h"
#include "settings/SettingsFile.h"
#include "settings/SyncCycle.h"
#include "toolkit/UIAlertView.h"
#include "toolkit/UIApplication.h"
#include "toolkit/UITableView.h"
#include "toolkit/UITestSupport.h"
#include "toolkit/UIWindow.h"

namespace tollmeter::bench {

namespace {

using ui::UITestSupport;
using Seconds = std::chrono::duration<double>;

constexpr int kIterations = 5;

// The launch recounts five times: twice in the launch's loadUpContent (the
// first before the dates are set, so over every call), once when the main
// screen first appears with the window, and twice in the first activation's
// loadUpContent. A foreground refresh recounts twice.
constexpr int kLaunchRecounts = 5;
constexpr int kRefreshRecounts = 2;

struct Watermarks {
    TimePoint received = 0;
    TimePoint sent = 0;
};

Watermarks watermarksOfRecentCalls() {
    BenchDevice& device = BenchDevice::get();
    const TimePoint from = device.recentStart();
    Watermarks marks;
    for (const BenchCall& call : device.yearCalls()) {
        if (call.date < from) {
            continue;
        }
        TimePoint& mark = call.outgoing ? marks.sent : marks.received;
        mark = std::max(mark, call.date + 1);
    }
    return marks;
}

// The settings of a phone in billing cycle mode whose call store is up to
// date with its history. "Now" is the end of the generated calls (1 June,
// 02:00 in Berlin); billing day 2 puts the cycle start on 2 May, so that the
// cycle holds some 30 of the store's 36 days of calls.
void writeSettings(const Watermarks& marks) {
    std::ofstream out(DevicePaths::settingsFile(), std::ios::binary | std::ios::trunc);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
        << "<key>cyclemode</key><string>Y</string>\n"
        << "<key>cycleday</key><integer>2</integer>\n"
        << "<key>messagetype</key><string>0</string>\n"
        << "<key>lastsyncrdate</key><integer>" << marks.received << "</integer>\n"
        << "<key>lastsyncsdate</key><integer>" << marks.sent << "</integer>\n"
        << "</dict>\n</plist>\n";
    if (!out) {
        throw std::runtime_error("bench data: cannot write the settings file");
    }
}

// The same store, history and settings before every run of either side.
void resetDevice() {
    static const Watermarks marks = watermarksOfRecentCalls();
    BenchDevice& device = BenchDevice::get();
    device.installStore(device.recentStore());
    device.installRecentHistory();
    writeSettings(marks);
}

TimePoint now() {
    return BenchDevice::kEnd;
}

// One recount of the main screen with call type "Both": incoming then
// outgoing, into one list of records.
std::int64_t recount(std::optional<TimePoint> from, std::optional<TimePoint> to,
                     std::vector<CallRecord>& records) {
    records.clear();
    const std::vector<Period> periods;
    const std::vector<Person> entries;
    std::int64_t total =
        counted(CallHelper::countIncomingFrom(from, to, nullptr, {periods, entries}, 0, &records));
    total +=
        counted(CallHelper::countOutgoingFrom(from, to, nullptr, {periods, entries}, 0, &records));
    return total;
}

int sync() {
    SettingsFile settings = SettingsFile::load();
    return SyncCycle::syncCallStore(settings);
}

TimePoint cycleFrom() {
    return BillingCycle::appStart(SettingsFile::load(), now()).from;
}

void checkSync(benchmark::State& state, int code) {
    if (code != CallHelper::kSyncOK) {
        state.SkipWithError(("sync failed with code " + std::to_string(code)).c_str());
    }
}

// --- Launch to the first drawn main screen ------------------------------------------

void BM_LaunchApp(benchmark::State& state) {
    std::int64_t total = 0;
    for (auto _ : state) {
        resetDevice();
        UITestSupport::reset();
        auto delegate = std::make_unique<TollmeterAppDelegate>();

        const auto start = std::chrono::steady_clock::now();
        ui::UIApplication::sharedApplication()->launch(delegate.get());
        UITestSupport::processEvents();
        UITestSupport::becomeActive();
        UITestSupport::processEvents();
        const QImage image = delegate->window()->renderImage();
        const auto end = std::chrono::steady_clock::now();

        if (image.isNull() || delegate->rv()->alertBox()->isVisible()) {
            state.SkipWithError("the main screen was not drawn, or an error was shown");
        }
        benchmark::DoNotOptimize(image.constBits());
        total = delegate->rv()->msgCount();
        state.SetIterationTime(Seconds(end - start).count());
        delegate.reset();
        UITestSupport::reset();
        UITestSupport::processEvents();
    }
    state.counters["billed_s"] = static_cast<double>(total);
}

void BM_LaunchAnchor(benchmark::State& state) {
    std::vector<Person> persons;
    std::vector<CallRecord> records;
    std::int64_t total = 0;
    for (auto _ : state) {
        resetDevice();
        persons.clear();

        const auto start = std::chrono::steady_clock::now();
        counted(CallHelper::getUniquePerson(persons));
        int code = sync();
        total = recount(std::nullopt, std::nullopt, records);
        TimePoint from = cycleFrom();
        for (int i = 1; i < 3; ++i) {
            total = recount(from, now(), records);
        }
        code = code != CallHelper::kSyncOK ? code : sync();
        from = cycleFrom();
        for (int i = 3; i < kLaunchRecounts; ++i) {
            total = recount(from, now(), records);
        }
        const auto end = std::chrono::steady_clock::now();

        checkSync(state, code);
        benchmark::DoNotOptimize(persons.data());
        state.SetIterationTime(Seconds(end - start).count());
    }
    state.counters["billed_s"] = static_cast<double>(total);
}

// --- One foreground refresh ------------------------------------------------------------

void BM_RefreshApp(benchmark::State& state) {
    resetDevice();
    RunningApp app;
    for (auto _ : state) {
        resetDevice();
        const auto start = std::chrono::steady_clock::now();
        app.delegate->rv()->loadUpContent();
        const QImage image = app.redraw();
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(image.constBits());
        state.SetIterationTime(Seconds(end - start).count());
    }
    state.counters["billed_s"] = static_cast<double>(app.delegate->rv()->msgCount());
}

void BM_RefreshAnchor(benchmark::State& state) {
    std::vector<CallRecord> records;
    std::int64_t total = 0;
    for (auto _ : state) {
        resetDevice();
        const auto start = std::chrono::steady_clock::now();
        const int code = sync();
        const TimePoint from = cycleFrom();
        for (int i = 0; i < kRefreshRecounts; ++i) {
            total = recount(from, now(), records);
        }
        const auto end = std::chrono::steady_clock::now();
        checkSync(state, code);
        state.SetIterationTime(Seconds(end - start).count());
    }
    state.counters["billed_s"] = static_cast<double>(total);
}

// --- The anchor's steps one by one (for reading the figures above) -----------------

void BM_PartSync(benchmark::State& state) {
    for (auto _ : state) {
        resetDevice();
        const auto start = std::chrono::steady_clock::now();
        const int code = sync();
        const auto end = std::chrono::steady_clock::now();
        checkSync(state, code);
        state.SetIterationTime(Seconds(end - start).count());
    }
}

void BM_PartRecount(benchmark::State& state) {
    resetDevice();
    std::vector<CallRecord> records;
    const TimePoint from = cycleFrom();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(recount(from, now(), records));
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(Seconds(end - start).count());
    }
    state.counters["records"] = static_cast<double>(records.size());
}

void BM_PartUniquePerson(benchmark::State& state) {
    resetDevice();
    std::vector<Person> persons;
    for (auto _ : state) {
        persons.clear();
        const auto start = std::chrono::steady_clock::now();
        counted(CallHelper::getUniquePerson(persons));
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(Seconds(end - start).count());
    }
    state.counters["persons"] = static_cast<double>(persons.size());
}

// --- A redraw of the main screen ------------------------------------------------------

void BM_Redraw(benchmark::State& state) {
    resetDevice();
    RunningApp app;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const QImage image = app.redraw();
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(image.constBits());
        state.SetIterationTime(Seconds(end - start).count());
    }
}

BENCHMARK(BM_LaunchApp)
    ->Name("app_launch/app")
    ->Iterations(kIterations)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LaunchAnchor)
    ->Name("app_launch/anchor")
    ->Iterations(kIterations)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshApp)
    ->Name("app_refresh/app")
    ->Iterations(kIterations)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshAnchor)
    ->Name("app_refresh/anchor")
    ->Iterations(kIterations)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartSync)
    ->Name("app_parts/sync")
    ->Iterations(kIterations)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartRecount)
    ->Name("app_parts/recount")
    ->Iterations(kIterations)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartUniquePerson)
    ->Name("app_parts/unique_person")
    ->Iterations(kIterations)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Redraw)
    ->Name("app_redraw")
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The process's address book, loaded once, and its memo of number lookups
// filled by a first count, as both sides find them after the first launch.
void warmUp() {
    resetDevice();
    CallHelper::initAddressBook();
    std::vector<CallRecord> records;
    recount(std::nullopt, std::nullopt, records);
}

}  // namespace

}  // namespace tollmeter::bench

int main(int argc, char** argv) {
    return tollmeter::bench::runScreenBenchmarks(argc, argv, "Europe/Berlin", [] {
        tollmeter::Clock::setNow(tollmeter::bench::BenchDevice::kEnd);
        tollmeter::bench::BenchDevice::get();
        tollmeter::bench::warmUp();
    });
}
