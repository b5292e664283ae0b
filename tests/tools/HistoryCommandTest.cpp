// history: the listing of the system call history and its pruning.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/CallHistoryStore.h"
#include "tests/support/TestDevice.h"
#include "tests/tools/CommandRun.h"
#include "tools/HistoryCommand.h"
#include "tools/InitCommand.h"

namespace tollmeter::test {

namespace {

CommandOutcome history(const std::vector<std::string>& args) {
    return runCommand<tools::HistoryCommand>(args);
}

// A device made by the init command itself, so its history has the schema that the tool creates
// for the given version.
class Phone {
public:
    // `m_device` is constructed before this body runs, so init already finds the new root to write
    // to.
    explicit Phone(const std::string& version) : m_device(version, /*install=*/false) {
        std::ostringstream ignored;
        EXPECT_EQ(tools::InitCommand().run({"--version", version}, ignored, ignored),
                  tools::kExitOk);
    }
    TestDevice& device() { return m_device; }
    // Fetches one id per query, as `queryInt` gives a single integer: for rows 4 and 5 the count
    // is 2, offset 0 gives 4 and offset 1 gives 5. The history must not change in between.
    std::vector<std::int64_t> rowids() {
        std::vector<std::int64_t> ids;
        const std::int64_t count =
            TestDevice::queryInt(m_device.historyPath(), "SELECT COUNT(*) FROM call");
        for (std::int64_t i = 0; i < count; ++i) {
            ids.push_back(TestDevice::queryInt(
                m_device.historyPath(),
                "SELECT ROWID FROM call ORDER BY ROWID LIMIT 1 OFFSET " + std::to_string(i)));
        }
        return ids;
    }

private:
    TestDevice m_device;
};

// `keep` is text because it is passed on as the command's argument. `kept` must be in ascending
// order, the order in which `rowids` returns the rows.
struct PruneCase {
    const char* name;
    std::string keep;
    std::vector<std::int64_t> kept;
    std::string message;
};

// GoogleTest uses this operator to print the parameter, so a failure shows the case name.
std::ostream& operator<<(std::ostream& out, const PruneCase& c) {
    return out << c.name;
}

class HistoryPruneTest : public ::testing::TestWithParam<PruneCase> {};

// The dates 500, 100, 400, 200 and 300 go to rows 1 to 5. Keeping two must leave rows 4 and 5,
// dated 200 and 300; choosing by date would leave rows 1 and 3.
TEST_P(HistoryPruneTest, KeepsTheNewestRowsByRowid) {
    const PruneCase& param = GetParam();
    Phone phone("7.1");
    // Dates out of ROWID order: pruning goes by the row, not by the date.
    for (std::int64_t date : {500, 100, 400, 200, 300}) {
        // The hundreds of the date become the last digit, so date 500 comes from 91234565. Dates
        // 200 and 400 are outgoing.
        phone.device().addCall("9123456" + std::to_string(date / 100), date, 10, date % 200 == 0);
    }

    const CommandOutcome result = history({"--prune", param.keep});

    ASSERT_EQ(result.status, tools::kExitOk) << result.err;
    EXPECT_EQ(result.out, param.message);
    EXPECT_EQ(phone.rowids(), param.kept);
}

// Covers both ends, keeping nothing and keeping more than there is, and the singular "1 call" in
// the message.
INSTANTIATE_TEST_SUITE_P(
    Counts, HistoryPruneTest,
    ::testing::Values(PruneCase{"KeepTwo", "2", {4, 5}, "Removed 3 calls, kept 2 calls\n"},
                      PruneCase{"KeepOne", "1", {5}, "Removed 4 calls, kept 1 call\n"},
                      PruneCase{"KeepNone", "0", {}, "Removed 5 calls, kept 0 calls\n"},
                      PruneCase{"KeepAll", "5", {1, 2, 3, 4, 5}, "Removed 0 calls, kept 5 calls\n"},
                      PruneCase{
                          "KeepMore", "1000", {1, 2, 3, 4, 5}, "Removed 0 calls, kept 5 calls\n"}),
    [](const auto& param) { return std::string(param.param.name); });

// After the deletion rows 1, 3, 4 and 6 remain, and keeping three removes only row 1. A limit
// computed as the highest ROWID minus the count, 6 - 3, would keep only the rows above 3, one too
// few.
TEST(HistoryCommandTest, PruneAfterGapsKeepsTheNewest) {
    Phone phone("6.1");
    for (int i = 0; i < 6; ++i) {
        phone.device().addCall("91234567", 100 + i, 10, false);
    }
    TestDevice::exec(phone.device().historyPath(), "DELETE FROM call WHERE ROWID IN (2, 5)");

    ASSERT_EQ(history({"--prune", "3"}).status, tools::kExitOk);

    EXPECT_EQ(phone.rowids(), (std::vector<std::int64_t>{3, 4, 6}));
    // New calls still get new rows after the pruned ones.
    phone.device().addCall("91234567", 200, 10, false);
    // Row 6 survived as the highest, so SQLite gives the new call row 7.
    EXPECT_EQ(phone.rowids(), (std::vector<std::int64_t>{3, 4, 6, 7}));
}

// Compares the whole output, so column widths and alignment count as well. Durations show hours
// only when needed: 125 seconds is 2:05 and 3661 is 1:01:01. The second and third calls lie on
// either side of local midnight.
TEST(HistoryCommandTest, ListsTheRowsInLocalTimeWithTheVersionsDirections) {
    ScopedTimeZone zone("Asia/Singapore");
    Phone phone("7.1");
    phone.device().addCall("+65 9123 4567", localTime(2024, 3, 1, 9, 5, 7), 125, false);
    phone.device().addCall("91234567", localTime(2024, 3, 1, 23, 59, 59), 3661, true);
    phone.device().addCall("61234567", localTime(2024, 3, 2, 0, 0, 0), 0, true, true);
    phone.device().addCall("", localTime(2024, 3, 2, 8, 0, 0), 7, false);
    // Holds nulls for address and duration, which must read "(none)" and "-", unlike the empty
    // address of a withheld caller and the 0:00 of a call with no length.
    CallHistoryStore::Call odd;
    odd.address = std::nullopt;
    odd.date = localTime(2024, 3, 3, 12, 0, 0);
    odd.duration = std::nullopt;
    odd.flags = 9;  // any value but 0 is outgoing from 7.0
    phone.device().addRawCall(odd);

    const CommandOutcome result = history({});

    ASSERT_EQ(result.status, tools::kExitOk) << result.err;
    EXPECT_EQ(result.out,
              "ROWID  DATE                 DIRECTION            DURATION  ADDRESS\n"
              "    1  2024-03-01 09:05:07  incoming                 2:05  +65 9123 4567\n"
              "    2  2024-03-01 23:59:59  outgoing              1:01:01  91234567\n"
              "    3  2024-03-02 00:00:00  outgoing (FaceTime)      0:00  61234567\n"
              "    4  2024-03-02 08:00:00  incoming                 0:07  (withheld)\n"
              "    5  2024-03-03 12:00:00  outgoing                    -  (none)\n");
}

// On the old versions only 5 is listed as outgoing. The value 1, which means outgoing from 7.0,
// must read as incoming here.
TEST(HistoryCommandTest, DirectionsBefore70FollowTheOldRawValues) {
    // In July London is an hour ahead of UTC, so noon is stored as 11:00 UTC and the listing has
    // to apply summer time to show 12:00.
    ScopedTimeZone zone("Europe/London");
    Phone phone("3.1.3");
    for (std::int64_t flags : {4, 5, 1, 0}) {
        CallHistoryStore::Call call;
        call.address = "91234567";
        call.date = localTime(2024, 7, 1, 12, 0, 0);
        call.duration = 60;
        call.flags = flags;
        phone.device().addRawCall(call);
    }

    const CommandOutcome result = history({});

    ASSERT_EQ(result.status, tools::kExitOk) << result.err;
    EXPECT_EQ(result.out,
              "ROWID  DATE                 DIRECTION            DURATION  ADDRESS\n"
              "    1  2024-07-01 12:00:00  incoming                 1:00  91234567\n"
              "    2  2024-07-01 12:00:00  outgoing                 1:00  91234567\n"
              "    3  2024-07-01 12:00:00  incoming                 1:00  91234567\n"
              "    4  2024-07-01 12:00:00  incoming                 1:00  91234567\n");
}

// The message replaces the table, header included, and the status is still success.
TEST(HistoryCommandTest, AnEmptyHistorySaysSo) {
    Phone phone("7.1");
    const CommandOutcome result = history({});
    EXPECT_EQ(result.status, tools::kExitOk);
    EXPECT_EQ(result.out, "(no calls)\n");
}

// A block of x characters lacks the header of an SQLite file, so the database cannot be read.
// Listing and pruning must both report this in a single line, hence the count of one line break.
TEST(HistoryCommandTest, ADamagedHistoryIsAFailure) {
    Phone phone("7.1");
    phone.device().writeFile(phone.device().historyPath(), std::string(4096, 'x'));

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"--prune", "1"}}) {
        const CommandOutcome result = history(args);
        EXPECT_EQ(result.status, tools::kExitFailure);
        EXPECT_TRUE(result.err.starts_with("tollphone: history: cannot")) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
}

}  // namespace

}  // namespace tollmeter::test
