// Benchmarks of the charts. The pie chart: generateChart over the whole
// year of the generated phone (GeneratedPhone: 1,000,000 calls, some 49,000
// distinct numbers, 2,000 contacts), beside its anchor, the engine's group
// query and the two totals with their records that generateChart runs, in
// the same process; and the chart view alone built from the same lists. The
// bar chart: showBarChart over 5,000 contacts.

#include <benchmark/benchmark.h>

#include <QImage>

#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/RootViewController.h"
#include "bench/BenchDevice.h"
#include "bench/GeneratedPhone.h"
#include "engine/CallHelper.h"
#include "engine/CallRecord.h"
#include "engine/Period.h"
#include "engine/Person.h"
#include "reports/BarChartController.h"
#include "reports/ChartViewController.h"
#include "reports/FullPieView.h"
#include "toolkit/UINavigationController.h"
#include "toolkit/UIScrollView.h"
#include "toolkit/UITestSupport.h"
#include "toolkit/UIWindow.h"

namespace tollmeter::bench {

namespace {

using ui::UITestSupport;
using Seconds = std::chrono::duration<double>;
using Clocked = std::chrono::steady_clock;

constexpr int kChartIterations = 3;
constexpr int kBarContacts = 5000;

// What generateChart left last: the lists the chart view alone is built from.
struct ChartLists {
    std::vector<Person> persons;
    std::vector<std::int64_t> seconds;
    std::int64_t max = 0;
};

ChartLists& lastChart() {
    static ChartLists lists;
    return lists;
}

// The address book loaded and every number of the store looked up once, as
// both sides find them after the first count of a process.
void warmUp(const GeneratedPhone& phone) {
    std::vector<CallRecord> records;
    counted(CallHelper::countIncomingFrom(phone.from(), phone.to(), nullptr, {}, 0, &records));
    counted(CallHelper::countOutgoingFrom(phone.from(), phone.to(), nullptr, {}, 0, &records));
}

void BM_ChartGenerate(benchmark::State& state) {
    GeneratedPhone& phone = GeneratedPhone::get();
    const GeneratedPhone::Use use;
    UITestSupport::reset();
    warmUp(phone);
    auto rv = std::make_shared<RootViewController>();
    rv->state().from = phone.from();
    rv->state().to = phone.to();
    rv->state().messageType = CallType::Both;
    for (auto _ : state) {
        // The event loop runs between two charts, as in the application.
        UITestSupport::processEvents();
        const auto start = Clocked::now();
        rv->generateChart();
        const auto end = Clocked::now();
        state.SetIterationTime(Seconds(end - start).count());
    }
    // The chart's first drawing, in a window.
    auto window = std::make_shared<ui::UIWindow>();
    window->setRootViewController(
        std::make_shared<ui::UINavigationController>(rv->cvController()->shared_from_this()));
    const auto drawStart = Clocked::now();
    const QImage image = window->renderImage();
    const auto drawEnd = Clocked::now();
    benchmark::DoNotOptimize(image.constBits());

    lastChart() = {rv->pArray(), rv->cArray(), rv->max()};
    state.counters["slices"] = static_cast<double>(rv->cArray().size());
    state.counters["distinct_numbers"] = static_cast<double>(phone.distinctNumbers());
    state.counters["billed_s"] = static_cast<double>(rv->max());
    state.counters["first_draw_ms"] = Seconds(drawEnd - drawStart).count() * 1000;
    window.reset();
    rv.reset();
    UITestSupport::reset();
}

void BM_ChartAnchor(benchmark::State& state) {
    GeneratedPhone& phone = GeneratedPhone::get();
    const GeneratedPhone::Use use;
    warmUp(phone);
    std::vector<Person> persons;
    std::vector<std::int64_t> seconds;
    std::vector<CallRecord> records;
    std::int64_t total = 0;
    for (auto _ : state) {
        persons.clear();
        seconds.clear();
        records.clear();
        const auto start = Clocked::now();
        counted(CallHelper::countGroupFrom(phone.from(), phone.to(), persons, seconds, {}, 0));
        total = counted(
            CallHelper::countOutgoingFrom(phone.from(), phone.to(), nullptr, {}, 0, &records));
        total += counted(
            CallHelper::countIncomingFrom(phone.from(), phone.to(), nullptr, {}, 0, &records));
        const auto end = Clocked::now();
        state.SetIterationTime(Seconds(end - start).count());
    }
    state.counters["slices"] = static_cast<double>(seconds.size());
    state.counters["billed_s"] = static_cast<double>(total);
}

// The screen's own part of generateChart: the chart view of every slice.
void BM_ChartPieView(benchmark::State& state) {
    ChartLists& lists = lastChart();
    if (lists.seconds.empty()) {
        const GeneratedPhone& phone = GeneratedPhone::get();
        const GeneratedPhone::Use use;
        counted(CallHelper::countGroupFrom(phone.from(), phone.to(), lists.persons, lists.seconds,
                                           {}, 0));
        for (const std::int64_t s : lists.seconds) {
            lists.max += s;
        }
    }
    UITestSupport::reset();
    std::shared_ptr<FullPieView> pie;
    for (auto _ : state) {
        UITestSupport::processEvents();
        pie.reset();
        const auto start = Clocked::now();
        pie = std::make_shared<FullPieView>(lists.seconds, lists.persons,
                                            ui::CGRect{50, 50, 180, 180}, lists.max);
        const auto end = Clocked::now();
        state.SetIterationTime(Seconds(end - start).count());
        benchmark::DoNotOptimize(pie.get());
    }
    UITestSupport::processEvents();
    pie.reset();
    state.counters["slices"] = static_cast<double>(lists.seconds.size());
}

// 5,000 contacts in an order of no use to the sort, with times of up to two
// hours: a bar chart opened from the pie chart screen.
void fillBarLists(RootViewController& rv, std::mt19937& random) {
    rv.pArray().clear();
    rv.cArray().clear();
    for (int i = 0; i < kBarContacts; ++i) {
        Person person;
        person.setName("Given" + std::to_string(i) + " Family" + std::to_string(i));
        person.setRecordID(i + 1);
        person.addNumber("+65 9" + std::to_string(1000000 + i));
        rv.pArray().push_back(std::move(person));
        rv.cArray().push_back(static_cast<std::int64_t>(random() % 7200) + 1);
    }
}

void BM_BarChart(benchmark::State& state) {
    UITestSupport::reset();
    std::mt19937 random(5000);
    auto rv = std::make_shared<RootViewController>();
    auto navigation = std::make_shared<ui::UINavigationController>(rv);
    auto window = std::make_shared<ui::UIWindow>();
    window->setRootViewController(navigation);
    double drawMs = 0;
    double scrollMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fillBarLists(*rv, random);
        state.ResumeTiming();
        const auto start = Clocked::now();
        rv->showBarChart();
        const auto end = Clocked::now();
        state.SetIterationTime(Seconds(end - start).count());

        state.PauseTiming();
        const auto drawStart = Clocked::now();
        const QImage image = window->renderImage();
        drawMs = Seconds(Clocked::now() - drawStart).count() * 1000;
        benchmark::DoNotOptimize(image.constBits());
        auto* chart = dynamic_cast<BarChartController*>(navigation->topViewController());
        if (chart == nullptr || chart->uniqueNumbers() != kBarContacts) {
            state.SkipWithError("the bar chart was not shown with every contact");
            break;
        }
        // One step of the wheel down the rows, drawn.
        const auto scrollStart = Clocked::now();
        ui::UIScrollView* scroll = chart->scrollView();
        scroll->setContentOffset({0, scroll->contentOffset().y + 40});
        const QImage scrolled = window->renderImage();
        scrollMs = Seconds(Clocked::now() - scrollStart).count() * 1000;
        benchmark::DoNotOptimize(scrolled.constBits());
        // As in the application, the event loop ran before the chart is left.
        UITestSupport::processEvents();
        navigation->popToRootViewControllerAnimated(false);
        UITestSupport::processEvents();
        state.ResumeTiming();
    }
    state.counters["first_draw_ms"] = drawMs;
    state.counters["scroll_step_ms"] = scrollMs;
    window.reset();
    navigation.reset();
    rv.reset();
    UITestSupport::reset();
}

BENCHMARK(BM_ChartGenerate)
    ->Name("chart/generate")
    ->Iterations(kChartIterations)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartAnchor)
    ->Name("chart/anchor")
    ->Iterations(kChartIterations)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartPieView)
    ->Name("chart/pie_view")
    ->Iterations(kChartIterations)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarChart)
    ->Name("bar_chart/5000_contacts")
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace tollmeter::bench
