// call: what the tool writes into the system call history for each version
// and direction, and how it reads the time of a call.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "engine/CallHelper.h"
#include "platform/CallHistoryStore.h"
#include "platform/Clock.h"
#include "platform/DevicePaths.h"
#include "platform/DeviceRoot.h"
#include "settings/SettingsFile.h"
#include "settings/SyncCycle.h"
#include "tests/support/TestDevice.h"
#include "tests/tools/CommandRun.h"
#include "tools/CallCommand.h"
#include "tools/InitCommand.h"

namespace tollmeter::test {

namespace {

CommandOutcome call(const std::vector<std::string>& args) {
    return runCommand<tools::CallCommand>(args);
}

// The history's rows as "ROWID|address|date|duration|flags|id|facetime".
std::vector<std::string> historyRows(const std::filesystem::path& path) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    // Opened read-only, so looking at the history cannot change it or create it. A query that
    // cannot be prepared leaves the list empty.
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    std::string sql = "SELECT ROWID, address, date, duration, flags, id, ";
    // Not every version's table has this column. Preparing a query that names it fails where it is
    // missing, and a literal dash then takes its place; where it exists, the row shows 1 if it is
    // set and 0 if it is NULL.
    sql +=
        sqlite3_prepare_v2(db, "SELECT face_time_data FROM call", -1, &stmt, nullptr) == SQLITE_OK
            ? "face_time_data IS NOT NULL"
            : "'-'";
    // The probe's statement is released before stmt is used again. After a failed prepare it is
    // null, which finalize accepts.
    sqlite3_finalize(stmt);
    sql += " FROM call ORDER BY ROWID";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::string row;
            for (int column = 0; column < 7; ++column) {
                // SQL NULL comes back as a null pointer and is written out as NULL, so it can be
                // told from an empty text. The bytes belong to the statement and last until the
                // next step, so they are copied at once.
                const unsigned char* text = sqlite3_column_text(stmt, column);
                row += (column ? "|" : "") +
                       std::string(text ? reinterpret_cast<const char*>(text) : "NULL");
            }
            rows.push_back(row);
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

// A device whose files are made by the init command for the given version. The TestDevice member
// is constructed first, because the command runs against it.
class CallDevice {
public:
    explicit CallDevice(const std::string& version) : m_device(version, /*install=*/false) {
        const CommandOutcome made = runCommand<tools::InitCommand>({"--version", version});
        // EXPECT is used because ASSERT returns from its function in a way that a constructor does
        // not allow.
        EXPECT_EQ(made.status, tools::kExitOk) << made.err;
    }
    TestDevice& device() { return m_device; }

private:
    TestDevice m_device;
};

// The flags are the raw values of the version's own history, not those of the engine's store. The
// path is a view, so it has to refer to text that outlives the case, as the DevicePaths constants
// do.
struct DirectionCase {
    std::string version;
    std::string_view historyDevicePath;
    std::int64_t incomingFlags;
    std::int64_t outgoingFlags;
};

class CallDirectionTest : public ::testing::TestWithParam<DirectionCase> {};

TEST_P(CallDirectionTest, WritesTheVersionsRawFlagsAtTheVersionsPath) {
    const DirectionCase& param = GetParam();
    CallDevice phone(param.version);
    const std::filesystem::path history = DeviceRoot::resolve(param.historyDevicePath);
    ASSERT_EQ(phone.device().historyPath(), history);

    const CommandOutcome in =
        call({"+65 9123 4567", "--duration", "125", "--incoming", "--at", "@1000"});
    const CommandOutcome out = call({"91234567", "--outgoing", "--duration", "0", "--at", "@2000"});

    ASSERT_EQ(in.status, tools::kExitOk) << in.err;
    ASSERT_EQ(out.status, tools::kExitOk) << out.err;
    EXPECT_EQ(std::count(in.out.begin(), in.out.end(), '\n'), 1) << in.out;
    EXPECT_NE(in.out.find("incoming"), std::string::npos) << in.out;
    EXPECT_NE(out.out.find("outgoing"), std::string::npos) << out.out;
    // Of the versions in the table only 7.1 has the FaceTime column; historyRows() gives 0 there
    // for an ordinary call and a dash for the others.
    const std::string noFaceTime = param.version == "7.1" ? "0" : "-";
    EXPECT_EQ(
        historyRows(history),
        (std::vector<std::string>{
            "1|+65 9123 4567|1000|125|" + std::to_string(param.incomingFlags) + "|1|" + noFaceTime,
            "2|91234567|2000|0|" + std::to_string(param.outgoingFlags) + "|2|" + noFaceTime}));

    // The engine reads them back as the directions that were meant.
    phone.device().seed();
    std::vector<TimePoint> watermarks;
    ASSERT_EQ(CallHelper::copyRCallFrom(0, 0, watermarks), CallHelper::kSyncOK);
    // The raw flags differ between versions, but the store holds 4 for incoming and 5 for outgoing
    // in each: the 0 and 1 of 7.1 are translated on the way.
    EXPECT_EQ(phone.device().storeRows(),
              (std::vector<std::string>{"+65 9123 4567|1000|125|4", "91234567|2000|0|5"}));
}

INSTANTIATE_TEST_SUITE_P(
    Versions, CallDirectionTest,
    ::testing::Values(DirectionCase{"3.1.3", DevicePaths::kCallHistoryBefore4, 4, 5},
                      DirectionCase{"6.1", DevicePaths::kCallHistoryFrom4, 4, 5},
                      DirectionCase{"7.1", DevicePaths::kCallHistoryFrom4, 0, 1}),
    [](const auto& param) {
        // Test names may hold letters, digits and underscores only, so 3.1.3 becomes V3_1_3.
        std::string name = "V" + param.param.version;
        std::replace(name.begin(), name.end(), '.', '_');
        return name;
    });

TEST(CallCommandTest, FaceTimeSetsFaceTimeDataFrom70) {
    CallDevice phone("7.1");
    ASSERT_EQ(
        call({"91234567", "--incoming", "--duration", "60", "--at", "@100", "--facetime"}).status,
        tools::kExitOk);
    ASSERT_EQ(
        call({"91234567", "--outgoing", "--duration", "60", "--at", "@200", "--facetime"}).status,
        tools::kExitOk);
    ASSERT_EQ(call({"91234567", "--outgoing", "--duration", "60", "--at", "@300"}).status,
              tools::kExitOk);

    // The last field is 1 for the two FaceTime calls and 0 for the plain one placed after them, so
    // the option does not carry over to a later call.
    EXPECT_EQ(historyRows(phone.device().historyPath()),
              (std::vector<std::string>{"1|91234567|100|60|0|1|1", "2|91234567|200|60|1|2|1",
                                        "3|91234567|300|60|1|3|0"}));
    // An incoming FaceTime call is not a telephone call: the sync leaves it.
    phone.device().seed();
    std::vector<TimePoint> watermarks;
    ASSERT_EQ(CallHelper::copyRCallFrom(0, 0, watermarks), CallHelper::kSyncOK);
    EXPECT_EQ(phone.device().storeRows(),
              (std::vector<std::string>{"91234567|200|60|5", "91234567|300|60|5"}));
}

TEST(CallCommandTest, FaceTimeIsRefusedBefore70) {
    CallDevice phone("6.1");
    const CommandOutcome result =
        call({"91234567", "--incoming", "--duration", "60", "--facetime"});
    // The refusal is a usage error and comes without a row in the history.
    EXPECT_EQ(result.status, tools::kExitUsage);
    EXPECT_TRUE(result.err.starts_with("tollphone: call: --facetime needs")) << result.err;
    EXPECT_TRUE(historyRows(phone.device().historyPath()).empty());
}

TEST(CallCommandTest, WithheldCallerHasAnEmptyAddress) {
    CallDevice phone("7.1");
    ASSERT_EQ(call({"--withheld", "--incoming", "--duration", "5", "--at", "@50"}).status,
              tools::kExitOk);
    // The address is an empty text and not NULL, which historyRows() would spell out. The sync
    // then stores UNKNOWN in its place.
    EXPECT_EQ(historyRows(phone.device().historyPath()),
              (std::vector<std::string>{"1||50|5|0|1|0"}));
    phone.device().seed();
    std::vector<TimePoint> watermarks;
    ASSERT_EQ(CallHelper::copyRCallFrom(0, 0, watermarks), CallHelper::kSyncOK);
    EXPECT_EQ(phone.device().storeRows(), (std::vector<std::string>{"UNKNOWN|50|5|4"}));
}

TEST(CallCommandTest, IdsFollowTheLargestIdOfTheHistory) {
    CallDevice phone("7.1");
    CallHistoryStore::Call foreign;
    foreign.address = "5550000";
    foreign.date = 10;
    // The id is far ahead of the row's ROWID of 1. The next call gets id 42 but ROWID 2, so the
    // two are counted separately.
    foreign.id = 41;
    phone.device().addRawCall(foreign);

    ASSERT_EQ(call({"91234567", "--incoming", "--duration", "1", "--at", "@20"}).status,
              tools::kExitOk);

    EXPECT_EQ(historyRows(phone.device().historyPath()),
              (std::vector<std::string>{"1|5550000|10|0|0|41|0", "2|91234567|20|1|0|42|0"}));
}

TEST(CallCommandTest, IdsAreNotReusedAfterThePhonePrunedItsHistory) {
    CallDevice phone("7.1");
    for (const char* at : {"@10", "@20"}) {
        ASSERT_EQ(call({"91234567", "--incoming", "--duration", "1", "--at", at}).status,
                  tools::kExitOk);
    }
    // With the rows gone, their largest id is gone too. The next call still gets 3 for both ROWID
    // and id, so neither number can come from the rows left in the table.
    TestDevice::exec(phone.device().historyPath(), "DELETE FROM call");

    ASSERT_EQ(call({"91234567", "--incoming", "--duration", "1", "--at", "@30"}).status,
              tools::kExitOk);

    EXPECT_EQ(historyRows(phone.device().historyPath()),
              (std::vector<std::string>{"3|91234567|30|1|0|3|0"}));
}

// The text goes to --at as it stands; the numbers are the same moment taken apart, from which the
// test derives the expected time and the printed form.
struct TimeCase {
    std::string text;
    int year, month, day, hour, minute, second;
};

class CallTimeTest : public ::testing::TestWithParam<TimeCase> {};

TEST_P(CallTimeTest, LocalTimesAreReadInTheProcessZone) {
    const TimeCase& param = GetParam();
    for (const char* zone : {"Asia/Singapore", "America/New_York", "Europe/London"}) {
        SCOPED_TRACE(zone);
        // Set before the call runs, because the same text means a different moment in each zone:
        // 10:00 on 1 March 2024 is 02:00 UTC in Singapore and 15:00 UTC in New York.
        ScopedTimeZone pinned(zone);
        // A device for each zone keeps the history at one row, so the query for the date has one
        // answer.
        CallDevice phone("7.1");
        const CommandOutcome result =
            call({"91234567", "--incoming", "--duration", "1", "--at", param.text});
        ASSERT_EQ(result.status, tools::kExitOk) << result.err;
        const std::int64_t expected =
            localTime(param.year, param.month, param.day, param.hour, param.minute, param.second);
        EXPECT_EQ(TestDevice::queryInt(phone.device().historyPath(), "SELECT date FROM call"),
                  expected);
        // The confirmation shows the same local time.
        char shown[32];
        // A time given without seconds is shown with 00, and a T between date and time is shown as
        // a blank.
        std::snprintf(shown, sizeof shown, "%04d-%02d-%02d %02d:%02d:%02d", param.year, param.month,
                      param.day, param.hour, param.minute, param.second);
        EXPECT_NE(result.out.find(shown), std::string::npos) << result.out;
    }
}

// The forms cover a blank or a T between date and time, seconds given or left out, a leap day and
// the last second of a year.
INSTANTIATE_TEST_SUITE_P(Forms, CallTimeTest,
                         ::testing::Values(TimeCase{"2024-03-01 10:00", 2024, 3, 1, 10, 0, 0},
                                           TimeCase{"2024-03-01 10:00:59", 2024, 3, 1, 10, 0, 59},
                                           TimeCase{"2024-07-15T23:30", 2024, 7, 15, 23, 30, 0},
                                           TimeCase{"2024-02-29T00:00:01", 2024, 2, 29, 0, 0, 1},
                                           TimeCase{"1999-12-31 23:59:59", 1999, 12, 31, 23, 59,
                                                    59}),
                         [](const ::testing::TestParamInfo<TimeCase>& param) {
                             const TimeCase& at = param.param;
                             char name[32];
                             std::snprintf(name, sizeof name, "At_%04d_%02d_%02d_%02d_%02d_%02d",
                                           at.year, at.month, at.day, at.hour, at.minute,
                                           at.second);
                             return std::string(name);
                         });

TEST(CallCommandTest, LocalTimesAroundDaylightSavingChanges) {
    ScopedTimeZone zone("America/New_York");
    CallDevice phone("7.1");

    // 02:30 does not exist on the morning the clocks go forward.
    const CommandOutcome skipped =
        call({"91234567", "--incoming", "--duration", "1", "--at", "2024-03-10 02:30"});
    EXPECT_EQ(skipped.status, tools::kExitUsage);
    EXPECT_TRUE(skipped.err.starts_with("tollphone: call: bad time '2024-03-10 02:30'"))
        << skipped.err;

    // 01:30 happens twice when they go back: the first one, still in summer time.
    ASSERT_EQ(
        call({"91234567", "--incoming", "--duration", "1", "--at", "2024-11-03 01:30"}).status,
        tools::kExitOk);
    // 1730611800 is 05:30 UTC, which is 01:30 in summer time at four hours behind. The second
    // 01:30, in winter time, would be 3600 seconds later.
    EXPECT_EQ(TestDevice::queryInt(phone.device().historyPath(), "SELECT date FROM call"),
              1730611800);
}

TEST(CallCommandTest, TimeDefaultsToNowAndTakesSecondsSince1970) {
    CallDevice phone("7.1");
    // With the clock held, a missing --at and the word now must give exactly the same second.
    Clock::setNow(1700000123);
    const CommandOutcome byDefault = call({"91234567", "--incoming", "--duration", "1"});
    const CommandOutcome now = call({"91234567", "--incoming", "--duration", "1", "--at", "now"});
    // The value is joined with an equals sign here. A negative count is a time before 1970: -86400
    // is one day earlier.
    const CommandOutcome epoch =
        call({"91234567", "--incoming", "--duration", "1", "--at=@-86400"});
    // Reset before the assertions, since a failing ASSERT leaves the function and would skip it.
    Clock::reset();

    ASSERT_EQ(byDefault.status, tools::kExitOk) << byDefault.err;
    ASSERT_EQ(now.status, tools::kExitOk) << now.err;
    ASSERT_EQ(epoch.status, tools::kExitOk) << epoch.err;
    // The comparison is done in SQL, so that queryInt() can check three dates and their order with
    // one number: 1 when they match.
    EXPECT_EQ(TestDevice::queryInt(phone.device().historyPath(),
                                   "SELECT group_concat(date, ',') = '1700000123,1700000123,-86400'"
                                   " FROM (SELECT date FROM call ORDER BY ROWID)"),
              1);
}

// A call placed with a date ahead (a phone whose clock was wrong once) does
// not keep the calls placed after it from being counted.
TEST(CallCommandTest, CallDatedAheadLeavesTheLaterCallsCounted) {
    ScopedTimeZone zone("Asia/Singapore");
    CallDevice phone("7.1");
    phone.device().seed();
    const TimePoint start = localTime(2026, 12, 1, 9, 0);
    Clock::setNow(start);
    std::vector<CommandOutcome> placed;
    placed.push_back(
        call({"91234567", "--outgoing", "--duration", "600", "--at", "2027-06-01 10:00"}));
    SettingsFile settings = SettingsFile::load();
    const int first = SyncCycle::syncCallStore(settings);
    for (TimePoint later : {start + 3600, start + 7200}) {
        Clock::setNow(later);
        placed.push_back(call({"98765432", "--outgoing", "--duration", "60"}));
        settings = SettingsFile::load();
        EXPECT_EQ(SyncCycle::syncCallStore(settings), CallHelper::kSyncOK);
    }
    const std::int64_t total =
        CallHelper::countOutgoingFrom(start, localTime(2027, 12, 31), nullptr, {}, 0, nullptr)
            .value();
    Clock::reset();

    for (const CommandOutcome& outcome : placed) {
        ASSERT_EQ(outcome.status, tools::kExitOk) << outcome.err;
    }
    EXPECT_EQ(first, CallHelper::kSyncOK);
    EXPECT_EQ(phone.device().storeRows().size(), 3u);
    EXPECT_EQ(total, 600 + 60 + 60);
}

TEST(CallCommandTest, NumberIsStoredWithoutSurroundingBlanks) {
    CallDevice phone("7.1");
    // Only the blanks at both ends go; the parentheses, the inner blank and the hyphen stay as
    // typed.
    ASSERT_EQ(call({"  (65) 9123-4567 ", "--outgoing", "--duration", "3", "--at", "@5"}).status,
              tools::kExitOk);
    ASSERT_EQ(call({"*#06#", "--outgoing", "--duration", "0", "--at", "@6"}).status,
              tools::kExitOk);
    EXPECT_EQ(historyRows(phone.device().historyPath()),
              (std::vector<std::string>{"1|(65) 9123-4567|5|3|1|1|0", "2|*#06#|6|0|1|2|0"}));
}

}  // namespace

}  // namespace tollmeter::test
