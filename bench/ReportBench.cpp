// Benchmarks of the report and the call list, each beside its anchor in the
// same run, on a year of 1,000,000 calls made by the device tool's generator
// (2,000 contacts, some 49,000 distinct numbers): generateReport beside the
// engine's two counts with records plus the sort; opening the call list on
// the newest 100,000 of those records and one scroll step (absolute
// targets); the CSV export of the 100,000 records beside formatting their
// dates with ICU alone. The screens run on the offscreen platform.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <QImage>
#include <QSize>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/RootViewController.h"
#include "bench/BenchDevice.h"
#include "bench/ScreenBenchMain.h"
#include "engine/CallCsv.h"
#include "engine/CallHelper.h"
#include "engine/CallRecord.h"
#include "engine/DataFolder.h"
#include "platform/Clock.h"
#include "platform/DeviceLocale.h"
#include "platform/DevicePaths.h"
#include "platform/SqliteDatabase.h"
#include "platform/SqliteStatement.h"
#include "reports/MyTableViewCell.h"
#include "reports/RecordViewController.h"
#include "reports/ReportViewController.h"
#include "settings/SettingsFile.h"
#include "settings/SyncCycle.h"
#include "toolkit/UINavigationController.h"
#include "toolkit/UIScreen.h"
#include "toolkit/UITableView.h"
#include "toolkit/UITestSupport.h"
#include "toolkit/UIWindow.h"
#include "tools/Tollphone.h"

namespace tollmeter::bench {

namespace {

using ui::UITestSupport;
using Seconds = std::chrono::duration<double>;

// "Now" of the generated year: 1 December 2026, 00:00 UTC.
constexpr TimePoint kNow = 1'796'083'200;
// Passed to the generator as --calls, so the time of the setup grows with it, while the call list
// stays at kListRecords at most.
constexpr std::int64_t kCalls = 1'000'000;
// An upper bound: a year with fewer records gives the list all of them.
constexpr std::size_t kListRecords = 100'000;
// One scroll step: a turn of the mouse wheel moves three rows.
constexpr double kScrollStep = 3 * RecordViewController::kRowHeight;

// Turns a failed setup step into an exception. The device is built in the prepare step of
// runScreenBenchmarks, which prints the text and ends the program with 1, so nothing is timed on a
// half-built device.
void require(bool ok, const std::string& what) {
    if (!ok) {
        throw std::runtime_error("report bench: " + what);
    }
}

// The device of the run: a temporary root with the generated history
// copied into the call store, and the application's main screen in a
// window, with its range over the whole year.
struct ReportDevice {
    // TOLLMETER_DEVICE_ROOT points here for the life of the device, and the folder is deleted with
    // it.
    std::filesystem::path root;
    // A folder with nothing in it, which stands in as PATH during the CSV export.
    std::filesystem::path emptyPath;
    // 366 days of 86,400 seconds back from kNow: 1,796,083,200 - 31,622,400 = 1,764,460,800. That
    // is one day more than this year has, which leaves some slack at its start.
    TimePoint from = kNow - 366 * 86'400;
    // Counted by SQL in the call store and shown as a counter beside the report's anchor.
    std::int64_t distinctNumbers = 0;
    // The root of navigation, which is in turn the root of window; the destructor lets go of them
    // from the outside in.
    std::shared_ptr<RootViewController> rv;
    std::shared_ptr<ui::UINavigationController> navigation;
    std::shared_ptr<ui::UIWindow> window;
    std::vector<CallRecord> yearRecords;  // both directions, oldest first
    std::vector<CallRecord> listRecords;  // the newest kListRecords of them

    // Each stage feeds the next: the root folder, the generated history, its sync into the call
    // store, the records counted for the year, and last the screens. The order can't be changed
    // freely, since every later stage works under the root set at the start.
    ReportDevice() {
        // mkdtemp replaces the six X's in place, so it needs a writable string; afterwards pattern
        // holds the name of the folder it made.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tollmeter-report-bench-XXXXXX").string();
        require(::mkdtemp(pattern.data()) != nullptr, "mkdtemp failed");
        root = pattern;
        ::setenv("TOLLMETER_DEVICE_ROOT", root.c_str(), 1);
        emptyPath = root / "no-programs";
        std::filesystem::create_directories(emptyPath);

        // The tool runs inside this process and gets no path among its arguments, so the root has
        // to be in the environment before this point. What it writes to err becomes part of the
        // failure message.
        tools::Tollphone tollphone;
        std::ostringstream out;
        std::ostringstream err;
        require(tollphone.run({"init"}, out, err) == 0, "tollphone init: " + err.str());
        // The seed is constant, so every run of the program asks for the same history.
        require(tollphone.run({"generate", "--calls", std::to_string(kCalls), "--contacts", "2000",
                               "--months", "12", "--seed", "1"},
                              out, err) == 0,
                "tollphone generate: " + err.str());
        DataFolder::copyIfNeeded();
        SettingsFile settings = SettingsFile::load();
        // Fills the call store from the generated history; the SQL count below reads what this
        // leaves there.
        require(SyncCycle::syncCallStore(settings) == CallHelper::kSyncOK, "sync failed");

        SqliteDatabase store;
        require(store.open(DevicePaths::callStore(), SqliteDatabase::Mode::ReadOnly),
                "cannot open the call store");
        SqliteStatement count(store.get(), "SELECT COUNT(DISTINCT address) FROM call");
        // An aggregate without GROUP BY gives exactly one row, so the callback runs once.
        require(count.forEachRow([&] { distinctNumbers = count.columnInt64(0); }),
                "cannot count the numbers");

        CallHelper::initAddressBook();
        yearRecords = countWithRecords(nullptr);
        // The records come from two separate counts, one for each direction. Sorting them by date
        // puts the newest at the end, where the slice below is taken.
        RootViewController::sortRecords(yearRecords);
        // With 1,000,000 records first is 900,000 and the list gets the last 100,000; with 80,000
        // it is 0 and the list gets them all. The test also keeps the unsigned subtraction from
        // wrapping around.
        const std::size_t first =
            yearRecords.size() > kListRecords ? yearRecords.size() - kListRecords : 0;
        listRecords.assign(yearRecords.begin() + static_cast<std::ptrdiff_t>(first),
                           yearRecords.end());

        UITestSupport::reset();
        rv = std::make_shared<RootViewController>();
        navigation = std::make_shared<ui::UINavigationController>(rv);
        window = std::make_shared<ui::UIWindow>();
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        UITestSupport::processEvents();
        // The range is set only after the window has appeared and its events are handled, so the
        // first showing does not have to count the year.
        rv->state().from = from;
        rv->state().to = kNow;
    }
    // The screens go first, while their files still exist, and the folder last. With an
    // error_code, remove_all reports a failed deletion there instead of throwing it out of the
    // destructor.
    ~ReportDevice() {
        window.reset();
        navigation.reset();
        rv.reset();
        UITestSupport::reset();
        ::unsetenv("TOLLMETER_DEVICE_ROOT");
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    // The report's own counts: every contact, both directions, no exclusions.
    std::vector<CallRecord> countWithRecords(std::int64_t* total) const {
        // Outgoing and incoming calls are gathered here by two counts, so a caller that needs date
        // order has to sort the result, as both callers do.
        std::vector<CallRecord> records;
        const std::vector<Period> periods;
        const std::vector<Person> entries;
        std::int64_t sum = counted(
            CallHelper::countOutgoingFrom(from, kNow, nullptr, {periods, entries}, 1, &records));
        sum += counted(
            CallHelper::countIncomingFrom(from, kNow, nullptr, {periods, entries}, 1, &records));
        if (total != nullptr) {
            *total = sum;
        }
        return records;
    }

    // Back to the main screen without a recount of the year (its range is
    // taken away while it reappears).
    void backToMainScreen() {
        rv->state().from = std::nullopt;
        navigation->popToRootViewControllerAnimated(false);
        // Whatever part of the reappearance is still queued must run here, while from is empty.
        // Were the range restored before this, the screen could count the whole year again.
        UITestSupport::processEvents();
        rv->state().from = from;
    }

    // Opens the list through the main screen, as a user would, and returns null if another screen
    // ended up on top. The pointer is for use while the list is on the navigation stack: after
    // backToMainScreen() it must not be touched.
    RecordViewController* openList() {
        // A copy, so listRecords stays whole for the benchmarks that follow.
        rv->tmpData() = listRecords;
        rv->showDetails();
        UITestSupport::processEvents();
        return dynamic_cast<RecordViewController*>(navigation->topViewController());
    }

    // The device of the process, made on first use; shutDown() takes it
    // down while the QApplication still exists.
    static ReportDevice& get() {
        // main calls this once before the runs, so the long setup falls outside the benchmarks. If
        // the constructor throws, the pointer stays empty.
        if (!instance()) {
            instance() = std::make_unique<ReportDevice>();
        }
        return *instance();
    }
    // Does nothing if no device was made, for instance after a failed setup.
    static void shutDown() { instance().reset(); }

private:
    static std::unique_ptr<ReportDevice>& instance() {
        // Being static, it would otherwise live until the process exits, when the QApplication of
        // runScreenBenchmarks is already gone and its widgets could no longer be destroyed
        // properly.
        static std::unique_ptr<ReportDevice> device;
        return device;
    }
};

// --- The report -------------------------------------------------------------------------

void BM_ReportAnchor(benchmark::State& state) {
    ReportDevice& device = ReportDevice::get();
    std::size_t records = 0;
    for (auto _ : state) {
        // The timed part is the two counts and the sort, without any screen: what the report costs
        // at least. BM_Report is read against this figure.
        const auto start = std::chrono::steady_clock::now();
        std::vector<CallRecord> list = device.countWithRecords(nullptr);
        RootViewController::sortRecords(list);
        const auto end = std::chrono::steady_clock::now();
        records = list.size();
        benchmark::DoNotOptimize(list.data());
        // With UseManualTime the reported time is what is set here, so the rest of the loop's body
        // costs nothing in the figure.
        state.SetIterationTime(Seconds(end - start).count());
    }
    state.counters["records"] = static_cast<double>(records);
    state.counters["distinct_numbers"] = static_cast<double>(device.distinctNumbers);
}

void BM_Report(benchmark::State& state) {
    ReportDevice& device = ReportDevice::get();
    device.rv->state().billingPlan = 1;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Only the report itself is on the clock; the check and the way back to the main screen
        // come after it.
        device.rv->generateReport();
        const auto end = std::chrono::steady_clock::now();
        // The null test comes first because an empty stack top would otherwise compare equal to a
        // missing report.
        if (device.rv->rvController() == nullptr ||
            device.navigation->topViewController() != device.rv->rvController()) {
            state.SkipWithError("the report was not pushed");
        }
        state.SetIterationTime(Seconds(end - start).count());
        device.backToMainScreen();
    }
}

// --- The call list ----------------------------------------------------------------------

void BM_CallListOpen(benchmark::State& state) {
    ReportDevice& device = ReportDevice::get();
    for (auto _ : state) {
        // Refilled before each opening and before the clock starts, so copying 100,000 records is
        // not part of the figure.
        device.rv->tmpData() = device.listRecords;
        const auto start = std::chrono::steady_clock::now();
        device.rv->showDetails();
        UITestSupport::processEvents();
        // Drawing belongs to the timed part: the figure runs from the request to a finished
        // picture.
        const QImage image = device.window->renderImage();
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(image.constBits());
        auto* list = dynamic_cast<RecordViewController*>(device.navigation->topViewController());
        // The row count covers the whole section, not just the visible rows, so a list that was
        // cut short is noticed even if its first screen looks right.
        if (list == nullptr || list->tableView()->numberOfRowsInSection(0) !=
                                   static_cast<int>(device.listRecords.size())) {
            state.SkipWithError("the call list did not open with every record");
        }
        state.SetIterationTime(Seconds(end - start).count());
        device.backToMainScreen();
    }
}

void BM_CallListScroll(benchmark::State& state) {
    ReportDevice& device = ReportDevice::get();
    RecordViewController* list = device.openList();
    // SkipWithError only marks the run as failed; the return is what keeps the null list from
    // being used below.
    if (list == nullptr) {
        state.SkipWithError("the call list did not open");
        return;
    }
    ui::UITableView* table = list->tableView();
    // One drawing outside the clock, so the first step does not also pay for the first picture of
    // the list.
    benchmark::DoNotOptimize(device.window->renderImage().constBits());
    // Starts in the middle, with some 50,000 rows below. The 100 steps of three rows take only 300
    // of them, so no step runs into the end of the list, where nothing would move.
    double y = table->maximumContentOffset().y / 2;
    for (auto _ : state) {
        // The target is kept here and not read back from the table, so each step is exactly
        // kScrollStep further than the last.
        y += kScrollStep;
        const auto start = std::chrono::steady_clock::now();
        table->setContentOffset({0, y});
        UITestSupport::processEvents();
        const QImage image = device.window->renderImage();
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(image.constBits());
        state.SetIterationTime(Seconds(end - start).count());
    }
    state.counters["visible_cells"] = static_cast<double>(table->visibleCells().size());
    device.backToMainScreen();
}

// The call list made larger by the desktop: the window resized from 320x480
// points to 800x1000, laid out (more rows shown) and drawn; its anchor is the
// list drawn at 800x1000 with nothing resized.
void resizeListWindow(ui::UIWindow* window, double width, double height) {
    // Sizes are given in points, the widget's in pixels: at a scale of 2, 320x480 points become
    // 640x960. qRound keeps a fractional scale from cutting off a part of a pixel.
    const double s = ui::UIScreen::scale();
    window->widget()->resize(QSize(qRound(width * s), qRound(height * s)));
}

void BM_CallListResize(benchmark::State& state) {
    ReportDevice& device = ReportDevice::get();
    RecordViewController* list = device.openList();
    if (list == nullptr) {
        state.SkipWithError("the call list did not open");
        return;
    }
    ui::UIWindow* window = device.window.get();
    for (auto _ : state) {
        // Back to the small size and drawn there, off the clock. Without this, the second
        // iteration would resize the window to the size it already has and find nothing to lay
        // out.
        resizeListWindow(window, 320, 480);
        UITestSupport::processEvents();
        benchmark::DoNotOptimize(window->renderImage().constBits());
        const auto start = std::chrono::steady_clock::now();
        resizeListWindow(window, 800, 1000);
        UITestSupport::processEvents();
        const QImage image = window->renderImage();
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(image.constBits());
        state.SetIterationTime(Seconds(end - start).count());
    }
    // Read before the window shrinks again, so it counts the cells shown at 800x1000.
    state.counters["visible_cells"] = static_cast<double>(list->tableView()->visibleCells().size());
    // The window is shared by all benchmarks here, so the large size must not carry over into the
    // next one.
    resizeListWindow(window, 320, 480);
    UITestSupport::processEvents();
    device.backToMainScreen();
}

void BM_CallListResizeAnchor(benchmark::State& state) {
    ReportDevice& device = ReportDevice::get();
    RecordViewController* list = device.openList();
    if (list == nullptr) {
        state.SkipWithError("the call list did not open");
        return;
    }
    ui::UIWindow* window = device.window.get();
    // The resize, the layout and a first drawing are done before the loop, which leaves only the
    // redraw to be timed.
    resizeListWindow(window, 800, 1000);
    UITestSupport::processEvents();
    benchmark::DoNotOptimize(window->renderImage().constBits());
    for (auto _ : state) {
        // Asks for a new drawing although nothing changed. It stands before the clock so that the
        // timed lines match those after the resize in BM_CallListResize.
        window->setNeedsDisplay();
        const auto start = std::chrono::steady_clock::now();
        UITestSupport::processEvents();
        const QImage image = window->renderImage();
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(image.constBits());
        state.SetIterationTime(Seconds(end - start).count());
    }
    resizeListWindow(window, 320, 480);
    UITestSupport::processEvents();
    device.backToMainScreen();
}

// --- The CSV export ---------------------------------------------------------------------

void BM_CsvExport(benchmark::State& state) {
    ReportDevice& device = ReportDevice::get();
    RecordViewController* list = device.openList();
    if (list == nullptr) {
        state.SkipWithError("the call list did not open");
        return;
    }
    // No mail program on PATH: the export writes the file and shows nothing.
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    ::setenv("PATH", device.emptyPath.c_str(), 1);
    // PATH belongs to the whole process, so it is changed once before the loop and put back after
    // it, both off the clock.
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        list->exportData();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(Seconds(end - start).count());
    }
    ::setenv("PATH", path.c_str(), 1);
    // The size is taken after the loop, from the file of the last export. With an error_code, a
    // missing file does not throw.
    std::error_code ec;
    state.counters["bytes"] =
        static_cast<double>(std::filesystem::file_size(CallCsv::exportPath(), ec));
    device.backToMainScreen();
}

void BM_CsvText(benchmark::State& state) {
    ReportDevice& device = ReportDevice::get();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The CallCsv is made on the clock, so its setup counts, just as the date format's does in
        // BM_CsvIcuDates. No file is written here, which separates the cost of the text from the
        // rest of the export.
        CallCsv csv;
        const std::string text = csv.text(device.listRecords);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(text.data());
        state.SetIterationTime(Seconds(end - start).count());
    }
}

void BM_CsvIcuDates(benchmark::State& state) {
    ReportDevice& device = ReportDevice::get();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        UErrorCode status = U_ZERO_ERROR;
        // The same pattern as the CSV and the device's locale for dates, so ICU's share is
        // measured on equal terms.
        icu::SimpleDateFormat format(icu::UnicodeString::fromUTF8(CallCsv::kDatePattern),
                                     DeviceLocale::dates(), status);
        icu::UnicodeString text;
        std::int64_t length = 0;
        for (const CallRecord& record : device.listRecords) {
            // format() appends to text. Without emptying it, the string would grow to hold all
            // 100,000 dates and the lengths added below would count earlier dates again.
            text.remove();
            // ICU counts in milliseconds, the records in seconds: 1,796,083,200 becomes
            // 1,796,083,200,000.
            format.format(static_cast<UDate>(record.date()) * 1000.0, text);
            // The sum makes each formatted date matter to a result that is used, so the compiler
            // cannot drop the work.
            length += text.length();
        }
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(length);
        state.SetIterationTime(Seconds(end - start).count());
    }
}

// The iteration counts are fixed, because a single pass over the year is long and the library
// would otherwise search for a count by itself. UseManualTime is required by the SetIterationTime
// calls; without it the untimed parts would be reported too.
BENCHMARK(BM_ReportAnchor)
    ->Name("report_1M/anchor")
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Report)
    ->Name("report_1M/report")
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CallListOpen)
    ->Name("call_list_100k/open")
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// More iterations than the others, since one step is short; BM_CallListScroll counts on them
// staying far below half the list.
BENCHMARK(BM_CallListScroll)
    ->Name("call_list_100k/scroll_step")
    ->Iterations(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CallListResize)
    ->Name("call_list_100k/resize")
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CallListResizeAnchor)
    ->Name("call_list_100k/resize_anchor")
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsvExport)
    ->Name("csv_100k/export")
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsvText)
    ->Name("csv_100k/text")
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// Runs as often as the text and the export, so the three CSV figures can be set side by side.
BENCHMARK(BM_CsvIcuDates)
    ->Name("csv_100k/icu_dates")
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace tollmeter::bench

int main(int argc, char** argv) {
    // The device creates widgets, so it has to be made in the first callback, which runs once the
    // QApplication exists.
    return tollmeter::bench::runScreenBenchmarks(
        argc, argv, "Asia/Singapore",
        [] {
            // The clock comes first, so the history is generated and the screens are built with
            // kNow as the present, in agreement with the range that ReportDevice sets.
            tollmeter::Clock::setNow(tollmeter::bench::kNow);
            tollmeter::bench::ReportDevice::get();
        },
        [] { tollmeter::bench::ReportDevice::shutDown(); });
}
