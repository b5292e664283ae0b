// The copy of the system call history into the call store: direction codes
// by system version, the returned and stored watermarks, the failure codes,
// and the sync's guarantees that no call is copied twice or lost.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/CallHelper.h"
#include "platform/Clock.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsKeys.h"
#include "settings/SyncCycle.h"
#include "tests/support/PinnedNow.h"
#include "tests/support/StoreDamage.h"
#include "tests/support/TestDevice.h"
#include "tests/support/TestName.h"

namespace tollmeter::test {

namespace {

using Rows = std::vector<std::string>;

// Opened in binary mode so that two reads compare byte for byte. A file that cannot be opened
// gives an empty string, not an error, so callers check existence where the difference matters.
std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Large enough that SQLite reads a whole header of it and rejects it.
std::string garbage() {
    std::string text;
    // 200 lines of about 32 characters come to some 6 KB, well past the 100 bytes of an SQLite
    // header.
    for (int i = 0; i < 200; ++i) {
        text += "this is not a database, line " + std::to_string(i) + "\n";
    }
    return text;
}

// Builds a history row with the raw flags value exactly as given, unlike addCall, which takes a
// direction. An empty optional as address makes a row with a NULL address. The id is not set here;
// a test that depends on it assigns it afterwards.
CallHistoryStore::Call raw(std::optional<std::string> address, std::int64_t date,
                           std::int64_t duration, std::int64_t flags, bool faceTime = false) {
    CallHistoryStore::Call call;
    call.address = std::move(address);
    call.date = date;
    call.duration = duration;
    call.flags = flags;
    call.faceTime = faceTime;
    return call;
}

// The value as a property list element, the form in which writeSettings gets each key's content.
std::string integerPlist(std::int64_t value) {
    return "<integer>" + std::to_string(value) + "</integer>";
}

// Both keys are written in one call. A 0 is stored as an explicit 0, which is not the same as a
// missing key.
void writeWatermarks(TestDevice& device, std::int64_t received, std::int64_t sent) {
    device.writeSettings({{SettingsKeys::kLastSyncRDate, integerPlist(received)},
                          {SettingsKeys::kLastSyncSDate, integerPlist(sent)}});
}

// Optional, so that a key missing from the file stays distinct from a stored 0. Tests that accept
// either use value_or(0).
struct Watermarks {
    std::optional<std::int64_t> received;
    std::optional<std::int64_t> sent;
};

// The watermarks as the settings file on disk holds them.
Watermarks storedWatermarks() {
    // Loaded anew on each call, so the result is what a sync wrote to disk and not what some
    // SettingsFile object still holds in memory.
    SettingsFile file = SettingsFile::load();
    return {file.integerValue(SettingsKeys::kLastSyncRDate),
            file.integerValue(SettingsKeys::kLastSyncSDate)};
}

// One sync as a freshly started program would run it: the settings come from disk each time, so
// consecutive calls are linked through the files alone.
int syncOnce() {
    SettingsFile settings = SettingsFile::load();
    return SyncCycle::syncCallStore(settings);
}

// Counts in SQL without reading the columns, which suits stores whose rows hold text or NULL where
// numbers are expected.
std::int64_t storeCount(const TestDevice& device) {
    return TestDevice::queryInt(device.storePath(), "select count(*) from call");
}

// Gives each test its own seeded device. Tests that need another system version or an unseeded
// store create their own TestDevice instead of using this fixture.
class Sync : public ::testing::Test {
protected:
    Sync() { device.seed(); }
    TestDevice device;  // version 7.1
};

}  // namespace

// --- copyRCallFrom -----------------------------------------------------------

TEST_F(Sync, EmptyHistoryCopiesNothingAndGivesBackTheArguments) {
    std::vector<TimePoint> out;
    EXPECT_EQ(CallHelper::copyRCallFrom(1000, 2000, out), CallHelper::kSyncOK);
    // The list holds the received date first and the sent date second, in the order of the
    // arguments. With no call to report, each argument comes back unchanged, without the extra
    // second that the stored watermarks get.
    EXPECT_EQ(out, (std::vector<TimePoint>{1000, 2000}));
    EXPECT_TRUE(device.storeRows().empty());
}

TEST_F(Sync, ReturnValueIsAppendedToWhatTheListHolds) {
    device.addCall("+6591234567", 100, 30, false);
    std::vector<TimePoint> out{7, 8};
    ASSERT_EQ(CallHelper::copyRCallFrom(0, 0, out), CallHelper::kSyncOK);
    // 7 and 8 stay in front. 100 is the incoming call's date, and the final 0 is the sent argument
    // given back because no outgoing call was found. A caller that reuses a list must clear it
    // first.
    EXPECT_EQ(out, (std::vector<TimePoint>{7, 8, 100, 0}));
}

TEST_F(Sync, FirstSyncCopiesEveryRowWithAnAddress) {
    device.addCall("+6591234567", 100, 30, false);
    // The row without an address lies between copied ones, so the copy has to go on after skipping
    // it.
    device.addRawCall(raw(std::nullopt, 110, 40, 0));
    device.addCall("+6598765432", 120, 61, true);
    device.addCall("+6591234567", 130, 0, false);
    std::vector<TimePoint> out;
    ASSERT_EQ(CallHelper::copyRCallFrom(0, 0, out), CallHelper::kSyncOK);
    // Each row reads address|date|duration|flags, with 4 for incoming and 5 for outgoing. The call
    // of 0 seconds is stored like the others and, at 130, even sets the received date.
    EXPECT_EQ(device.storeRows(),
              (Rows{"+6591234567|100|30|4", "+6598765432|120|61|5", "+6591234567|130|0|4"}));
    EXPECT_EQ(out, (std::vector<TimePoint>{130, 120}));
}

TEST_F(Sync, IdColumnIsCopiedUnchanged) {
    CallHistoryStore::Call call = raw("+6591234567", 100, 30, 0);
    // An id that no counter would produce by chance, so a store that numbered its rows itself
    // would fail the check.
    call.id = 4242;
    device.addRawCall(call);
    std::vector<TimePoint> out;
    ASSERT_EQ(CallHelper::copyRCallFrom(0, 0, out), CallHelper::kSyncOK);
    EXPECT_EQ(TestDevice::queryInt(device.storePath(), "select id from call"), 4242);
}

// Before version 7, 5 is the outgoing value and the raw 1 falls back to incoming. From version 7
// on the same 1 means outgoing, so the two mappings must not be mixed.
TEST(SyncRawFlags, Before7RawValuesFourFiveAndOtherMapToFourFiveFour) {
    TestDevice device("6.1");
    device.seed();
    device.addRawCall(raw("+6591000004", 100, 10, 4));
    device.addRawCall(raw("+6591000005", 150, 20, 5));
    device.addRawCall(raw("+6591000001", 300, 30, 1));
    std::vector<TimePoint> out;
    ASSERT_EQ(CallHelper::copyRCallFrom(0, 0, out), CallHelper::kSyncOK);
    EXPECT_EQ(device.storeRows(),
              (Rows{"+6591000004|100|10|4", "+6591000005|150|20|5", "+6591000001|300|30|4"}));
    // The row with raw value 1 is incoming and moves the received watermark.
    EXPECT_EQ(out, (std::vector<TimePoint>{300, 150}));
}

// The parameter is the system version that the test hands to its TestDevice.
class SyncVersion : public ::testing::TestWithParam<const char*> {};

// The history's place and its raw values change with the system version; the
// store always holds 4 and 5.
TEST_P(SyncVersion, IncomingAndOutgoingAreStoredAsFourAndFive) {
    TestDevice device(GetParam());
    device.seed();
    device.addCall("+6591234567", 100, 10, false);
    device.addCall("+6598765432", 200, 20, true);
    std::vector<TimePoint> out;
    ASSERT_EQ(CallHelper::copyRCallFrom(0, 0, out), CallHelper::kSyncOK);
    EXPECT_EQ(device.storeRows(), (Rows{"+6591234567|100|10|4", "+6598765432|200|20|5"}));
    EXPECT_EQ(out, (std::vector<TimePoint>{100, 200}));
}

INSTANTIATE_TEST_SUITE_P(Versions, SyncVersion,
                         ::testing::Values("3.1.3", "4.0", "6.1.6", "7.0", "7.1.2", "10.3"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             // GoogleTest accepts only letters, digits and underscores in test
                             // names, so a version with dots cannot be used as it stands.
                             return "iOS" + testNameOf(param.param);
                         });

TEST_F(Sync, From7RawZeroIsIncomingAndEveryOtherValueOutgoing) {
    device.addRawCall(raw("+6591000000", 100, 10, 0));
    device.addRawCall(raw("+6591000001", 200, 20, 1));
    device.addRawCall(raw("+6591000005", 300, 30, 5));
    // Added after the row at 300 although dated 250. The sent date must be the maximum, 300, and
    // not the date of the last row read.
    device.addRawCall(raw("+6591000009", 250, 40, 9));
    std::vector<TimePoint> out;
    ASSERT_EQ(CallHelper::copyRCallFrom(0, 0, out), CallHelper::kSyncOK);
    EXPECT_EQ(device.storeRows(), (Rows{"+6591000000|100|10|4", "+6591000001|200|20|5",
                                        "+6591000005|300|30|5", "+6591000009|250|40|5"}));
    EXPECT_EQ(out, (std::vector<TimePoint>{100, 300}));
}

// Both rows carry FaceTime data and differ in direction. The incoming one is left out of the store
// and of the watermark, so the received date stays at the argument 0, while the outgoing one is
// copied and gives 200.
TEST_F(Sync, FaceTimeDataHoldsBackIncomingRowsOnly) {
    device.addRawCall(raw("+6591000000", 100, 10, 0, /*faceTime=*/true));
    device.addRawCall(raw("+6591000001", 200, 20, 1, /*faceTime=*/true));
    std::vector<TimePoint> out;
    ASSERT_EQ(CallHelper::copyRCallFrom(0, 0, out), CallHelper::kSyncOK);
    EXPECT_EQ(device.storeRows(), (Rows{"+6591000001|200|20|5"}));
    EXPECT_EQ(out, (std::vector<TimePoint>{0, 200}));
}

TEST_F(Sync, EmptyAddressIsStoredAsUnknownAndNullAddressIsSkipped) {
    device.addCall("", 100, 10, false);
    // Both NULL rows are later than the copied call, one in each direction. If skipped rows
    // counted, the result would be 500 and 600 instead of 100 and 0.
    device.addRawCall(raw(std::nullopt, 500, 20, 0));
    device.addRawCall(raw(std::nullopt, 600, 30, 1));
    std::vector<TimePoint> out;
    ASSERT_EQ(CallHelper::copyRCallFrom(0, 0, out), CallHelper::kSyncOK);
    EXPECT_EQ(device.storeRows(), (Rows{"UNKNOWN|100|10|4"}));
    // The NULL rows moved neither watermark.
    EXPECT_EQ(out, (std::vector<TimePoint>{100, 0}));
}

TEST_F(Sync, WatermarksAreTheLatestDatesAndTheStoredOnesOneSecondLater) {
    device.addCall("+6591234567", 100, 10, false);
    device.addCall("+6591234567", 200, 20, false);
    device.addCall("+6598765432", 150, 30, true);
    std::vector<TimePoint> out;
    ASSERT_EQ(CallHelper::copyRCallFrom(0, 0, out), CallHelper::kSyncOK);
    EXPECT_EQ(out, (std::vector<TimePoint>{200, 150}));

    // The direct copy above wrote no settings, so syncOnce starts without watermarks. With the
    // store emptied as well, it has to copy all three calls again.
    TestDevice::exec(device.storePath(), "delete from call");
    EXPECT_EQ(syncOnce(), CallHelper::kSyncOK);
    Watermarks marks = storedWatermarks();
    // The stored value is the latest date plus one second: 200 becomes 201 for received and 150
    // becomes 151 for sent.
    EXPECT_EQ(marks.received, 201);
    EXPECT_EQ(marks.sent, 151);
    EXPECT_EQ(device.storeRows().size(), 3u);
}

TEST_F(Sync, DirectionsAdvanceIndependently) {
    device.addCall("+6591234567", 1000, 10, false);
    ASSERT_EQ(syncOnce(), CallHelper::kSyncOK);
    Watermarks marks = storedWatermarks();
    EXPECT_EQ(marks.received, 1001);
    // With no outgoing call the key may be absent or hold 0; the test accepts both, as long as the
    // incoming call did not move it.
    EXPECT_EQ(marks.sent.value_or(0), 0);
}

// --- Failures ------------------------------------------------------------------

namespace {

// One way to break a working device, together with what the sync must report and leave alone.
struct FailureCase {
    const char* name;
    // Runs after the device is seeded, its watermarks are written and two calls are added, so the
    // damage is the one thing that stops the sync.
    std::function<void(TestDevice&)> damage;
    int code;  // -1: any code other than 0
    // When false, the byte comparison of the store is left out; the other checks of the test still
    // apply.
    bool storeUntouched;
};

// GoogleTest finds this function by the argument's type. Without it, a failure would print the
// struct as raw bytes, since it has no stream operator.
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

// The codes tell the steps apart: a history that is missing is reported differently from one that
// is there but cannot be queried, and a store that cannot be opened differently from one without
// its table.
const FailureCase kFailures[] = {
    {"StoreWithoutTableCall",
     [](TestDevice& d) { TestDevice::exec(d.storePath(), "drop table call"); },
     CallHelper::kSyncInsertUnprepared, false},
    {"MissingHistory", [](TestDevice& d) { std::filesystem::remove(d.historyPath()); },
     CallHelper::kSyncHistoryUnavailable, true},
    {"HistoryWithoutTableCall",
     [](TestDevice& d) {
         // The other table keeps the file a valid database with content, so that the missing table
         // is what fails and not an empty file.
         TestDevice::exec(d.historyPath(), "drop table call; create table other (x integer)");
     },
     CallHelper::kSyncQueryFailed, true},
    {"GarbageHistory", [](TestDevice& d) { d.writeFile(d.historyPath(), garbage()); },
     CallHelper::kSyncQueryFailed, true},
    {"HistoryWithoutFaceTimeColumn",
     [](TestDevice& d) {
         // The table is there but lacks the FaceTime column. At the default version the sync must
         // report the failed query instead of copying rows that it cannot tell apart from FaceTime
         // calls.
         TestDevice::exec(d.historyPath(),
                          "drop table call; create table call (address text, date integer, "
                          "duration integer, flags integer, id integer)");
     },
     CallHelper::kSyncQueryFailed, true},
    {"GarbageCallStore", [](TestDevice& d) { d.writeFile(d.storePath(), garbage()); }, -1, true},
    {"NoDataFolder",
     [](TestDevice& d) { std::filesystem::remove_all(d.storePath().parent_path()); },
     CallHelper::kSyncStoreUnavailable, true},
};

class SyncFailure : public ::testing::TestWithParam<FailureCase> {};

}  // namespace

// Each case is run twice, first through copyRCallFrom and then through syncCallStore. The second
// must pass on the first one's code, and neither may leave a trace in the settings or the history.
TEST_P(SyncFailure, ReportsTheStepAndChangesNothing) {
    const FailureCase& c = GetParam();
    TestDevice device;
    device.seed();
    // Values that differ from each other and from 0, so that swapped, reset or advanced watermarks
    // would show.
    writeWatermarks(device, 50, 60);
    device.addCall("+6591234567", 100, 10, false);
    device.addCall("+6598765432", 200, 20, true);
    c.damage(device);
    // This state and the store's bytes are taken after the damage, so the later comparisons see
    // what the sync changed and not what the case itself did.
    const bool historyExisted = std::filesystem::exists(device.historyPath());
    const std::string storeBefore =
        std::filesystem::exists(device.storePath()) ? readBytes(device.storePath()) : "";

    std::vector<TimePoint> out;
    const int direct = CallHelper::copyRCallFrom(50, 60, out);
    if (c.code < 0) {
        EXPECT_NE(direct, CallHelper::kSyncOK);
    } else {
        EXPECT_EQ(direct, c.code);
    }
    // On a failure nothing is appended, so a caller has no dates that it could store by mistake.
    EXPECT_TRUE(out.empty());

    // A case that removes the data folder may take the settings file with it, and then there are
    // no watermarks to compare.
    const bool settingsExist = std::filesystem::exists(device.settingsPath());
    SettingsFile settings = SettingsFile::load();
    EXPECT_EQ(SyncCycle::syncCallStore(settings), direct);
    if (settingsExist) {
        Watermarks marks = storedWatermarks();
        // Exactly the values written before, without the added second: a failed sync must not
        // advance them, or the two calls at 100 and 200 could be passed over later.
        EXPECT_EQ(marks.received, 50);
        EXPECT_EQ(marks.sent, 60);
    }

    // The history is only ever read: a missing one is not created.
    EXPECT_EQ(std::filesystem::exists(device.historyPath()), historyExisted);
    // A case without a data folder has no store file to read, so existence is checked again after
    // both syncs.
    if (c.storeUntouched && std::filesystem::exists(device.storePath())) {
        EXPECT_EQ(readBytes(device.storePath()), storeBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SyncFailure, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<FailureCase>& param) {
                             // The case name becomes part of the test name, so each name in the
                             // table must be unique and consist of letters, digits or underscores.
                             return std::string(param.param.name);
                         });

TEST_F(Sync, GarbageCallStoreStaysByteIdentical) {
    device.addCall("+6591234567", 100, 10, false);
    const std::string junk = garbage();
    device.writeFile(device.storePath(), junk);
    EXPECT_NE(syncOnce(), CallHelper::kSyncOK);
    EXPECT_EQ(readBytes(device.storePath()), junk);
    // Clearing has to fail as well. Replacing the file with a new empty store would destroy
    // whatever it held.
    EXPECT_FALSE(CallHelper::clearDB());
    EXPECT_EQ(readBytes(device.storePath()), junk);
}

TEST_F(Sync, TextInIntegerColumnsOfTheStoreDoesNotCrash) {
    TestDevice::exec(device.storePath(),
                     "insert into call (address, date, duration, flags, id) values "
                     "('+6591234567', 'yesterday', 'long', 4, 'x'), "
                     "(12345, 100, 10, 'in', 1), ('+6591234567', 100.5, 7.9, 4, 2)");
    device.addCall("+6591234567", 100, 10, false);
    EXPECT_EQ(syncOnce(), CallHelper::kSyncOK);
    EXPECT_EQ(syncOnce(), CallHelper::kSyncOK);
    EXPECT_EQ(storeCount(device), 4);
    std::vector<CallRecord> records;
    EXPECT_TRUE(CallHelper::countIncomingFrom(0, 10000, nullptr, {}, 1, &records));
    std::vector<Person> persons;
    EXPECT_TRUE(CallHelper::getUniquePerson(persons));
    EXPECT_TRUE(CallHelper::countBadgeFrom(0, {}, 0, BadgeType::BothTotal, 0));
}

// A row whose date is no number cannot be placed in any range: it is not
// copied, and the others are copied once however often the sync runs.
TEST_F(Sync, NullDurationsAreCopiedOnceAndTextDatesNotAtAll) {
    // Used here as a point in time, in seconds since 1970, and not as the length of a day.
    constexpr std::int64_t kDay = 1'000'000'000;
    device.addCall("+6591234567", kDay, 10, false);
    device.addCall("+6598765432", kDay + 10, 20, true);
    CallHistoryStore::Call noDuration = raw("+6591234567", kDay + 20, 0, 0);
    // The helper takes a plain number, so the NULL is set afterwards.
    noDuration.duration = std::nullopt;
    device.addRawCall(noDuration);
    // The three rows mix both directions with a NULL, a numeric and a text duration, so that the
    // date alone is the reason for skipping them. Even '2020-01-01' is text and not a number of
    // seconds.
    TestDevice::exec(device.historyPath(),
                     "insert into call (address, date, duration, flags, id) values "
                     "('+6591112222', 'yesterday', NULL, 0, 90), "
                     "('+6591113333', '2020-01-01', 15, 1, 91), "
                     "('+6591114444', 'soon', 'long', 0, 92)");
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(syncOnce(), CallHelper::kSyncOK);
        // Two ordinary calls and the one with a NULL duration. In SQL, NULL = NULL is not true, so
        // recognising that row by plain equality would add another copy on the second and third
        // sync.
        EXPECT_EQ(storeCount(device), 3);
    }
}

// --- No call copied twice, none lost -------------------------------------------

TEST_F(Sync, RepeatedSyncWithNothingNewLeavesEverythingAsItIs) {
    device.addCall("+6591234567", 100, 10, false);
    // The store holds this row as UNKNOWN while the history still has an empty address. The sync
    // must treat the two as the same call, or it would copy it again each time.
    device.addCall("", 90, 5, false);
    device.addCall("+6598765432", 150, 20, true);
    ASSERT_EQ(syncOnce(), CallHelper::kSyncOK);
    const Rows rows = device.storeRows();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(syncOnce(), CallHelper::kSyncOK);
        EXPECT_EQ(device.storeRows(), rows);
        Watermarks marks = storedWatermarks();
        // The marks stay at 100 + 1 and 150 + 1. A sync that added its second to the stored mark
        // would creep to 102, 103 and 104.
        EXPECT_EQ(marks.received, 101);
        EXPECT_EQ(marks.sent, 151);
    }
}

// The second call starts at 100, far below the stored watermark of 201, so reading from the
// watermark on would lose it. The sync looks back past it and relies on recognising the calls it
// already has.
TEST_F(Sync, CallRecordedAfterALaterStartingOneIsCopied) {
    device.addCall("+6591234567", 200, 10, false);
    ASSERT_EQ(syncOnce(), CallHelper::kSyncOK);
    // Call waiting: the phone records the earlier-starting call last.
    device.addCall("+6598765432", 100, 20, false);
    ASSERT_EQ(syncOnce(), CallHelper::kSyncOK);
    EXPECT_EQ(device.storeRows(), (Rows{"+6591234567|200|10|4", "+6598765432|100|20|4"}));
    // Copying an older call must not pull the watermark back to 101.
    EXPECT_EQ(storedWatermarks().received, 201);
}

TEST_F(Sync, CallInTheSecondOfTheLastCopiedCallIsCopied) {
    device.addCall("+6591234567", 200, 10, true);
    ASSERT_EQ(syncOnce(), CallHelper::kSyncOK);
    // Dated 200, one second below the stored watermark of 201. Address and duration differ from
    // the copied call, so sharing its second must not make it a duplicate.
    device.addCall("+6598765432", 200, 20, true);
    ASSERT_EQ(syncOnce(), CallHelper::kSyncOK);
    EXPECT_EQ(device.storeRows(), (Rows{"+6591234567|200|10|5", "+6598765432|200|20|5"}));
    EXPECT_EQ(storedWatermarks().sent, 201);
}

TEST_F(Sync, CallAtTheStoredWatermarkMovesItOnePast) {
    device.addCall("+6591234567", 200, 10, false);
    ASSERT_EQ(syncOnce(), CallHelper::kSyncOK);
    ASSERT_EQ(storedWatermarks().received, 201);
    // Dated exactly at the watermark, so the lower bound of the read has to include it.
    device.addCall("+6598765432", 201, 20, false);
    ASSERT_EQ(syncOnce(), CallHelper::kSyncOK);
    EXPECT_EQ(device.storeRows().size(), 2u);
    // One second after the latest copied call.
    EXPECT_EQ(storedWatermarks().received, 202);
}

TEST_F(Sync, SyncAfterACrashBeforeTheWatermarksWereStoredCopiesNothingTwice) {
    device.addCall("+6591234567", 100, 10, false);
    device.addCall("+6598765432", 150, 20, true);
    device.addCall("+6591234567", 160, 30, false);
    // The rows reach the store, the program dies before writing the settings.
    std::vector<TimePoint> out;
    // Copies the rows but writes no settings, which leaves the same state on disk as a program
    // that stopped between the two steps.
    ASSERT_EQ(CallHelper::copyRCallFrom(0, 0, out), CallHelper::kSyncOK);
    const Rows rows = device.storeRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_FALSE(storedWatermarks().received.has_value());

    EXPECT_EQ(syncOnce(), CallHelper::kSyncOK);
    // The next sync starts without watermarks and meets all three calls again; it must recognise
    // each one in the store.
    EXPECT_EQ(device.storeRows(), rows);
    // The watermarks catch up with the calls the store already holds.
    EXPECT_EQ(storedWatermarks().received, 161);
    EXPECT_EQ(storedWatermarks().sent, 151);
    EXPECT_EQ(syncOnce(), CallHelper::kSyncOK);
    EXPECT_EQ(device.storeRows(), rows);
}

// Rows that agree in every column, id included, are told apart by their number: the sync brings
// the store up to as many copies as the history holds.
TEST_F(Sync, IdenticalHistoryRowsAreAllKeptOnce) {
    CallHistoryStore::Call call = raw("+6591234567", 100, 10, 0);
    call.id = 7;
    device.addRawCall(call);
    device.addRawCall(call);
    ASSERT_EQ(syncOnce(), CallHelper::kSyncOK);
    EXPECT_EQ(storeCount(device), 2);
    ASSERT_EQ(syncOnce(), CallHelper::kSyncOK);
    EXPECT_EQ(storeCount(device), 2);
    // A third identical row recorded later is a call of its own.
    device.addRawCall(call);
    ASSERT_EQ(syncOnce(), CallHelper::kSyncOK);
    // The history now holds three such rows and the store two, so exactly one is copied. Treating
    // equal rows as one call would lose it, and copying without a match would give five.
    EXPECT_EQ(storeCount(device), 3);
}

TEST_F(Sync, FailedInsertKeepsNothingOfTheSyncAndTheWatermarks) {
    device.addCall("+6591234567", 100, 10, false);
    ASSERT_EQ(syncOnce(), CallHelper::kSyncOK);
    // The trigger rejects a single address, so good rows stand both before and after the failing
    // one. SQLite runs it inside the insert, and RAISE(ABORT) makes that statement fail.
    TestDevice::exec(device.storePath(),
                     "CREATE TRIGGER t BEFORE INSERT ON call WHEN NEW.address = 'bad' BEGIN "
                     "SELECT RAISE(ABORT, 'no'); END;");
    device.addCall("+6598765432", 200, 20, false);
    device.addCall("+6598765433", 210, 25, true);
    device.addCall("bad", 300, 30, false);
    device.addCall("+6598765434", 400, 40, true);

    std::vector<TimePoint> out;
    // The arguments match the watermarks of the first sync, 101 and none, so this call and the
    // syncOnce after it meet the same failure.
    EXPECT_EQ(CallHelper::copyRCallFrom(101, 0, out), CallHelper::kSyncInsertFailed);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(syncOnce(), CallHelper::kSyncInsertFailed);
    // The calls at 200 and 210 come before the bad one and must be gone too. Keeping a part would
    // leave rows in the store that no watermark accounts for.
    EXPECT_EQ(device.storeRows(), (Rows{"+6591234567|100|10|4"}));
    Watermarks marks = storedWatermarks();
    EXPECT_EQ(marks.received, 101);
    EXPECT_EQ(marks.sent.value_or(0), 0);

    // Once the store takes the row again, the next sync copies them all.
    TestDevice::exec(device.storePath(), "DROP TRIGGER t");
    EXPECT_EQ(syncOnce(), CallHelper::kSyncOK);
    // The first call plus the four that were rolled back. The watermarks then follow the latest of
    // each direction, 300 and 400, each plus one second.
    EXPECT_EQ(device.storeRows().size(), 5u);
    marks = storedWatermarks();
    EXPECT_EQ(marks.received, 301);
    EXPECT_EQ(marks.sent, 401);
}

// --- Rows that cannot be read ----------------------------------------------------------

namespace {

// Enough history rows, a minute apart from 1 March 2026 (UTC), for their
// table to span many pages; the two directions in turn.
constexpr int kManyCalls = 3000;
constexpr std::int64_t kFirstOfMany = 1772323200;

void addManyCalls(const TestDevice& device) {
    TestDevice::exec(device.historyPath(),
                     "with recursive n(i) as (select 0 union all select i + 1 from n where i < " +
                         std::to_string(kManyCalls - 1) +
                         ") insert into call (address, date, duration, flags, id) select '+6591' "
                         "|| (100000 + i % 50), " +
                         std::to_string(kFirstOfMany) + " + i * 60, 30, i % 2, i + 1 from n");
}

}  // namespace

// A history that cannot be read to its end would move the watermarks past
// rows never read: the sync keeps nothing and says so.
TEST_F(Sync, HistoryThatCannotBeReadToItsEndKeepsNothing) {
    addManyCalls(device);
    ASSERT_EQ(syncOnce(), CallHelper::kSyncOK);
    const Watermarks before = storedWatermarks();
    device.addCall("+6598765432", kFirstOfMany + kManyCalls * 60, 30, false);
    StoreDamage::zeroMiddleLeafPage(device.historyPath(), "call");
    EXPECT_EQ(syncOnce(), CallHelper::kSyncHistoryReadFailed);
    EXPECT_EQ(storeCount(device), kManyCalls);
    const Watermarks after = storedWatermarks();
    EXPECT_EQ(after.received, before.received);
    EXPECT_EQ(after.sent, before.sent);
}

// The store's own calls are what the sync recognises: read in part, the
// calls it did not get to would be copied a second time.
TEST_F(Sync, StoreWhoseCallsCannotBeReadToTheirEndCopiesNothingTwice) {
    addManyCalls(device);
    ASSERT_EQ(syncOnce(), CallHelper::kSyncOK);
    ASSERT_EQ(storeCount(device), kManyCalls);
    // A lost settings file: every call of the history is read again and must
    // be recognised.
    writeWatermarks(device, 0, 0);
    StoreDamage::zeroMiddleLeafPage(device.storePath(), "call_date");
    EXPECT_EQ(syncOnce(), CallHelper::kSyncStoreReadFailed);
    // Counted from the table itself, past the damaged index.
    EXPECT_EQ(TestDevice::queryInt(device.storePath(), "select count(*) from call not indexed"),
              kManyCalls);
    const Watermarks marks = storedWatermarks();
    EXPECT_EQ(marks.received, 0);
    EXPECT_EQ(marks.sent, 0);
}

// A reader that holds its read transaction keeps the sync from committing.
TEST_F(Sync, FailedCommitGivesBackOneLessThanTheArguments) {
    device.addCall("+6591234567", 100, 10, false);
    device.addCall("+6598765432", 200, 20, true);
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(device.storePath().c_str(), &reader), SQLITE_OK);
    // BEGIN alone takes no lock; the SELECT takes the shared one, and it is held until the
    // reader's COMMIT. The sync can still prepare its inserts but cannot finish writing the file.
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM call;", nullptr, nullptr, nullptr),
              SQLITE_OK);
    std::vector<TimePoint> out;
    const int code = CallHelper::copyRCallFrom(50, 60, out);
    // The reader lets go before any check and before the second copy, which needs the store
    // unlocked to commit.
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    EXPECT_EQ(code, CallHelper::kSyncOK);
    // The code is kSyncOK although nothing was stored, so the dates have to carry the message. The
    // stored watermark is the returned date plus one, and 49 and 59 therefore lead back to the 50
    // and 60 passed in.
    EXPECT_EQ(out, (std::vector<TimePoint>{49, 59}));
    EXPECT_TRUE(device.storeRows().empty());
    // Nothing was lost: the next sync copies both calls.
    out.clear();
    // The same arguments as before, now with the store free: both calls lie above 50 and 60 and
    // are copied.
    ASSERT_EQ(CallHelper::copyRCallFrom(50, 60, out), CallHelper::kSyncOK);
    EXPECT_EQ(out, (std::vector<TimePoint>{100, 200}));
}

// The phone records calls one after another: its history is locked but for
// a few milliseconds at a time. The sync waits for such a moment and finds
// it, however rarely the lock is free.
TEST_F(Sync, HistoryThatThePhoneLetsGoOfOnlyForMomentsIsStillRead) {
    device.addCall("+6591234567", 100, 10, false);
    device.addCall("+6598765432", 200, 20, true);
    sqlite3* phone = nullptr;
    ASSERT_EQ(sqlite3_open(device.historyPath().c_str(), &phone), SQLITE_OK);
    // Lets the writer's BEGIN EXCLUSIVE wait while the sync is reading. Without the timeout it
    // would fail at once and leave the history unlocked, which is not the situation under test.
    sqlite3_busy_timeout(phone, 10000);
    // An exclusive lock keeps readers out as well, so the sync cannot read anything until the
    // first COMMIT at 250 ms.
    ASSERT_EQ(sqlite3_exec(phone, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    using namespace std::chrono_literals;
    // Written by the test thread and read by the writer, hence atomic.
    std::atomic<bool> synced{false};
    const auto start = std::chrono::steady_clock::now();
    std::thread writer([&] {
        // Free for 10 ms in every 100, from 250 ms on, until the sync is done.
        for (int cycle = 0; cycle < 80 && !synced; ++cycle) {
            // Each wake-up is reckoned from the common start, so delays do not add up: cycle 0
            // begins at 250 ms, cycle 1 at 350 ms and the last, cycle 79, at 8150 ms.
            std::this_thread::sleep_until(start + 250ms + cycle * 100ms);
            sqlite3_exec(phone, "COMMIT", nullptr, nullptr, nullptr);
            std::this_thread::sleep_for(10ms);
            sqlite3_exec(phone, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
        }
        // Releases the lock taken by the last cycle, so the history does not stay locked if the
        // loop ends by its count.
        sqlite3_exec(phone, "COMMIT", nullptr, nullptr, nullptr);
    });
    const int code = syncOnce();
    // Set before the join, or the writer would go through its remaining cycles first. The
    // connection is closed after the join because the thread uses it until then.
    synced = true;
    writer.join();
    sqlite3_close(phone);

    EXPECT_EQ(code, CallHelper::kSyncOK);
    EXPECT_EQ(device.storeRows(), (Rows{"+6591234567|100|10|4", "+6598765432|200|20|5"}));
}

TEST_F(Sync, DatesAfter2038AreCopiedAndStoredExactly) {
    // Above 2147483647, the largest signed 32-bit value, so a date cut to 32 bits anywhere on the
    // way would not come back equal.
    constexpr std::int64_t kLate = 2'200'000'000;
    // Puts now after both calls. Otherwise they would count as dated ahead, and the stored
    // watermarks would stop at now instead of following them.
    PinnedNow later(kLate + 1000);
    device.addCall("+6591234567", kLate, 10, false);
    device.addCall("+6598765432", kLate + 100, 20, true);
    std::vector<TimePoint> out;
    ASSERT_EQ(CallHelper::copyRCallFrom(0, 0, out), CallHelper::kSyncOK);
    EXPECT_EQ(out, (std::vector<TimePoint>{kLate, kLate + 100}));
    EXPECT_EQ(TestDevice::queryInt(device.storePath(), "select min(date) from call"), kLate);
    EXPECT_EQ(TestDevice::queryInt(device.storePath(), "select max(date) from call"), kLate + 100);

    // Empties the store so that syncOnce copies the calls again, this time storing the watermarks
    // in the settings file.
    TestDevice::exec(device.storePath(), "delete from call");
    ASSERT_EQ(syncOnce(), CallHelper::kSyncOK);
    Watermarks marks = storedWatermarks();
    EXPECT_EQ(marks.received, kLate + 1);
    EXPECT_EQ(marks.sent, kLate + 101);
    const std::string text = readBytes(device.settingsPath());
    // Looks for the digits in the file itself, because reading through SettingsFile alone would
    // not show how the number was written.
    EXPECT_NE(text.find("2200000001"), std::string::npos) << text;
    EXPECT_NE(text.find("2200000101"), std::string::npos) << text;

    // And the next sync reads them back as 64-bit values: nothing is copied again.
    ASSERT_EQ(syncOnce(), CallHelper::kSyncOK);
    EXPECT_EQ(storeCount(device), 2);
}

TEST_F(Sync, UnreadableSettingsFileIsLeftAsItIsWhileTheSyncRuns) {
    const std::string junk = "not a property list <dict>";
    device.writeFile(device.settingsPath(), junk);
    device.addCall("+6591234567", 100, 10, false);
    SettingsFile settings = SettingsFile::load();
    ASSERT_FALSE(settings.readable());
    EXPECT_EQ(SyncCycle::syncCallStore(settings), CallHelper::kSyncOK);
    EXPECT_EQ(device.storeRows(), (Rows{"+6591234567|100|10|4"}));
    // The sync succeeds but does not save its watermarks: writing a new file here would wipe out
    // the content that could not be read.
    EXPECT_EQ(readBytes(device.settingsPath()), junk);
    // Without watermarks every sync reads the whole history, and copies nothing twice.
    EXPECT_EQ(SyncCycle::syncCallStore(settings), CallHelper::kSyncOK);
    EXPECT_EQ(device.storeRows().size(), 1u);
    EXPECT_EQ(readBytes(device.settingsPath()), junk);
}

TEST_F(Sync, WatermarksAreReadFreshFromDisk) {
    device.addCall("+6591234567", 100, 10, false);
    // Loaded before the first sync, so this object holds no watermarks while the file on disk soon
    // does.
    SettingsFile stale = SettingsFile::load();
    ASSERT_EQ(syncOnce(), CallHelper::kSyncOK);
    // The other program synced meanwhile; the stale map must not undo it.
    EXPECT_EQ(SyncCycle::syncCallStore(stale), CallHelper::kSyncOK);
    EXPECT_EQ(storeCount(device), 1);
    EXPECT_EQ(storedWatermarks().received, 101);
}

// --- Calls dated ahead of now ---------------------------------------------------

namespace {

// The base class builds and seeds the device before the clock is pinned, and the pin ends before
// the device is destroyed.
class SyncAtPinnedNow : public Sync {
protected:
    static constexpr TimePoint kNow = 1'800'000'000;  // 2027-01-15
    static constexpr TimePoint kDay = 24 * 60 * 60;

    PinnedNow pinned{kNow};
};

}  // namespace

// A phone whose clock was wrong once recorded a call months ahead: it is
// copied, the watermark stops at now, and the calls made after it are still
// copied, the early one never twice.
TEST_F(SyncAtPinnedNow, CallDatedAheadIsCopiedOnceAndLaterCallsStillAre) {
    const TimePoint ahead = kNow + 200 * kDay;
    device.addCall("+6591234567", ahead, 60, true);
    ASSERT_EQ(syncOnce(), CallHelper::kSyncOK);
    EXPECT_EQ(device.storeRows(), (Rows{"+6591234567|" + std::to_string(ahead) + "|60|5"}));
    EXPECT_EQ(storedWatermarks().sent, kNow);

    // Hours later, with the clock right, two calls of each direction.
    Clock::setNow(kNow + 3 * 3600);
    device.addCall("+6598765432", kNow + 3600, 120, true);
    device.addCall("+6598765433", kNow + 5400, 30, false);
    ASSERT_EQ(syncOnce(), CallHelper::kSyncOK);
    const Rows rows = device.storeRows();
    EXPECT_EQ(rows.size(), 3u);
    EXPECT_EQ(storedWatermarks().sent, kNow + 3 * 3600);
    EXPECT_EQ(storedWatermarks().received, kNow + 5401);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(syncOnce(), CallHelper::kSyncOK);
        EXPECT_EQ(device.storeRows(), rows);
    }
    std::vector<CallRecord> records;
    EXPECT_EQ(CallHelper::countOutgoingFrom(kNow, ahead, nullptr, {}, 0, &records), 180);
    EXPECT_EQ(records.size(), 2u);

    // Once the early call's date has come, the watermark moves past it.
    Clock::setNow(ahead + 10);
    ASSERT_EQ(syncOnce(), CallHelper::kSyncOK);
    EXPECT_EQ(device.storeRows(), rows);
    EXPECT_EQ(storedWatermarks().sent, ahead + 1);
}

// The first sync of a store copies every row in one statement: the same
// rule for the watermark.
TEST_F(SyncAtPinnedNow, CallDatedAheadInTheFirstSyncOfAStore) {
    device.addCall("+6591234567", kNow - 3600, 60, false);
    device.addCall("+6598765432", kNow + 30 * kDay, 60, false);
    ASSERT_EQ(syncOnce(), CallHelper::kSyncOK);
    EXPECT_EQ(device.storeRows().size(), 2u);
    // The latest incoming date is 30 days ahead and is cut to now. The call an hour before now
    // does not decide the value.
    EXPECT_EQ(storedWatermarks().received, kNow);
    ASSERT_EQ(syncOnce(), CallHelper::kSyncOK);
    EXPECT_EQ(device.storeRows().size(), 2u);
}

// A watermark stored beyond now (by a clock that ran ahead and was put
// right since) is read as now: the look-back reads the calls made since.
TEST_F(SyncAtPinnedNow, WatermarkBeyondNowIsReadAsNow) {
    writeWatermarks(device, kNow + 300 * kDay, kNow + 300 * kDay);
    device.addCall("+6591234567", kNow - 3600, 60, false);
    device.addCall("+6598765432", kNow - 7200, 90, true);
    ASSERT_EQ(syncOnce(), CallHelper::kSyncOK);
    EXPECT_EQ(device.storeRows().size(), 2u);
    // The copied calls alone would give kNow - 3599 and kNow - 7199. A watermark does not move
    // back to them, so both marks stay at now.
    EXPECT_EQ(storedWatermarks().received, kNow);
    EXPECT_EQ(storedWatermarks().sent, kNow);

    // A sync with nothing new stores the watermarks read as now.
    writeWatermarks(device, kNow + 300 * kDay, 0);
    ASSERT_EQ(syncOnce(), CallHelper::kSyncOK);
    EXPECT_EQ(storedWatermarks().received, kNow);
    EXPECT_EQ(device.storeRows().size(), 2u);
}

// --- clearDB and file modes ------------------------------------------------------

TEST_F(Sync, ClearDB) {
    // Clearing a store that is already empty counts as success. The last check shows the other
    // end: without the table there is nothing to clear, and the result is false.
    EXPECT_TRUE(CallHelper::clearDB());
    device.addCall("+6591234567", 100, 10, false);
    device.addCall("+6598765432", 150, 20, true);
    ASSERT_EQ(syncOnce(), CallHelper::kSyncOK);
    ASSERT_EQ(storeCount(device), 2);
    EXPECT_TRUE(CallHelper::clearDB());
    EXPECT_EQ(storeCount(device), 0);
    TestDevice::exec(device.storePath(), "drop table call");
    EXPECT_FALSE(CallHelper::clearDB());
}

namespace {

class ScopedUmask {
public:
    // umask sets the new mask and returns the old one in a single call; there is no plain way to
    // read it without setting it. The mask belongs to the whole process, so the destructor has to
    // put it back.
    explicit ScopedUmask(mode_t mask) : m_old(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_old); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t m_old;
};

void expectPrivateFiles(const std::filesystem::path& folder) {
    // Covers whatever lies in the folder, so the settings file and anything SQLite left beside the
    // store are held to the same mode.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        struct stat info {};
        ASSERT_EQ(::stat(entry.path().c_str(), &info), 0);
        // The mask of 0777 drops the file type bits that st_mode also holds, leaving owner read
        // and write as the one accepted mode.
        EXPECT_EQ(info.st_mode & 0777, 0600u) << entry.path();
    }
}

}  // namespace

TEST(SyncFiles, FilesTheSyncCreatesArePrivate) {
    // With a mask of 0 the system removes no permission bits, so 0600 has to come from the code
    // that creates the files and not from the user's environment.
    ScopedUmask open(0);
    TestDevice device;
    device.addCall("+6591234567", 100, 10, false);
    // Without seeding, the sync creates an (empty) call store itself.
    EXPECT_EQ(syncOnce(), CallHelper::kSyncInsertUnprepared);
    ASSERT_TRUE(std::filesystem::exists(device.storePath()));
    expectPrivateFiles(device.storePath().parent_path());

    std::filesystem::remove(device.storePath());
    device.seed();
    EXPECT_EQ(syncOnce(), CallHelper::kSyncOK);
    // Clearing writes to the store as well, so the modes are checked once more after a successful
    // sync and a clear.
    EXPECT_TRUE(CallHelper::clearDB());
    expectPrivateFiles(device.storePath().parent_path());
}

}  // namespace tollmeter::test
