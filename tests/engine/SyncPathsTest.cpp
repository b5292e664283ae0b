// A sync into a store with nothing to recognise runs as one INSERT ... SELECT;
// any other sync copies row by row. Both must store exactly the same rows
// from the same history, whatever odd values the history holds.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/CallHelper.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsKeys.h"
#include "settings/SyncCycle.h"
#include "tests/support/TestDevice.h"

namespace tollmeter::test {

namespace {

// Far after every history date: a store holding it is never empty from the
// sync's look-back bound on, so the sync takes the row-by-row copy.
constexpr const char* kMarkerRow =
    "insert into call (address, date, duration, flags, id) values ('marker', 9000000000, 1, 4, 0)";

void fillOddHistory(TestDevice& device) {
    const std::string history = device.historyPath().string();
    device.addCall("+6591234567", 1000, 61, false);
    device.addCall("", 1010, 5, true);
    device.addCall("+6591234567", 1000, 61, false);  // an identical row is its own call
    TestDevice::exec(history,
                     "insert into call (address, date, duration, flags, id) values "
                     "('+6580000001', 1020, NULL, 0, 7),"   // NULL duration
                     "('+6580000002', 1030.7, 12, 1, 8),"   // real date
                     "(6580000003, 1040, '33', 1, 9),"      // a number as address, text duration
                     "(NULL, 1050, 10, 0, 10),"             // no address
                     "('+6580000004', 1060, 10, 0, NULL),"  // NULL id
                     "('+6580000005', 1070, -20, 9, 11),"   // negative duration, odd flags
                     "('+6580000006', 3000000000, 40, 1, 12)");  // after 2038
}

struct Outcome {
    int code;
    std::vector<TimePoint> latest;
    std::vector<std::string> rows;
};

Outcome syncFrom(bool rowByRow, const char* version) {
    TestDevice device(version);
    device.seed();
    if (rowByRow) {
        TestDevice::exec(device.storePath(), kMarkerRow);
    }
    fillOddHistory(device);
    Outcome outcome;
    outcome.code = CallHelper::copyRCallFrom(0, 0, outcome.latest);
    for (const std::string& row : device.storeRows()) {
        if (row.rfind("marker|", 0) != 0) {
            outcome.rows.push_back(row);
        }
    }
    return outcome;
}

}  // namespace

TEST(SyncPaths, BulkAndRowByRowCopiesStoreTheSameRows) {
    for (const char* version : {"6.1", "7.1"}) {
        SCOPED_TRACE(version);
        const Outcome bulk = syncFrom(false, version);
        const Outcome rows = syncFrom(true, version);
        ASSERT_EQ(bulk.code, CallHelper::kSyncOK);
        ASSERT_EQ(rows.code, CallHelper::kSyncOK);
        EXPECT_EQ(bulk.rows, rows.rows);
        EXPECT_EQ(bulk.latest, rows.latest);
        EXPECT_EQ(bulk.rows.size(), 9u);
    }
}

// Rows that arrive after the history mark dated before the watermarks' reach
// (an import of old calls), between rows that the watermarks select, take
// the same way: one statement into a store with nothing to recognise, row by
// row into one with the marker; both in the history's order.
TEST(SyncPaths, RowsFoundByTheirArrivalAreStoredAlikeByBothCopies) {
    for (const char* version : {"6.1", "7.1"}) {
        SCOPED_TRACE(version);
        Outcome outcomes[2];
        for (const bool rowByRow : {false, true}) {
            SCOPED_TRACE(rowByRow ? "row by row" : "in one statement");
            TestDevice device(version);
            device.seed();
            // A first sync reads a row without an address: the mark is set and
            // the store stays empty.
            TestDevice::exec(device.historyPath(),
                             "insert into call (address, date, duration, flags, id) values "
                             "(NULL, 5000000000, 10, 0, 1)");
            std::vector<TimePoint> latest;
            ASSERT_EQ(CallHelper::copyRCallFrom(0, 0, latest), CallHelper::kSyncOK);
            if (rowByRow) {
                TestDevice::exec(device.storePath(), kMarkerRow);
            }
            fillOddHistory(device);
            // The watermarks reach back to 1010: the rows of 1000 are found
            // by their arrival alone.
            Outcome& outcome = outcomes[rowByRow ? 1 : 0];
            outcome.code = CallHelper::copyRCallFrom(
                1010 + CallHelper::kSyncLookBack, 1010 + CallHelper::kSyncLookBack, outcome.latest);
            for (const std::string& row : device.storeRows()) {
                if (row.rfind("marker|", 0) != 0) {
                    outcome.rows.push_back(row);
                }
            }
            EXPECT_EQ(
                TestDevice::queryInt(device.storePath(), "select history_rowid from history_mark"),
                TestDevice::queryInt(device.historyPath(), "select max(ROWID) from call"));
        }
        ASSERT_EQ(outcomes[0].code, CallHelper::kSyncOK);
        ASSERT_EQ(outcomes[1].code, CallHelper::kSyncOK);
        EXPECT_EQ(outcomes[0].rows, outcomes[1].rows);
        EXPECT_EQ(outcomes[0].latest, outcomes[1].latest);
        // Every row, in the history's order, as a first sync of everything
        // stores them.
        EXPECT_EQ(outcomes[0].rows, syncFrom(false, version).rows);
    }
}

// Watermarks lost (an unreadable or replaced settings file) over a store of
// older calls: the sync recognises the calls that both files hold, copies the
// rest once, and reports the latest of the calls it copied, not of the store.
TEST(SyncPaths, StaleWatermarksOverAFullStore) {
    struct Case {
        const char* name;
        std::vector<TimePoint> historyDates;  // incoming calls, 30 s each
        std::size_t rowsAfter;
        TimePoint latest;
    };
    const Case cases[] = {
        {"history pruned to new calls only", {8000, 9000}, 5, 9000},
        {"history still holds a stored call", {5500, 9000}, 4, 9000},
        {"history holds only stored calls", {5000, 5500}, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDevice device;
        device.seed();
        for (TimePoint date : {5000, 5500, 6000}) {
            TestDevice::exec(device.storePath(),
                             "insert into call (address, date, duration, flags, id) values "
                             "('+6591234567', " +
                                 std::to_string(date) + ", 30, 4, 0)");
        }
        for (TimePoint date : c.historyDates) {
            CallHistoryStore::Call call;
            call.address = "+6591234567";
            call.date = date;
            call.duration = 30;
            call.flags = 0;
            call.id = 0;
            device.addRawCall(call);
        }
        std::vector<TimePoint> latest;
        ASSERT_EQ(CallHelper::copyRCallFrom(0, 0, latest), CallHelper::kSyncOK);
        EXPECT_EQ(device.storeRows().size(), c.rowsAfter);
        EXPECT_EQ(latest, (std::vector<TimePoint>{c.latest, 0}));
    }
}

}  // namespace tollmeter::test

namespace tollmeter::test {

// The application's clear empties the store and resets both watermarks, so
// the next sync copies whatever the history still holds.
TEST(SyncPaths, ClearCallStoreResetsTheWatermarksAndTheNextSyncRefills) {
    TestDevice device;
    device.seed();
    device.writeSettings({});
    device.addCall("+6591234567", 1000, 61, false);
    device.addCall("+6598765432", 2000, 30, true);
    SettingsFile settings = SettingsFile::load();
    ASSERT_EQ(SyncCycle::syncCallStore(settings), CallHelper::kSyncOK);
    ASSERT_EQ(SettingsFile::load().integerValue(SettingsKeys::kLastSyncRDate, 0), 1001);

    SettingsFile again = SettingsFile::load();
    ASSERT_TRUE(SyncCycle::clearCallStore(again));
    EXPECT_TRUE(device.storeRows().empty());
    EXPECT_EQ(SettingsFile::load().integerValue(SettingsKeys::kLastSyncRDate, -1), 0);
    EXPECT_EQ(SettingsFile::load().integerValue(SettingsKeys::kLastSyncSDate, -1), 0);

    SettingsFile refill = SettingsFile::load();
    ASSERT_EQ(SyncCycle::syncCallStore(refill), CallHelper::kSyncOK);
    EXPECT_EQ(device.storeRows().size(), 2u);
}

}  // namespace tollmeter::test
