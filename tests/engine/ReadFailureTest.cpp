// A read of the call store that fails on the way (a damaged page, a lock held
// past the busy timeout) fails the whole operation: no count, grouping,
// comparison, forecast or list of calls is ever the figure of the rows read
// before the failure.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "engine/CallExplanation.h"
#include "engine/CallHelper.h"
#include "engine/CycleForecast.h"
#include "engine/PlanComparison.h"
#include "tests/support/HeldLock.h"
#include "tests/support/StoreDamage.h"
#include "tests/support/TestDevice.h"

namespace tollmeter {

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// SqliteFailure and not in test. Without it a failed comparison would not show the code and
// message in readable form.
void PrintTo(const SqliteFailure& failure, std::ostream* out) {
    *out << failure.code << " (" << failure.message << ")";
}

namespace test {

namespace {

// At one call a minute the last one starts on 4 March at 01:59, so the range of the fixture holds
// them all.
constexpr int kCalls = 3000;

class StoreReadTest : public ::testing::Test {
protected:
    StoreReadTest() : zone("Asia/Singapore") {
        device.seed();
        // The zone is a member declared before the device and is already set here, so these are
        // Singapore times whatever the machine uses.
        from = localTime(2026, 3, 1);
        to = localTime(2026, 3, 31, 23, 59, 59);
        now = localTime(2026, 3, 20, 12);
        // A call a minute from 2 March on, the two directions in turn, from
        // fifty numbers: enough rows for the date index to span many pages.
        TestDevice::exec(
            device.storePath(),
            "with recursive n(i) as (select 0 union all select i + 1 from n where i < " +
                std::to_string(kCalls - 1) +
                ") insert into call (address, date, duration, flags, id) select "
                "'+6591' || (100000 + i % 50), " +
                std::to_string(localTime(2026, 3, 2)) +
                " + i * 60, 30 + i % 300, 4 + i % 2, i from n");
    }

    ScopedTimeZone zone;
    TestDevice device;
    TimePoint from = 0;
    TimePoint to = 0;
    TimePoint now = 0;
};

// One operation over the whole store: the failure it reports, or nullopt
// when it gave a result. `check` may look at what it left in its outputs.
struct ReadCase {
    // Becomes the last part of the test's name, so it must be unique among the cases and made of
    // letters and digits.
    const char* name;
    // Called twice in one test, on the sound store and on the damaged one, so each case makes its
    // outputs afresh inside the call.
    std::function<std::optional<SqliteFailure>(TimePoint from, TimePoint to, TimePoint now)> run;
};

void PrintTo(const ReadCase& operation, std::ostream* out) {
    *out << operation.name;
}

// The flag decides, not the content of the failure: after a success the failure is dropped, even
// if something was written to it.
std::optional<SqliteFailure> failureOf(bool succeeded, const SqliteFailure& failure) {
    return succeeded ? std::nullopt : std::optional<SqliteFailure>(failure);
}

// A list with an entry of its own, which a failed grouping must leave alone.
struct Lists {
    std::vector<Person> persons;
    // One count for the one person below, as the two lists run in parallel.
    std::vector<std::int64_t> counts{7};
    Lists() {
        Person before;
        before.setName("before");
        before.addNumber("555");
        persons.push_back(before);
    }
    void expectUntouchedUnless(bool succeeded) const {
        if (!succeeded) {
            // Ends only this method when it fails, which is enough to keep persons[0] from being
            // read in an empty list.
            ASSERT_EQ(persons.size(), 1u);
            EXPECT_EQ(persons[0].name(), "before");
            EXPECT_EQ(counts, std::vector<std::int64_t>{7});
        }
    }
};

template <typename Count>
std::optional<SqliteFailure> grouped(Count count) {
    // The lists are filled before the count runs, so an operation that clears or appends to them
    // and then fails is noticed. The callable gets both lists and the place for the failure, and
    // returns whether it succeeded.
    Lists lists;
    SqliteFailure failure;
    const bool succeeded = count(lists, &failure);
    lists.expectUntouchedUnless(succeeded);
    return failureOf(succeeded, failure);
}

class ReadFailureTest : public StoreReadTest, public ::testing::WithParamInterface<ReadCase> {};

}  // namespace

TEST_P(ReadFailureTest, ADamagedIndexPageFailsTheWholeOperation) {
    const ReadCase& operation = GetParam();
    // Shows that the operation works on this store at all, so that the failure further down can
    // only come from the damage.
    ASSERT_EQ(operation.run(from, to, now), std::nullopt) << "the sound store is read";

    // The operation has to walk this index to meet the damage. A query that took another way
    // through the table would still give a result and fail the next assertion.
    StoreDamage::zeroMiddleLeafPage(device.storePath(), "call_date");
    const std::optional<SqliteFailure> failure = operation.run(from, to, now);
    ASSERT_NE(failure, std::nullopt) << "a part of the rows was taken for the whole";
    // The low byte is the primary result code, and extended codes add detail above it:
    // SQLITE_CORRUPT_INDEX is 779, which is 11 + 3 * 256, and masks to 11, SQLITE_CORRUPT.
    EXPECT_EQ(failure->code & 0xff, SQLITE_CORRUPT) << failure->message;
    EXPECT_EQ(failure->message, "database disk image is malformed");
}

// Each entry runs the test above once, with its own fixture and so its own store. A new operation
// that reads the calls needs only another entry here.
INSTANTIATE_TEST_SUITE_P(
    Operations, ReadFailureTest,
    ::testing::Values(
        ReadCase{"IncomingTotal",
                 [](TimePoint from, TimePoint to, TimePoint) {
                     std::vector<CallRecord> records;
                     SqliteFailure failure;
                     const auto sum = CallHelper::countIncomingFrom(from, to, nullptr, {}, 0,
                                                                    &records, &failure);
                     // Holds on both runs: records come with a sum, and a failed count leaves none
                     // behind, not even those read before the damage.
                     EXPECT_EQ(sum.has_value(), !records.empty());
                     return failureOf(sum.has_value(), failure);
                 }},
        ReadCase{"OutgoingTotal",
                 [](TimePoint from, TimePoint to, TimePoint) {
                     SqliteFailure failure;
                     const auto sum =
                         CallHelper::countOutgoingFrom(from, to, nullptr, {}, 0, nullptr, &failure);
                     return failureOf(sum.has_value(), failure);
                 }},
        ReadCase{"BothDirectionsOfARecount",
                 [](TimePoint from, TimePoint to, TimePoint) {
                     // Starts with a record of its own to show that the count appends to the list:
                     // 3001 records after a success, still 1 after a failure.
                     std::vector<CallRecord> records;
                     records.push_back(
                         CallRecord::initWithPerson(Person(), "555", 1, 60, CallRecord::kIncoming));
                     SqliteFailure failure;
                     const auto totals = CallHelper::countCallsFrom(
                         CallType::Both, from, to, nullptr, {}, 0, &records, &failure);
                     if (!totals) {
                         EXPECT_EQ(records.size(), 1u) << "the records of a failed count stay out";
                     } else {
                         EXPECT_EQ(records.size(), static_cast<std::size_t>(kCalls) + 1);
                     }
                     return failureOf(totals.has_value(), failure);
                 }},
        ReadCase{"GroupedBothDirections",
                 [](TimePoint from, TimePoint to, TimePoint) {
                     // Adapts the operation to grouped(), which supplies the lists and checks them
                     // afterwards.
                     return grouped([&](Lists& lists, SqliteFailure* failure) {
                         return CallHelper::countGroupFrom(from, to, lists.persons, lists.counts,
                                                           {}, 0, failure);
                     });
                 }},
        ReadCase{"GroupedIncoming",
                 [](TimePoint from, TimePoint to, TimePoint) {
                     return grouped([&](Lists& lists, SqliteFailure* failure) {
                         return CallHelper::countIncomingGroupFrom(from, to, lists.persons,
                                                                   lists.counts, {}, 0, failure);
                     });
                 }},
        ReadCase{"GroupedOutgoing",
                 [](TimePoint from, TimePoint to, TimePoint) {
                     return grouped([&](Lists& lists, SqliteFailure* failure) {
                         return CallHelper::countOutgoingGroupFrom(from, to, lists.persons,
                                                                   lists.counts, {}, 0, failure);
                     });
                 }},
        ReadCase{"PersonsOfTheStore",
                 [](TimePoint, TimePoint, TimePoint) {
                     // Takes no range and fills no counts, so it does not go through grouped() and
                     // checks the persons alone.
                     Lists lists;
                     SqliteFailure failure;
                     const bool succeeded = CallHelper::getUniquePerson(lists.persons, &failure);
                     if (!succeeded) {
                         EXPECT_EQ(lists.persons.size(), 1u);
                     }
                     return failureOf(succeeded, failure);
                 }},
        ReadCase{"Badge",
                 [](TimePoint from, TimePoint, TimePoint) {
                     // Only a start is passed, as this count takes no end.
                     SqliteFailure failure;
                     const auto seconds = CallHelper::countBadgeFrom(
                         from, {}, 0, BadgeType::BothLeft, 10000, &failure);
                     return failureOf(seconds.has_value(), failure);
                 }},
        ReadCase{"PlanComparison",
                 [](TimePoint from, TimePoint to, TimePoint) {
                     // The failure comes back inside the result, next to a status, instead of
                     // through a pointer.
                     const PlanComparison::Result result =
                         PlanComparison::compare(from, to, nullptr, CallType::Both, {});
                     if (result.status != StoreStatus::OK) {
                         EXPECT_EQ(result.status, StoreStatus::QueryFailed);
                         // Checked for all plans, since the seconds read before the damage could
                         // have been billed under each of them.
                         for (const PlanComparison::Figures& figures : result.plans) {
                             EXPECT_EQ(figures.total(), 0) << "no figure of a part";
                         }
                     }
                     return failureOf(result.status == StoreStatus::OK, result.failure);
                 }},
        ReadCase{"Forecast",
                 [](TimePoint, TimePoint, TimePoint now) {
                     // Works from the current moment instead of a range. At noon on 20 March all
                     // the stored calls lie in the past.
                     const CycleForecast::Result result =
                         CycleForecast::forecast(1, now, 100, nullptr, CallType::Both, {}, 0);
                     if (result.status != StoreStatus::OK) {
                         EXPECT_EQ(result.status, StoreStatus::QueryFailed);
                         EXPECT_EQ(result.billedSeconds, 0);
                     }
                     return failureOf(result.status == StoreStatus::OK, result.failure);
                 }},
        ReadCase{"CallsOfAMoment",
                 [](TimePoint from, TimePoint to, TimePoint) {
                     // Starts empty, so anything found in it after a failure was left by the
                     // failed read.
                     std::vector<CallExplanation::StoredCall> calls;
                     SqliteFailure failure;
                     const StoreStatus status =
                         CallExplanation::callsStartingIn(from, to, calls, &failure);
                     if (status != StoreStatus::OK) {
                         EXPECT_EQ(status, StoreStatus::QueryFailed);
                         EXPECT_TRUE(calls.empty());
                     }
                     return failureOf(status == StoreStatus::OK, failure);
                 }}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(StoreReadTest, ALockHeldPastTheBusyTimeoutFailsTheCountInsteadOfFindingNoCalls) {
    // Held until the end of the test, so the count cannot get through by waiting and has to give
    // up.
    HeldLock lock(device.storePath());
    SqliteFailure failure;
    std::vector<CallRecord> records;
    EXPECT_EQ(
        CallHelper::countCallsFrom(CallType::Both, from, to, nullptr, {}, 0, &records, &failure)
            .has_value(),
        false);
    // Masked to the primary code, because SQLite also has extended forms of SQLITE_BUSY.
    EXPECT_EQ(failure.code & 0xff, SQLITE_BUSY) << failure.message;
    EXPECT_TRUE(records.empty());
}

// A sync between the two directions of a recount would give the incoming
// figure of one moment and the outgoing of the next. Here another program
// adds calls in pairs, one of each direction and of the same length in one
// transaction: every recount must see as much incoming as outgoing time.
TEST_F(StoreReadTest, ARecountReadsBothDirectionsAtOneMoment) {
    // Atomic because the writer sets it while this thread polls it.
    std::atomic<bool> done = false;
    std::thread writer([&] {
        sqlite3* db = nullptr;
        sqlite3_open(device.storePath().c_str(), &db);
        // Lets the writer wait up to five seconds for the recounts to release the store, instead
        // of failing at once.
        sqlite3_busy_timeout(db, 5000);
        for (int pair = 0; pair < 300; ++pair) {
            const std::string date = std::to_string(localTime(2026, 3, 10) + pair);
            // BEGIN IMMEDIATE takes the write lock at the start, so any waiting happens before the
            // first row. Both rows become visible together at COMMIT, which is what the test
            // depends on.
            const std::string sql =
                "BEGIN IMMEDIATE; insert into call (address, date, duration, flags, id) values "
                "('+6598000000', " +
                date + ", 100, 4, 0), ('+6598000001', " + date + ", 100, 5, 0); COMMIT;";
            sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        }
        sqlite3_close(db);
        done = true;
    });
    // The writer may already be adding pairs here. That does no harm, as a count of any single
    // moment gives the same difference.
    const std::optional<CallCounter::Totals> before =
        CallHelper::countCallsFrom(CallType::Both, from, to, nullptr, {}, 0, nullptr);
    ASSERT_TRUE(before);
    // Not zero: the seeded calls alternate in direction and each second one is a second longer, so
    // 1500 pairs put the two sides 1500 seconds apart. A new pair adds 100 to both and leaves this
    // unchanged, while a recount that saw only one half would be off by 100.
    const std::int64_t difference = before->incoming - before->outgoing;
    int recounts = 0;
    // Recounts for as long as the writer runs, to give its commits many chances to fall between
    // the two directions.
    while (!done) {
        const std::optional<CallCounter::Totals> totals =
            CallHelper::countCallsFrom(CallType::Both, from, to, nullptr, {}, 0, nullptr);
        ASSERT_TRUE(totals);
        ASSERT_EQ(totals->incoming - totals->outgoing, difference)
            << "recount " << recounts << " saw a sync between its two directions";
        ++recounts;
    }
    writer.join();
    // Guards against a pass that proves nothing, if the writer had finished before the first
    // recount.
    EXPECT_GT(recounts, 0);
}

}  // namespace test
}  // namespace tollmeter
