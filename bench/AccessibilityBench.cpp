// Benchmarks of the screens' accessibility: building the accessible tree of
// the main screen as a screen reader reads it first (every node's role, name,
// value, description and state), reading the call list of every call, and a
// redraw of the main screen while a screen reader listens. On the offscreen
// platform Qt has no accessibility bridge; run under Xvfb inside
// tests/app/atspi/session.py with QT_QPA_PLATFORM=xcb to have the AT-SPI
// bridge active (the counter "accessibility_active" tells which it was). The
// device is the benchmarks' phone with the newest 100,000 calls of the
// generated year.

#include <benchmark/benchmark.h>

#include <QAccessible>
#include <QImage>

#include <chrono>
#include <functional>
#include <memory>

#include "app/RootViewController.h"
#include "app/TollmeterAppDelegate.h"
#include "bench/BenchDevice.h"
#include "bench/RunningApp.h"
#include "bench/ScreenBenchMain.h"
#include "platform/Clock.h"
#include "reports/RecordViewController.h"
#include "toolkit/UIApplication.h"
#include "toolkit/UITableView.h"
#include "toolkit/UITestSupport.h"
#include "toolkit/UIWindow.h"

namespace tollmeter::bench {

namespace {

using ui::UITestSupport;
using Seconds = std::chrono::duration<double>;

// What a screen reader asks of every node when it first reads a window.
int readTree(QAccessibleInterface* node) {
    int count = 1;
    benchmark::DoNotOptimize(node->role());
    benchmark::DoNotOptimize(node->text(QAccessible::Name));
    benchmark::DoNotOptimize(node->text(QAccessible::Value));
    benchmark::DoNotOptimize(node->text(QAccessible::Description));
    benchmark::DoNotOptimize(node->state());
    benchmark::DoNotOptimize(node->rect());
    if (QAccessibleActionInterface* actions = node->actionInterface()) {
        benchmark::DoNotOptimize(actions->actionNames());
    }
    for (int i = 0; i < node->childCount(); ++i) {
        if (QAccessibleInterface* child = node->child(i)) {
            benchmark::DoNotOptimize(child->parent());
            count += readTree(child);
        }
    }
    return count;
}

// A fresh main screen each time (its widgets new, so no accessible object is
// made yet): the time from the first question to the last answer.
void BM_AccessibleTreeOfTheMainScreen(benchmark::State& state) {
    int nodes = 0;
    for (auto _ : state) {
        auto app = std::make_unique<RunningApp>();
        const auto start = std::chrono::steady_clock::now();
        nodes = readTree(QAccessible::queryAccessibleInterface(app->delegate->window()->widget()));
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(Seconds(end - start).count());
        app.reset();
    }
    state.counters["nodes"] = nodes;
    state.counters["accessibility_active"] = QAccessible::isActive() ? 1 : 0;
}

// A reload of the filter table and the window drawn, after a screen reader
// has read the tree (so every row tells of its changes).
void BM_RedrawWithAccessibility(benchmark::State& state) {
    RunningApp app;
    QAccessible::setActive(true);
    readTree(QAccessible::queryAccessibleInterface(app.delegate->window()->widget()));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const QImage image = app.redraw();
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(image.constBits());
        state.SetIterationTime(Seconds(end - start).count());
    }
    state.counters["accessibility_active"] = QAccessible::isActive() ? 1 : 0;
}

// The call list of every stored call (100,000, newest first) shown, and its
// whole accessible tree read as a screen reader reads it (the window with the
// list's visible rows, each named from its labels), after each reload of the
// list (the rows filled anew).
void BM_AccessibleTreeOfTheCallList(benchmark::State& state) {
    RunningApp app;
    app.rv()->state().from = TimePoint{0};
    app.rv()->state().to = BenchDevice::kEnd;
    app.rv()->updateMessageCount();
    app.rv()->showDetails();
    UITestSupport::processEvents();
    ui::UITableView* list = app.rv()->recordController()->tableView();
    int nodes = 0;
    for (auto _ : state) {
        list->reloadData();
        UITestSupport::processEvents();
        const auto start = std::chrono::steady_clock::now();
        nodes = readTree(QAccessible::queryAccessibleInterface(app.delegate->window()->widget()));
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(Seconds(end - start).count());
    }
    state.counters["records"] = static_cast<double>(app.rv()->tmpData().size());
    state.counters["nodes"] = nodes;
    state.counters["accessibility_active"] = QAccessible::isActive() ? 1 : 0;
}

BENCHMARK(BM_AccessibleTreeOfTheMainScreen)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(BM_AccessibleTreeOfTheCallList)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(BM_RedrawWithAccessibility)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);

}  // namespace

}  // namespace tollmeter::bench

int main(int argc, char** argv) {
    return tollmeter::bench::runScreenBenchmarks(argc, argv, "Europe/Berlin", [] {
        tollmeter::Clock::setNow(tollmeter::bench::BenchDevice::kEnd);
        tollmeter::bench::BenchDevice& device = tollmeter::bench::BenchDevice::get();
        device.installStore(device.recentStore());
        device.installRecentHistory();
    });
}
