// Writers of the history and of the call store killed (SIGKILL) within their
// change, or failing on a full disk, leave nothing that keeps the other
// programs from the files: the daemon still copies the history, the device
// tool still records calls, tollmeter-cli still reads the store, and every
// history row reaches the store once. Writers in parallel processes give no
// history id twice.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/CallHistoryStore.h"
#include "platform/Clock.h"
#include "tests/daemon/DaemonProcess.h"
#include "tests/importers/ImportTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/MountNamespace.h"
#include "tests/support/TestDevice.h"

namespace tollmeter::test {

namespace {

// Rows of a query over one file, each as "a|b|c|d", sorted: calls to compare
// whatever order they came in. A file that cannot be read throws.
std::vector<std::string> sortedRows(const std::filesystem::path& path, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_stmt* query = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, sql.c_str(), -1, &query, nullptr) != SQLITE_OK) {
        const std::string message = sqlite3_errmsg(db);
        sqlite3_close(db);
        throw std::runtime_error(path.string() + ": " + message);
    }
    std::vector<std::string> rows;
    while (sqlite3_step(query) == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < sqlite3_column_count(query); ++i) {
            const unsigned char* text = sqlite3_column_text(query, i);
            row +=
                (i == 0 ? "" : "|") + std::string(text ? reinterpret_cast<const char*>(text) : "");
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(query);
    sqlite3_close(db);
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The calls of a 7.x history and of the store, in the store's terms.
struct Comparison {
    std::size_t history = 0;
    std::size_t stored = 0;
    std::size_t lost = 0;     // history rows without their store row
    std::size_t doubled = 0;  // store rows more than the history has
};

Comparison compare(const TestDevice& device) {
    const std::vector<std::string> history =
        sortedRows(device.historyPath(),
                   "SELECT CASE WHEN address = '' THEN 'UNKNOWN' ELSE address END, date, duration, "
                   "CASE WHEN flags = 0 THEN 4 ELSE 5 END FROM call WHERE address IS NOT NULL");
    const std::vector<std::string> stored =
        sortedRows(device.storePath(), "SELECT address, date, duration, flags FROM call");
    std::vector<std::string> lost;
    std::set_difference(history.begin(), history.end(), stored.begin(), stored.end(),
                        std::back_inserter(lost));
    std::vector<std::string> doubled;
    std::set_difference(stored.begin(), stored.end(), history.begin(), history.end(),
                        std::back_inserter(doubled));
    return {history.size(), stored.size(), lost.size(), doubled.size()};
}

std::ostream& operator<<(std::ostream& out, const Comparison& c) {
    return out << "calls in history " << c.history << ", in store " << c.stored << ", lost "
               << c.lost << ", doubled " << c.doubled;
}

// An Android call log of `count` calls, ten seconds apart from a week before
// now, each of its own number.
std::filesystem::path androidLog(const TestDevice& device, const std::string& name, int count,
                                 int firstNumber = 0) {
    std::string xml = "<?xml version='1.0' encoding='UTF-8' standalone='yes' ?>\n<calls count=\"" +
                      std::to_string(count) + "\">\n";
    const std::int64_t start = (Clock::now() - 7 * 24 * 3600) * 1000;
    for (int i = 0; i < count; ++i) {
        xml += "  <call number=\"+6593" + std::to_string(1000000 + firstNumber + i) +
               "\" duration=\"" + std::to_string(1 + i % 300) + "\" date=\"" +
               std::to_string(start + std::int64_t{i} * 10000) + "\" type=\"" +
               std::to_string(1 + i % 2) + "\" />\n";
    }
    xml += "</calls>\n";
    return writeInput(device, name, xml);
}

std::filesystem::path journalOf(const std::filesystem::path& database) {
    return database.string() + "-journal";
}

constexpr int kBigImportOnFullDisk = 60000;

ChildProcess::Finished run(const std::string& program, const std::vector<std::string>& args) {
    return ChildProcess::run(ChildProcess::binary(program), args);
}

ChildProcess::Finished recordCall(const std::string& number) {
    return run("tollphone", {"call", number, "--duration", "61", "--outgoing"});
}

// --- A killed writer's change left in the history ------------------------------------------

struct ReaderCase {
    const char* name;
    // Checks what the program makes of the history as it was before the
    // killed writer's change (two calls of 30 s).
    std::function<void(TestDevice&)> check;
};

class HotHistoryTest : public testing::TestWithParam<ReaderCase> {};

TEST_P(HotHistoryTest, IsRolledBackAndReadAsBeforeTheChange) {
    TestDevice device("7.1");
    const TimePoint now = Clock::now();
    device.addCall("+6591000001", now - 3600, 30, false);
    device.addCall("+6591000002", now - 1800, 30, true);
    // Big enough that the killed change outgrew the page cache.
    TestDevice::exec(device.historyPath(),
                     "CREATE TABLE filler (x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT "
                     "i + 1 FROM n WHERE i < 3000) INSERT INTO filler SELECT randomblob(200) "
                     "FROM n; UPDATE call SET duration = 30");
    leaveHotJournal(device.historyPath(),
                    "UPDATE filler SET x = randomblob(201); UPDATE call SET duration = 31");
    ASSERT_TRUE(std::filesystem::exists(journalOf(device.historyPath())));

    GetParam().check(device);
    EXPECT_FALSE(std::filesystem::exists(journalOf(device.historyPath())));
}

INSTANTIATE_TEST_SUITE_P(
    Readers, HotHistoryTest,
    testing::Values(
        ReaderCase{"TheDaemonCopiesIt",
                   [](TestDevice& device) {
                       DaemonProcess daemon(device.root(), "UTC");
                       ASSERT_TRUE(daemon.waitUntilWaiting()) << daemon.output();
                       const Comparison c = compare(device);
                       EXPECT_EQ(c.stored, 2u) << c;
                       EXPECT_EQ(c.lost, 0u) << c;
                       EXPECT_EQ(c.doubled, 0u) << c;
                   }},
        ReaderCase{"TheToolListsIt",
                   [](TestDevice&) {
                       const ChildProcess::Finished listed = run("tollphone", {"history"});
                       EXPECT_EQ(listed.status, 0) << listed.err;
                       EXPECT_EQ(linesWith(listed.out, "+659100000").size(), 2u) << listed.out;
                   }},
        ReaderCase{"TheToolRecordsACall",
                   [](TestDevice& device) {
                       const ChildProcess::Finished recorded = recordCall("+6591000003");
                       EXPECT_EQ(recorded.status, 0) << recorded.err;
                       EXPECT_NE(recorded.out.find("id 3)"), std::string::npos) << recorded.out;
                       EXPECT_EQ(
                           TestDevice::queryInt(device.historyPath(), "SELECT count(*) FROM call"),
                           3);
                   }},
        ReaderCase{"AnImportAddsToIt",
                   [](TestDevice& device) {
                       const ChildProcess::Finished imported = run(
                           "tollphone",
                           {"import", "android-xml", androidLog(device, "three.xml", 3).string()});
                       EXPECT_EQ(imported.status, 0) << imported.err;
                       EXPECT_EQ(
                           TestDevice::queryInt(device.historyPath(), "SELECT count(*) FROM call"),
                           5);
                   }}),
    CaseName());

// A history the user may not write is read as before.
TEST(ReadOnlyHistoryTest, IsListedFromAFolderTheUserMayNotWrite) {
    if (!MountNamespace::available()) {
        GTEST_SKIP() << "no mount namespace for a read-only folder";
    }
    TestDevice device("7.1");
    device.addCall("+6591000001", Clock::now() - 3600, 30, false);
    const ChildProcess::Finished listed = MountNamespace::runReadOnly(
        device.historyPath().parent_path(), ChildProcess::binary("tollphone"), {"history"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(linesWith(listed.out, "+6591000001").size(), 1u) << listed.out;
}

// --- A full disk ------------------------------------------------------------------------------

// An import that fills the disk, at any point of its change, fails and
// leaves the history as it was, with no journal to roll back.
class FullDiskTest : public testing::TestWithParam<std::int64_t> {};

std::int64_t kilobytesOf(const std::filesystem::path& folder) {
    std::int64_t bytes = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        // tmpfs counts whole pages.
        bytes += entry.is_regular_file()
                     ? (static_cast<std::int64_t>(entry.file_size()) + 4095) / 4096 * 4096
                     : 4096;
    }
    return bytes / 1024;
}

TEST_P(FullDiskTest, ImportLeavesTheHistoryAsItWas) {
    if (!MountNamespace::available()) {
        GTEST_SKIP() << "no mount namespace for a small disk";
    }
    TestDevice device("7.1");
    ASSERT_EQ(run("tollphone", {"generate", "--calls", "3000", "--contacts", "50"}).status, 0);
    const std::filesystem::path log = androidLog(device, "big.xml", kBigImportOnFullDisk);
    const std::string before = fileBytes(device.historyPath());

    const ChildProcess::Finished imported = MountNamespace::runOnSmallDisk(
        device.root(), kilobytesOf(device.root()) + GetParam(), ChildProcess::binary("tollphone"),
        {"import", "android-xml", log.string()});
    ASSERT_NE(imported.status, 125) << imported.err;
    EXPECT_EQ(imported.status, 1);
    EXPECT_EQ(imported.err,
              "tollphone: import: cannot write the call history: database or disk is full; "
              "nothing was imported\n");
    EXPECT_FALSE(std::filesystem::exists(journalOf(device.historyPath())));
    EXPECT_TRUE(fileBytes(device.historyPath()) == before) << "the history changed";
    // And the history takes calls again.
    EXPECT_EQ(recordCall("+6591000009").status, 0);
}

// Free kilobytes on the disk when the import starts.
INSTANTIATE_TEST_SUITE_P(FreeSpace, FullDiskTest, testing::Values(8, 32, 96, 200, 400, 800),
                         [](const testing::TestParamInfo<std::int64_t>& param) {
                             return std::to_string(param.param) + "k";
                         });

// --- Kills at random moments -----------------------------------------------------------------

constexpr int kImportKills = 30;
constexpr int kBigImport = 200000;

TEST(KilledImportTest, NeitherWedgesTheHistoryNorLosesOrDoublesACall) {
    TestDevice device("7.1");
    const std::filesystem::path log = androidLog(device, "big.xml", kBigImport);

    // How long a whole import takes here: the kills fall within it. The
    // history is made again empty afterwards.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(run("tollphone", {"import", "android-xml", log.string()}).status, 0);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    std::filesystem::remove(device.historyPath());
    std::string error;
    ASSERT_TRUE(CallHistoryStore::create(device.historyPath(), device.version(), error)) << error;

    std::mt19937 random(20270103);
    std::uniform_int_distribution<long> delayMs(0, std::max<long>(1, took.count()));
    int hot = 0;
    int completed = 0;
    int recorded = 0;
    std::optional<int> status;
    for (int kill = 0; kill < kImportKills; ++kill) {
        {
            ChildProcess import(ChildProcess::binary("tollphone"),
                                {"import", "android-xml", log.string()});
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
            import.signal(SIGKILL);
            status = import.waitForStatus();
            ASSERT_TRUE(status.has_value());
        }
        hot += isHotJournal(journalOf(device.historyPath())) ? 1 : 0;
        completed += status && WIFEXITED(*status) ? 1 : 0;
        const ChildProcess::Finished call = recordCall("+659200" + std::to_string(1000 + kill));
        ASSERT_EQ(call.status, 0) << "kill " << kill << ": " << call.err;
        ++recorded;
        // An import is one transaction: all of it or nothing.
        const std::int64_t after =
            TestDevice::queryInt(device.historyPath(), "SELECT count(*) FROM call") - recorded;
        EXPECT_TRUE(after == 0 || after == kBigImport) << "kill " << kill << ": " << after;
    }
    EXPECT_FALSE(std::filesystem::exists(journalOf(device.historyPath())));
    // And the import completes after all.
    const ChildProcess::Finished imported =
        run("tollphone", {"import", "android-xml", log.string()});
    ASSERT_EQ(imported.status, 0) << imported.err;

    DaemonProcess daemon(device.root(), "UTC");
    ASSERT_TRUE(daemon.waitUntilWaiting(std::chrono::seconds(60))) << daemon.output();
    const Comparison c = compare(device);
    std::cout << "kills " << kImportKills << " (" << hot << " within the import's change, "
              << completed << " after it completed), " << c << '\n';
    EXPECT_EQ(c.lost, 0u) << c;
    EXPECT_EQ(c.doubled, 0u) << c;
    EXPECT_EQ(c.history, c.stored) << c;
    const ChildProcess::Finished totals = run("tollmeter-cli", {"totals"});
    EXPECT_EQ(totals.status, 0) << totals.err;
    EXPECT_EQ(sortedRows(device.historyPath(), "SELECT count(*) - count(DISTINCT id) FROM call"),
              std::vector<std::string>{"0"});
}

// A daemon killed while its sync's transaction is open leaves a hot journal
// beside the store: tollmeter-cli reads the store as it was, and the next
// daemon copies every call once.
TEST(KilledDaemonTest, WithinASyncLeavesAStoreTheCliReadsAndTheNextDaemonCompletes) {
    TestDevice device("7.1");
    ASSERT_EQ(run("tollphone",
                  {"import", "android-xml", androidLog(device, "big.xml", kBigImport).string()})
                  .status,
              0);
    const std::filesystem::path journal = journalOf(device.storePath());
    int attempts = 0;
    bool hot = false;
    while (!hot && attempts < 20) {
        ++attempts;
        DaemonProcess daemon(device.root(), "UTC");
        ChildProcess::waitFor([&] { return isHotJournal(journal) || !daemon.running(); },
                              std::chrono::seconds(30));
        daemon.kill();
        ASSERT_TRUE(daemon.waitForExit().has_value());
        hot = isHotJournal(journal);
        if (!hot) {
            // The sync finished before the kill: start again from an empty store.
            std::filesystem::remove(device.storePath());
            std::filesystem::remove(journal);
            std::filesystem::remove(device.settingsPath());
        }
    }
    ASSERT_TRUE(hot) << "no kill fell within a sync in " << attempts << " attempts";

    const ChildProcess::Finished totals = run("tollmeter-cli", {"totals"});
    EXPECT_EQ(totals.status, 0) << totals.err;
    EXPECT_EQ(totals.err, "");
    EXPECT_FALSE(std::filesystem::exists(journal));

    DaemonProcess daemon(device.root(), "UTC");
    ASSERT_TRUE(daemon.waitUntilWaiting(std::chrono::seconds(60))) << daemon.output();
    const Comparison c = compare(device);
    std::cout << "daemon kills " << attempts << ", " << c << '\n';
    EXPECT_EQ(c.lost, 0u) << c;
    EXPECT_EQ(c.doubled, 0u) << c;
}

// --- Writers in parallel -----------------------------------------------------------------------

constexpr int kCallsPerWriter = 40;

TEST(ParallelWritersTest, GiveNoHistoryIdTwice) {
    TestDevice device("7.1");
    std::vector<std::string> failures(3);
    std::vector<std::thread> writers;
    for (int writer = 0; writer < 2; ++writer) {
        writers.emplace_back([&, writer] {
            for (int i = 0; i < kCallsPerWriter && failures[writer].empty(); ++i) {
                const ChildProcess::Finished call =
                    recordCall("+65940" + std::to_string(writer) + std::to_string(10000 + i));
                if (call.status != 0) {
                    failures[writer] = call.err;
                }
            }
        });
    }
    writers.emplace_back([&] {
        for (int i = 0; i < kCallsPerWriter / 4 && failures[2].empty(); ++i) {
            const ChildProcess::Finished imported =
                run("tollphone",
                    {"import", "android-xml",
                     androidLog(device, "log" + std::to_string(i) + ".xml", 4, i * 4).string()});
            if (imported.status != 0) {
                failures[2] = imported.err;
            }
        }
    });
    for (std::thread& writer : writers) {
        writer.join();
    }
    EXPECT_EQ(failures, std::vector<std::string>(3));
    EXPECT_EQ(TestDevice::queryInt(device.historyPath(), "SELECT count(*) FROM call"),
              2 * kCallsPerWriter + kCallsPerWriter);
    EXPECT_EQ(TestDevice::queryInt(device.historyPath(),
                                   "SELECT count(*) - count(DISTINCT id) FROM call"),
              0);
}

}  // namespace

}  // namespace tollmeter::test
