// Rows the system call history gains dated long before the calls already
// copied (an import of old calls, a phone whose clock ran behind, a history
// file replaced or pruned at its top): each reaches the call store once,
// found by its arrival (the history mark) and not by its date. A sync that
// keeps nothing keeps the old mark, and a clear takes the mark with the calls.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/CallHelper.h"
#include "platform/Clock.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsKeys.h"
#include "settings/SyncCycle.h"
#include "tests/support/PinnedNow.h"
#include "tests/support/TestDevice.h"

namespace tollmeter::test {

namespace {

using Rows = std::vector<std::string>;

constexpr TimePoint kNow = 1'800'000'000;  // 2027-01-15
constexpr TimePoint kDay = 24 * 60 * 60;

std::string storeRow(const std::string& address, TimePoint date, std::int64_t duration,
                     bool outgoing) {
    return address + "|" + std::to_string(date) + "|" + std::to_string(duration) + "|" +
           (outgoing ? "5" : "4");
}

Rows sorted(Rows rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
}

Rows joined(Rows first, const Rows& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

int syncOnce() {
    SettingsFile settings = SettingsFile::load();
    return SyncCycle::syncCallStore(settings);
}

std::int64_t watermark(const char* key) {
    return SettingsFile::load().integerValue(key, -1);
}

// The ROWID of the store's history mark; -1 without one.
std::int64_t markRowid(const TestDevice& device) {
    return TestDevice::queryInt(device.storePath(),
                                "select ifnull(max(history_rowid), -1) from history_mark");
}

// Adds a call to the history and returns it as the store must come to hold it.
std::string addCall(TestDevice& device, const std::string& address, TimePoint date,
                    std::int64_t duration, bool outgoing) {
    device.addCall(address, date, duration, outgoing);
    return storeRow(address, date, duration, outgoing);
}

// A device in use: a call of a month ago and three of today copied, the
// watermarks stored.
class InUse : public ::testing::Test {
protected:
    void SetUp() override {
        device.seed();
        device.writeSettings({});
        synced.push_back(addCall(device, "+6591000000", kNow - 30 * kDay, 40, true));
        synced.push_back(addCall(device, "+6591000001", kNow - 3600, 60, false));
        synced.push_back(addCall(device, "+6591000002", kNow - 1800, 90, true));
        synced.push_back(addCall(device, "+6591000003", kNow - 600, 30, false));
        ASSERT_EQ(syncOnce(), CallHelper::kSyncOK);
        ASSERT_EQ(device.storeRows().size(), 4u);
    }

    // Every call the history gained is in the store once, and stays so.
    void expectStoreHolds(const Rows& gained) {
        const Rows expected = sorted(joined(synced, gained));
        EXPECT_EQ(sorted(device.storeRows()), expected);
        for (int again = 0; again < 2; ++again) {
            SCOPED_TRACE("sync again " + std::to_string(again + 1));
            ASSERT_EQ(syncOnce(), CallHelper::kSyncOK);
            EXPECT_EQ(sorted(device.storeRows()), expected);
        }
        // Old calls never move a watermark back.
        EXPECT_EQ(watermark(SettingsKeys::kLastSyncRDate), kNow - 600 + 1);
        EXPECT_EQ(watermark(SettingsKeys::kLastSyncSDate), kNow - 1800 + 1);
    }

    PinnedNow pinned{kNow};
    TestDevice device;  // version 7.1
    Rows synced;
};

// --- Rows dated before the look-back -----------------------------------------------

struct ArrivalCase {
    const char* name;
    // Changes the history of the device in use; returns the calls the store
    // must gain.
    std::function<Rows(TestDevice&)> change;
};

void PrintTo(const ArrivalCase& c, std::ostream* os) {
    *os << c.name;
}

// The history's highest ROWID given out again, as a history without
// AUTOINCREMENT does after its top rows were deleted.
void forgetRowidsAbove(const TestDevice& device, std::int64_t rowid) {
    TestDevice::exec(device.historyPath(),
                     "delete from call where ROWID > " + std::to_string(rowid) +
                         "; update sqlite_sequence set seq = " + std::to_string(rowid) +
                         " where name = 'call'");
}

const ArrivalCase kArrivals[] = {
    {"ImportOfCallsFromTwoMonthsAgo",
     [](TestDevice& d) {
         return Rows{addCall(d, "+6592000001", kNow - 61 * kDay, 300, false),
                     addCall(d, "+6592000002", kNow - 60 * kDay, 45, true)};
     }},
    {"CallsOfAPhoneWhoseClockRanThreeDaysBehind",
     [](TestDevice& d) {
         Rows rows;
         for (int i = 0; i < 5; ++i) {
             rows.push_back(addCall(d, "+659300000" + std::to_string(i), kNow - 3 * kDay + i * 900,
                                    20 + i, i % 2 == 1));
         }
         return rows;
     }},
    {"HistoryReplacedByANewFile",
     [](TestDevice& d) {
         std::filesystem::remove(d.historyPath());
         std::string error;
         if (!CallHistoryStore::create(d.historyPath(), d.version(), error)) {
             throw std::runtime_error(error);
         }
         return Rows{addCall(d, "+6594000001", kNow - 10 * kDay, 61, false),
                     addCall(d, "+6594000002", kNow - 9 * kDay, 62, true)};
     }},
    {"HistoryRestoredFromAnOlderBackupThatGainsACall",
     [](TestDevice& d) {
         // The backup holds the call of a month ago only; the restored file
         // gains a call at the ROWID the next one had.
         forgetRowidsAbove(d, 1);
         return Rows{addCall(d, "+6595000001", kNow - 5 * kDay, 70, true)};
     }},
    {"TopRowsPrunedAndTheirRowidsGivenAgain",
     [](TestDevice& d) {
         forgetRowidsAbove(d, 1);
         return Rows{addCall(d, "+6596000001", kNow - 20 * kDay, 80, false),
                     addCall(d, "+6596000002", kNow - 19 * kDay, 81, false),
                     addCall(d, "+6596000003", kNow - 18 * kDay, 82, true)};
     }},
    {"AnOldCallRecordedAtTheSameSecondAsACopiedOne",
     [](TestDevice& d) {
         // Identical to a copied call but for its arrival: a call of its own.
         return Rows{addCall(d, "+6591000001", kNow - 3600, 60, false),
                     addCall(d, "+6597000001", kNow - 400 * kDay, 10, false)};
     }},
};

class SyncByArrival : public InUse, public ::testing::WithParamInterface<ArrivalCase> {};

}  // namespace

TEST_P(SyncByArrival, EveryRowTheHistoryGainsReachesTheStoreOnce) {
    const Rows gained = GetParam().change(device);
    ASSERT_EQ(syncOnce(), CallHelper::kSyncOK);
    expectStoreHolds(gained);
}

INSTANTIATE_TEST_SUITE_P(Cases, SyncByArrival, ::testing::ValuesIn(kArrivals),
                         [](const ::testing::TestParamInfo<ArrivalCase>& param) {
                             return std::string(param.param.name);
                         });

// --- A sync that keeps nothing keeps the old mark -------------------------------

namespace {

struct KeptNothingCase {
    const char* name;
    // Makes the next sync fail to keep what it copied; returns what undoes it.
    std::function<std::function<void()>(TestDevice&)> breakStore;
    int code;
};

void PrintTo(const KeptNothingCase& c, std::ostream* os) {
    *os << c.name;
}

// Holds a read transaction on the store, which keeps any commit from
// finishing, until released.
class HeldReader {
public:
    explicit HeldReader(const std::filesystem::path& store) {
        sqlite3_open(store.c_str(), &m_db);
        sqlite3_exec(m_db, "BEGIN; SELECT count(*) FROM call;", nullptr, nullptr, nullptr);
    }
    ~HeldReader() {
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
    }
    HeldReader(const HeldReader&) = delete;
    HeldReader& operator=(const HeldReader&) = delete;

private:
    sqlite3* m_db = nullptr;
};

const KeptNothingCase kKeptNothing[] = {
    {"AnInsertFails",
     [](TestDevice& d) -> std::function<void()> {
         TestDevice::exec(d.storePath(),
                          "CREATE TRIGGER refuse BEFORE INSERT ON call WHEN NEW.duration = 45 "
                          "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
         return [path = d.storePath()] { TestDevice::exec(path, "DROP TRIGGER refuse"); };
     },
     CallHelper::kSyncInsertFailed},
    {"TheMarkCannotBeWritten",
     [](TestDevice& d) -> std::function<void()> {
         TestDevice::exec(d.storePath(),
                          "CREATE TRIGGER refuse BEFORE INSERT ON history_mark BEGIN SELECT "
                          "RAISE(ABORT, 'refused'); END;");
         return [path = d.storePath()] { TestDevice::exec(path, "DROP TRIGGER refuse"); };
     },
     CallHelper::kSyncInsertFailed},
    {"TheCommitFails",
     [](TestDevice& d) -> std::function<void()> {
         auto reader = std::make_shared<HeldReader>(d.storePath());
         return [reader]() mutable { reader.reset(); };
     },
     CallHelper::kSyncOK},
};

class SyncKeepingNothing : public InUse, public ::testing::WithParamInterface<KeptNothingCase> {};

}  // namespace

TEST_P(SyncKeepingNothing, KeepsTheOldMarkAndTheNextSyncCopiesEachCallOnce) {
    const std::int64_t mark = markRowid(device);
    ASSERT_EQ(mark, 4);
    const Rows gained{addCall(device, "+6592000001", kNow - 61 * kDay, 300, false),
                      addCall(device, "+6592000002", kNow - 60 * kDay, 45, true)};
    std::function<void()> repair = GetParam().breakStore(device);
    EXPECT_EQ(syncOnce(), GetParam().code);
    repair();
    EXPECT_EQ(sorted(device.storeRows()), sorted(synced));
    EXPECT_EQ(markRowid(device), mark);

    ASSERT_EQ(syncOnce(), CallHelper::kSyncOK);
    EXPECT_EQ(markRowid(device), 6);
    expectStoreHolds(gained);
}

INSTANTIATE_TEST_SUITE_P(Cases, SyncKeepingNothing, ::testing::ValuesIn(kKeptNothing),
                         [](const ::testing::TestParamInfo<KeptNothingCase>& param) {
                             return std::string(param.param.name);
                         });

// The reason of a sync that kept nothing, for the log: the step, the file and
// SQLite's message.
TEST_F(InUse, ASyncThatKeepsNothingTellsWhy) {
    addCall(device, "+6592000002", kNow - 60, 45, true);
    TestDevice::exec(device.storePath(),
                     "CREATE TRIGGER refuse BEFORE INSERT ON call BEGIN SELECT RAISE(ABORT, "
                     "'refused by the test'); END;");
    SettingsFile settings = SettingsFile::load();
    std::string reason;
    EXPECT_EQ(SyncCycle::syncCallStore(settings, &reason), CallHelper::kSyncInsertFailed);
    EXPECT_NE(reason.find("refused by the test"), std::string::npos) << reason;
    EXPECT_NE(reason.find(device.storePath().string()), std::string::npos) << reason;

    TestDevice::exec(device.storePath(), "DROP TRIGGER refuse");
    EXPECT_EQ(SyncCycle::syncCallStore(settings, &reason), CallHelper::kSyncOK);
    EXPECT_EQ(reason, "");
}

// --- Clearing, old stores ------------------------------------------------------------

// The application resets the watermarks after a clear; a sync that still
// finds the old ones (the settings file could not be written) must refill
// the store all the same.
TEST_F(InUse, AClearTakesTheMarkAndTheNextSyncRefillsEveryCall) {
    const Rows old{addCall(device, "+6592000001", kNow - 61 * kDay, 300, false)};
    ASSERT_EQ(syncOnce(), CallHelper::kSyncOK);
    ASSERT_EQ(device.storeRows().size(), 5u);

    std::string reason;
    ASSERT_TRUE(CallHelper::clearDB(&reason)) << reason;
    EXPECT_TRUE(device.storeRows().empty());
    EXPECT_EQ(markRowid(device), -1);
    ASSERT_EQ(syncOnce(), CallHelper::kSyncOK);
    expectStoreHolds(old);
}

TEST_F(InUse, AClearOfAStoreWithoutTheMarkWorksAsBefore) {
    TestDevice::exec(device.storePath(), "drop table history_mark");
    EXPECT_TRUE(CallHelper::clearDB());
    EXPECT_TRUE(device.storeRows().empty());
}

// A store from before the mark is read against the whole history once: the
// calls an older sync left out (dated before its look-back) are copied, those
// it copied are recognised.
TEST_F(InUse, AStoreWithoutTheMarkReadsTheWholeHistoryOnce) {
    TestDevice::exec(device.storePath(), "drop table history_mark");
    const Rows missed{addCall(device, "+6592000001", kNow - 61 * kDay, 300, false)};
    ASSERT_EQ(syncOnce(), CallHelper::kSyncOK);
    EXPECT_EQ(markRowid(device), 5);
    expectStoreHolds(missed);
}

TEST(SyncWithoutTableCall, GivesCodeFourAndCreatesNothingInTheStore) {
    PinnedNow pinned(kNow);
    TestDevice device;
    device.addCall("+6591000001", kNow - 60, 60, false);
    // Without seeding, SQLite creates the store empty.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(syncOnce(), CallHelper::kSyncInsertUnprepared);
    }
    EXPECT_EQ(TestDevice::queryInt(device.storePath(), "select count(*) from sqlite_master"), 0);
}

}  // namespace tollmeter::test
