// The main screen made larger by the desktop: its window resized from the
// phone's 320x480 points to 800x1000, laid out and drawn, beside its anchor,
// the same screen drawn at 800x1000 with nothing resized. Over the device of
// the other application benchmarks (BenchDevice), the main screen running.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QSize>

#include <chrono>

#include "bench/RunningApp.h"
#include "toolkit/UIScreen.h"
#include "toolkit/UITestSupport.h"
#include "toolkit/UIWindow.h"

namespace tollmeter::bench {

namespace {

using Seconds = std::chrono::duration<double>;

// The window's widget at a size in points, as the desktop sets it.
void resizeWindow(ui::UIWindow* window, double width, double height) {
    const double s = ui::UIScreen::scale();
    window->widget()->resize(QSize(qRound(width * s), qRound(height * s)));
}

void BM_ResizeMainScreen(benchmark::State& state) {
    RunningApp app;
    ui::UIWindow* window = app.delegate->window();
    for (auto _ : state) {
        resizeWindow(window, 320, 480);
        benchmark::DoNotOptimize(app.render().constBits());
        const auto start = std::chrono::steady_clock::now();
        resizeWindow(window, 800, 1000);
        const QImage image = app.render();
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(image.constBits());
        state.SetIterationTime(Seconds(end - start).count());
    }
}

void BM_ResizeMainScreenAnchor(benchmark::State& state) {
    RunningApp app;
    ui::UIWindow* window = app.delegate->window();
    resizeWindow(window, 800, 1000);
    benchmark::DoNotOptimize(app.render().constBits());
    for (auto _ : state) {
        window->setNeedsDisplay();
        const auto start = std::chrono::steady_clock::now();
        const QImage image = app.render();
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(image.constBits());
        state.SetIterationTime(Seconds(end - start).count());
    }
}

BENCHMARK(BM_ResizeMainScreen)
    ->Name("app_resize/main")
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResizeMainScreenAnchor)
    ->Name("app_resize/anchor")
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace tollmeter::bench
