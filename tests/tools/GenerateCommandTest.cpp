// generate: a realistic history that is the same for the same seed and
// holds what demonstrations and benchmarks need.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/CallHelper.h"
#include "platform/AddressBook.h"
#include "platform/Clock.h"
#include "platform/DevicePaths.h"
#include "tests/support/TestDevice.h"
#include "tests/tools/CommandRun.h"
#include "tools/GenerateCommand.h"
#include "tools/InitCommand.h"

namespace tollmeter::test {

namespace {

// Builds a new command object on each call, so a second call shares no object with the first and
// only meets what that one wrote to the device.
CommandOutcome generate(const std::vector<std::string>& args) {
    return runCommand<tools::GenerateCommand>(args);
}

// One row of the call table. An address that is NULL in the database is held as the text "NULL",
// so it stays distinct from the empty address of a withheld number.
struct HistoryRow {
    std::int64_t rowid, date, duration, flags, id;
    std::string address;
    bool faceTime;
};

// Reads the rows in ROWID order, which is the order of insertion here. `faceTimeColumn` must be
// false for a history without `face_time_data`: the query would not compile, the expectation would
// fail and, with a null statement, the loop would end at once and give no rows.
std::vector<HistoryRow> historyRows(const std::filesystem::path& path, bool faceTimeColumn) {
    std::vector<HistoryRow> rows;
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    // The constant 0 takes the place of the missing column, so index 6 can be read with either
    // schema.
    const std::string sql = std::string("SELECT ROWID, date, duration, flags, id, address, ") +
                            (faceTimeColumn ? "face_time_data IS NOT NULL" : "0") +
                            " FROM call ORDER BY ROWID";
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        // SQLite owns this text and may release it at the next step, so it is copied into the
        // row's string at once.
        const unsigned char* address = sqlite3_column_text(stmt, 5);
        rows.push_back({sqlite3_column_int64(stmt, 0), sqlite3_column_int64(stmt, 1),
                        sqlite3_column_int64(stmt, 2), sqlite3_column_int64(stmt, 3),
                        sqlite3_column_int64(stmt, 4),
                        address ? reinterpret_cast<const char*>(address) : "NULL",
                        sqlite3_column_int(stmt, 6) != 0});
    }
    // The statement goes first, since sqlite3_close refuses to close a connection that still has
    // one open.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

// Puts every field of a row on one line, so comparing two strings compares whole histories. A 60
// second call in row 3 reads "3|91234567|1000|60|1|3|-", with F at the end for FaceTime.
std::string text(const std::vector<HistoryRow>& rows) {
    std::string all;
    for (const HistoryRow& row : rows) {
        all += std::to_string(row.rowid) + "|" + row.address + "|" + std::to_string(row.date) +
               "|" + std::to_string(row.duration) + "|" + std::to_string(row.flags) + "|" +
               std::to_string(row.id) + "|" + (row.faceTime ? "F" : "-") + "\n";
    }
    return all;
}

// Writes a person per line, with "-" for a name part that is not set. People and numbers keep the
// order in which the book gives them, so a changed order counts as a difference too.
std::string bookText() {
    std::string all;
    const std::unique_ptr<AddressBook> loaded = AddressBook::load(DevicePaths::addressBook(), "SG");
    for (const ABRecord& person : loaded->allPeople()) {
        all += std::to_string(person.recordID) + "|" + person.firstName.value_or("-") + "|" +
               person.lastName.value_or("-") + "|" + person.organization.value_or("-");
        for (const std::string& number : person.phoneNumbers) {
            all += "|" + number;
        }
        all += "\n";
    }
    return all;
}

// 2024-05-15 12:00 in Singapore, a Wednesday.
constexpr TimePoint kNow = 1715745600;

// Fixes the clock and the time zone, because the generated period ends at the current time and is
// reported in local time. With a running clock, equal seeds could still give different dates.
class GenerateTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::setNow(kNow); }
    void TearDown() override { Clock::reset(); }

    // The history and the book that generate makes on a fresh device.
    std::pair<std::string, std::string> generated(const std::vector<std::string>& args) {
        // Each call gets a device of its own. On a shared one the second run would append to the
        // first history, and equal seeds could not give equal texts.
        TestDevice device("7.1", /*install=*/false);
        std::ostringstream ignored;
        EXPECT_EQ(tools::InitCommand().run({}, ignored, ignored), tools::kExitOk);
        const CommandOutcome result = generate(args);
        EXPECT_EQ(result.status, tools::kExitOk) << result.err;
        // Both texts are built while `device` is still in scope. The column flag is true because
        // init without arguments makes a 7.1 device, which has `face_time_data`.
        return {text(historyRows(device.historyPath(), true)), bookText()};
    }

    // As a member, the zone holds from before SetUp until after TearDown.
    ScopedTimeZone m_zone{"Asia/Singapore"};
};

// The seed has to govern the address book as well as the calls, so both halves of the pair are
// compared, for equal seeds and for different ones.
TEST_F(GenerateTest, SameSeedSameHistoryOtherSeedOtherHistory) {
    const std::vector<std::string> args = {"--calls", "400", "--contacts", "30", "--seed", "42"};
    const auto first = generated(args);
    const auto second = generated(args);
    const auto other = generated({"--calls", "400", "--contacts", "30", "--seed", "43"});

    EXPECT_EQ(first.first, second.first);
    EXPECT_EQ(first.second, second.second);
    EXPECT_NE(first.first, other.first);
    EXPECT_NE(first.second, other.second);
}

TEST_F(GenerateTest, TheDefaultSeedIsFixed) {
    EXPECT_EQ(generated({"--calls", "50", "--contacts", "5"}),
              generated({"--calls", "50", "--contacts", "5", "--seed", "1"}));
}

// Runs with the default seed and a fixed clock, so the counts are the same on every run and the
// loose limits at the end cannot fail by chance.
TEST_F(GenerateTest, ProducesTheRequestedCountsAndARealisticMix) {
    TestDevice device("7.1", /*install=*/false);
    std::ostringstream ignored;
    ASSERT_EQ(tools::InitCommand().run({}, ignored, ignored), tools::kExitOk);

    const CommandOutcome result =
        generate({"--calls", "6000", "--contacts", "80", "--months", "2"});

    ASSERT_EQ(result.status, tools::kExitOk) << result.err;
    EXPECT_TRUE(result.out.starts_with("Generated 80 contacts with ")) << result.out;
    EXPECT_NE(result.out.find(" numbers and 6000 calls from 2024-03-15 12:00:00 to "
                              "2024-05-15 12:00:00"),
              std::string::npos)
        << result.out;

    // The book: 80 contacts of one to three numbers, some organisations only.
    std::unique_ptr<AddressBook> book = AddressBook::load(DevicePaths::addressBook(), "SG");
    ASSERT_EQ(book->personCount(), 80u);
    std::set<std::string> digitsSeen;
    int organizationsOnly = 0;
    for (const ABRecord& person : book->allPeople()) {
        EXPECT_GE(person.phoneNumbers.size(), 1u);
        EXPECT_LE(person.phoneNumbers.size(), 3u);
        EXPECT_TRUE(person.firstName || person.lastName || person.organization);
        if (!person.firstName && !person.lastName && person.organization) {
            ++organizationsOnly;
        }
        for (const std::string& number : person.phoneNumbers) {
            std::string digits;
            std::copy_if(number.begin(), number.end(), std::back_inserter(digits),
                         [](char c) { return c >= '0' && c <= '9'; });
            // Brings both spellings of a number to its eight national digits: "+65 9000 0001"
            // gives 6590000001, ten digits, and then 90000001. Without this step the set would
            // miss a number shared in two spellings.
            if (digits.size() == 10) {
                digits.erase(0, 2);  // +65
            }
            EXPECT_EQ(digits.size(), 8u) << number;
            // The insertion reports false for digits already seen, so a number belongs to one
            // contact only and a caller can be matched to one person.
            EXPECT_TRUE(digitsSeen.insert(digits).second) << "shared number " << number;
        }
    }
    EXPECT_GT(organizationsOnly, 0);

    // The history: the calls in date order, ids counting up, inside the period.
    const std::vector<HistoryRow> rows = historyRows(device.historyPath(), true);
    ASSERT_EQ(rows.size(), 6000u);
    const TimePoint from = localTime(2024, 3, 15, 12, 0, 0);
    int incoming = 0, outgoing = 0, missed = 0, withheld = 0, unknown = 0, known = 0;
    int international = 0, national = 0, night = 0, weekend = 0, long10 = 0, faceTime = 0;
    std::vector<std::int64_t> answered;
    for (size_t i = 0; i < rows.size(); ++i) {
        const HistoryRow& row = rows[i];
        // The id column counts from 1 without gaps, in step with the date order checked below.
        EXPECT_EQ(row.id, static_cast<std::int64_t>(i) + 1);
        EXPECT_GE(row.date, from);
        EXPECT_LE(row.date, kNow);
        if (i > 0) {
            EXPECT_GE(row.date, rows[i - 1].date);
        }
        // Has to stop the test on other values, because the next line counts anything but 0 as
        // outgoing.
        ASSERT_TRUE(row.flags == 0 || row.flags == 1) << row.flags;
        (row.flags == 0 ? incoming : outgoing)++;
        // Calls without a duration count as missed in either direction and stay out of `answered`,
        // where they would pull the median down.
        if (row.duration == 0) {
            ++missed;
        } else {
            answered.push_back(row.duration);
        }
        EXPECT_GE(row.duration, 0);
        EXPECT_LE(row.duration, 4 * 3600);
        long10 += row.duration >= 600;
        faceTime += row.faceTime;
        // The empty address is sorted out before the lookup, so withheld callers count neither as
        // known nor as unknown.
        if (row.address.empty()) {
            ++withheld;
            EXPECT_EQ(row.flags, 0) << "withheld numbers only call in";
        } else if (book->findPersonMatchingPhoneNumber(row.address) != nullptr) {
            ++known;
        } else {
            ++unknown;
        }
        // The two spellings are told apart by form: a "+65" prefix, or exactly eight characters
        // such as "91234567". A number written in another way counts in neither.
        international += row.address.starts_with("+65");
        national += row.address.size() == 8;
        // Singapore keeps no daylight saving time, and 2024-01-01 was a Monday.
        const std::int64_t sinceMonday = row.date - localTime(2024, 1, 1);
        // The remainder of a day is the local time in seconds; below 21600 it is before 06:00.
        night += sinceMonday % 86400 < 6 * 3600;
        // Whole days modulo 7 give 0 for Monday, so 5 and 6 are the weekend. For example,
        // 2024-05-15 is 135 days on, and 135 % 7 is 2, a Wednesday.
        weekend += (row.date - localTime(2024, 1, 1)) / 86400 % 7 >= 5;
    }
    EXPECT_GT(incoming, 1500);
    EXPECT_GT(outgoing, 1500);
    EXPECT_GT(missed, 100);
    EXPECT_GT(withheld, 10);
    EXPECT_GT(unknown, 200);
    EXPECT_GT(known, unknown);
    EXPECT_GT(international, 1000);
    EXPECT_GT(national, 1000);
    EXPECT_GT(night, 10);
    // Six hours are a quarter of the day, so evenly spread calls would give about 1500. The limit
    // of 600 shows that nights are quieter.
    EXPECT_LT(night, 600);
    EXPECT_GT(weekend, 500);
    EXPECT_GT(faceTime, 0);
    // Long-tailed: the median is a minute or two, yet some calls last long.
    std::sort(answered.begin(), answered.end());
    // With an even number of calls this is the upper of the two middle values.
    const std::int64_t median = answered[answered.size() / 2];
    EXPECT_GE(median, 30);
    EXPECT_LE(median, 180);
    EXPECT_GT(long10, 60);
}

// Uses 6.1 to cover the older schema: there is no FaceTime column, and the directions are stored
// as 4 and 5 instead of 0 and 1.
TEST_F(GenerateTest, AppendsToTheDeviceAndTheEngineCountsIt) {
    TestDevice device("6.1", /*install=*/false);
    std::ostringstream ignored;
    ASSERT_EQ(tools::InitCommand().run({"--version", "6.1"}, ignored, ignored), tools::kExitOk);
    device.addContact("Ann", "Lee", std::nullopt, {"+65 9000 0001"});
    device.addCall("90000001", kNow - 100000, 60, /*outgoing=*/false);

    ASSERT_EQ(generate({"--calls", "300", "--contacts", "10"}).status, tools::kExitOk);

    const std::vector<HistoryRow> rows = historyRows(device.historyPath(), false);
    ASSERT_EQ(rows.size(), 301u);
    EXPECT_EQ(rows[0].address, "90000001");
    for (size_t i = 1; i < rows.size(); ++i) {
        // The generated ids go on from the existing call: index 1 holds id 2, and the last of the
        // 301 rows holds id 301.
        EXPECT_EQ(rows[i].id, static_cast<std::int64_t>(i) + 1);
        EXPECT_TRUE(rows[i].flags == 4 || rows[i].flags == 5) << rows[i].flags;
    }
    std::unique_ptr<AddressBook> book = AddressBook::load(DevicePaths::addressBook(), "SG");
    ASSERT_EQ(book->personCount(), 11u);
    EXPECT_EQ(book->allPeople().front().firstName, "Ann");

    // init leaves the data folder empty, so the store must be seeded before the engine can copy
    // calls into it.
    device.seed();
    std::vector<TimePoint> watermarks;
    ASSERT_EQ(CallHelper::copyRCallFrom(0, 0, watermarks), CallHelper::kSyncOK);
    EXPECT_EQ(device.storeRows().size(), 301u);
}

// Zero is a valid count for both options, not an error.
TEST_F(GenerateTest, NoContactsMeansOnlyStrangersCall) {
    TestDevice device("7.1", /*install=*/false);
    std::ostringstream ignored;
    ASSERT_EQ(tools::InitCommand().run({}, ignored, ignored), tools::kExitOk);

    ASSERT_EQ(generate({"--calls", "100", "--contacts", "0"}).status, tools::kExitOk);
    EXPECT_EQ(TestDevice::queryInt(device.historyPath(), "SELECT COUNT(*) FROM call"), 100);
    EXPECT_EQ(TestDevice::queryInt(DevicePaths::addressBook(), "SELECT COUNT(*) FROM ABPerson"), 0);

    // A run that asks for nothing succeeds and leaves the 100 earlier calls in place, since
    // generate appends and does not replace.
    ASSERT_EQ(generate({"--calls", "0", "--contacts", "0"}).status, tools::kExitOk);
    EXPECT_EQ(TestDevice::queryInt(device.historyPath(), "SELECT COUNT(*) FROM call"), 100);
}

}  // namespace

}  // namespace tollmeter::test
