// Benchmarks of the exclusion editors: opening the number editor on an
// address book of 5,000 contacts with two numbers each (the contact list
// built, sorted by name and drawn), a redraw of its table, and a stop of an
// endless wheel of the period editor with its re-centring and the editor's
// redraw. The anchor of the opening is the engine's part of it: the address
// book's sorted list and the contact entries built from it. The screens run
// on the offscreen platform.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <QImage>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/RootViewController.h"
#include "app/TollmeterAppDelegate.h"
#include "bench/RunningApp.h"
#include "bench/ScreenBenchMain.h"
#include "engine/CallHelper.h"
#include "engine/CallStoreSchema.h"
#include "engine/Person.h"
#include "platform/AddressBook.h"
#include "platform/AddressBookWriter.h"
#include "platform/CallHistoryStore.h"
#include "platform/DevicePaths.h"
#include "preferences/CircularPickerView.h"
#include "preferences/ExcludedPersonSelectViewController.h"
#include "preferences/ExcludedViewController.h"
#include "preferences/PeriodSelectController.h"
#include "toolkit/UIApplication.h"
#include "toolkit/UINavigationController.h"
#include "toolkit/UITableView.h"
#include "toolkit/UITestSupport.h"
#include "toolkit/UIWindow.h"

namespace tollmeter::bench {

namespace {

using ui::UITestSupport;
using Seconds = std::chrono::duration<double>;

constexpr int kContacts = 5000;
constexpr int kIterations = 10;

void require(bool ok, const std::string& what) {
    if (!ok) {
        throw std::runtime_error("bench data: " + what);
    }
}

void writeFile(const std::filesystem::path& path, const std::string& contents) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
    require(static_cast<bool>(out), "cannot write " + path.string());
}

// A phone with an empty call history and call store and a big address book:
// names from short lists (so that many share a last name), some with accents
// or in lower case, some contacts with a first or last name only, some with
// an organization only, every one with two numbers written as the book does.
class EditorDevice {
public:
    EditorDevice() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tollmeter-bench-XXXXXX").string();
        require(::mkdtemp(pattern.data()) != nullptr, "mkdtemp failed");
        m_root = pattern;
        ::setenv("TOLLMETER_DEVICE_ROOT", m_root.c_str(), 1);
        const std::string version = "7.1";
        writeFile(DevicePaths::systemVersion(),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                  "<key>ProductVersion</key><string>" +
                      version + "</string>\n</dict>\n</plist>\n");
        std::string error;
        std::filesystem::create_directories(DevicePaths::dataFolder());
        require(CallStoreSchema::createStore(DevicePaths::callStore(), error), error);
        writeFile(DevicePaths::settingsFile(),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n"
                  "<dict>\n</dict>\n</plist>\n");
        const std::filesystem::path history = CallHistoryStore::pathFor(version);
        require(CallHistoryStore::create(history, version, error), error);
        writeAddressBook();
    }
    ~EditorDevice() {
        ::unsetenv("TOLLMETER_DEVICE_ROOT");
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    EditorDevice(const EditorDevice&) = delete;
    EditorDevice& operator=(const EditorDevice&) = delete;

private:
    void writeAddressBook() {
        static const std::array<const char*, 16> kFirst = {
            "Anna", "bob",   "Chlo\u00e9", "Dmitri", "Eva", "Fran\u00e7ois", "Grace", "Hiro",
            "Ines", "Jamal", "Karin",      "Liam",   "Mei", "Nils",          "Olga",  "Priya"};
        static const std::array<const char*, 16> kLast = {
            "Adams",   "\u00c5berg",  "Brown",  "chen", "Dubois", "Evans",
            "Fischer", "Garc\u00eda", "Hansen", "Ito",  "Jones",  "Kov\u00e1\u010d",
            "Lee",     "M\u00fcller", "Nguyen", "Olsen"};
        const std::filesystem::path path = DevicePaths::addressBook();
        std::string error;
        require(AddressBookWriter::create(path, error), error);
        sqlite3* db = nullptr;
        require(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK,
                "cannot open the address book");
        sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr,
                     nullptr);
        sqlite3_stmt* person = nullptr;
        sqlite3_stmt* phone = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO ABPerson (ROWID, First, Last, Organization) VALUES "
                           "(?, ?, ?, ?)",
                           -1, &person, nullptr);
        sqlite3_prepare_v2(db,
                           "INSERT INTO ABMultiValue (record_id, property, identifier, value) "
                           "VALUES (?, 3, ?, ?)",
                           -1, &phone, nullptr);
        require(person != nullptr && phone != nullptr, sqlite3_errmsg(db));
        for (int c = 0; c < kContacts; ++c) {
            const std::string first =
                std::string(kFirst[static_cast<std::size_t>(c % 16)]) + std::to_string(c % 7);
            const std::string last = kLast[static_cast<std::size_t>((c / 16) % 16)];
            sqlite3_bind_int(person, 1, c + 1);
            sqlite3_bind_null(person, 2);
            sqlite3_bind_null(person, 3);
            sqlite3_bind_null(person, 4);
            if (c % 53 == 0) {
                const std::string company = "Company " + std::to_string(c);
                sqlite3_bind_text(person, 4, company.c_str(), -1, SQLITE_TRANSIENT);
            } else {
                if (c % 29 != 0) {
                    sqlite3_bind_text(person, 3, last.c_str(), -1, SQLITE_TRANSIENT);
                }
                if (c % 31 != 0) {
                    sqlite3_bind_text(person, 2, first.c_str(), -1, SQLITE_TRANSIENT);
                }
            }
            require(sqlite3_step(person) == SQLITE_DONE, sqlite3_errmsg(db));
            sqlite3_reset(person);
            for (int k = 0; k < 2; ++k) {
                const std::string number = "(" + std::to_string(200 + c % 700) + ") 555-" +
                                           std::to_string(1000 + (c * 2 + k) % 9000);
                sqlite3_bind_int(phone, 1, c + 1);
                sqlite3_bind_int(phone, 2, k);
                sqlite3_bind_text(phone, 3, number.c_str(), -1, SQLITE_TRANSIENT);
                require(sqlite3_step(phone) == SQLITE_DONE, sqlite3_errmsg(db));
                sqlite3_reset(phone);
            }
        }
        sqlite3_finalize(person);
        sqlite3_finalize(phone);
        require(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK,
                sqlite3_errmsg(db));
        sqlite3_close(db);
    }

    std::filesystem::path m_root;
};

// --- Opening the number editor ------------------------------------------------------------

// From the owner's tap on "Add a excluded number" of a new exclusion list to
// the drawn editor: the editor made, its contact list built, pushed, drawn.
void BM_OpenNumberEditor(benchmark::State& state) {
    RunningApp app;
    std::size_t rows = 0;
    for (auto _ : state) {
        auto list = std::make_shared<ExcludedViewController>(app.rv()->state());
        app.navigation()->pushViewController(list, false);
        list->leaveEditAction();
        (void)app.render();

        const auto start = std::chrono::steady_clock::now();
        list->addNumber();
        const QImage image = app.render();
        const auto end = std::chrono::steady_clock::now();

        benchmark::DoNotOptimize(image.constBits());
        rows = list->epsvController()->personArray().size();
        state.SetIterationTime(Seconds(end - start).count());
        app.navigation()->popToRootViewControllerAnimated(false);
        UITestSupport::processEvents();
    }
    state.counters["rows"] = static_cast<double>(rows);
}

// The engine's part: every contact sorted by name, named, and one entry per
// number with the number cleaned (the screen's own function for its list,
// which only asks the engine).
void BM_OpenNumberEditorAnchor(benchmark::State& state) {
    (void)CallHelper::initAddressBook();
    std::size_t rows = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const std::vector<Person> people = ExcludedPersonSelectViewController::contactNumbers();
        const auto end = std::chrono::steady_clock::now();
        rows = people.size();
        benchmark::DoNotOptimize(people.data());
        state.SetIterationTime(Seconds(end - start).count());
    }
    state.counters["rows"] = static_cast<double>(rows);
}

// What the launch pays once for the same book: reading and indexing it.
void BM_LoadAddressBook(benchmark::State& state) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto book = AddressBook::load(DevicePaths::addressBook(), AddressBook::deviceRegion());
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(book.get());
        state.SetIterationTime(Seconds(end - start).count());
    }
}

// A redraw of the open number editor's table of 10,000 contact rows.
void BM_NumberEditorRedraw(benchmark::State& state) {
    RunningApp app;
    auto list = std::make_shared<ExcludedViewController>(app.rv()->state());
    app.navigation()->pushViewController(list, false);
    list->addNumber();
    (void)app.render();
    ui::UITableView* table = list->epsvController()->tableView();
    table->scrollToRowAtIndexPath({ExcludedPersonSelectViewController::kPersonSection, 5000},
                                  ui::UITableViewScrollPosition::Middle, false);
    (void)app.render();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        table->reloadData();
        const QImage image = app.render();
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(image.constBits());
        state.SetIterationTime(Seconds(end - start).count());
    }
    state.counters["rows"] = static_cast<double>(table->numberOfRowsInSection(2));
}

// --- A wheel stop ---------------------------------------------------------------------------

// The owner turns the minute wheel of the period editor one row on: the
// wheel stops, moves back to its central block, the editor takes the new
// minute and redraws its table, and the window is drawn.
void BM_WheelStop(benchmark::State& state) {
    RunningApp app;
    auto list = std::make_shared<ExcludedViewController>(app.rv()->state());
    app.navigation()->pushViewController(list, false);
    list->addPeriod();
    (void)app.render();
    CircularPickerView* wheels = list->psController()->datePicker();
    bool central = true;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        UITestSupport::spinWheel(wheels, PeriodSelectController::kMinuteWheel, 1);
        const QImage image = app.render();
        const auto end = std::chrono::steady_clock::now();
        const int physical = wheels->ui::UIPickerView::selectedRowInComponent(2);
        central = central && physical >= CircularPickerView::kBase &&
                  physical < CircularPickerView::kBase + 60;
        benchmark::DoNotOptimize(image.constBits());
        state.SetIterationTime(Seconds(end - start).count());
    }
    if (!central) {
        state.SkipWithError("a wheel was left outside its central block");
    }
}

// The same without drawing the window: the stop, the re-centring and the
// editor's answer (its table asked again).
void BM_WheelStopWithoutDrawing(benchmark::State& state) {
    RunningApp app;
    auto list = std::make_shared<ExcludedViewController>(app.rv()->state());
    app.navigation()->pushViewController(list, false);
    list->addPeriod();
    (void)app.render();
    CircularPickerView* wheels = list->psController()->datePicker();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        UITestSupport::spinWheel(wheels, PeriodSelectController::kMinuteWheel, 1);
        list->psController()->tableView()->layoutIfNeeded();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(Seconds(end - start).count());
        UITestSupport::processEvents();
    }
}

BENCHMARK(BM_OpenNumberEditor)
    ->Name("prefs_number_editor/open")
    ->Iterations(kIterations)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenNumberEditorAnchor)
    ->Name("prefs_number_editor/anchor")
    ->Iterations(kIterations)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAddressBook)
    ->Name("prefs_number_editor/address_book_load")
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NumberEditorRedraw)
    ->Name("prefs_number_editor/redraw")
    ->Iterations(50)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WheelStop)
    ->Name("prefs_wheel_stop/redrawn")
    ->Iterations(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WheelStopWithoutDrawing)
    ->Name("prefs_wheel_stop/stop_only")
    ->Iterations(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace tollmeter::bench

int main(int argc, char** argv) {
    std::optional<tollmeter::bench::EditorDevice> device;
    return tollmeter::bench::runScreenBenchmarks(
        argc, argv, "Europe/Berlin", [&] { device.emplace(); }, [&] { device.reset(); });
}
