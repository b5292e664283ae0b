// The stream of a recount's calls and the recount's own records against the
// records of the counts of one direction each: over random address books,
// stores and exclusions, with many calls that start in the same second, both
// give exactly those records as the call list sorts them; and a read that
// fails fails the stream.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/CallHelper.h"
#include "engine/CountedCallStream.h"
#include "engine/PlanComparison.h"
#include "tests/engine/RandomWorld.h"
#include "tests/support/TestDevice.h"

namespace tollmeter::test {

namespace {

constexpr TimePoint kFrom = 1704000000;
constexpr TimePoint kTo = 1705000000;

// One record in one line: what the call list, the CSV and the report use.
std::string line(const CallRecord& record) {
    return record.person().name() + "|" + std::to_string(record.person().recordID()) + "|" +
           record.person().getFirstNumber() + "|" + record.number() + "|" +
           std::to_string(record.date()) + "|" + std::to_string(record.duration()) + "|" +
           std::to_string(record.flags());
}

std::vector<std::string> streamed(CallType messageType, const Person* person, const World& world) {
    std::vector<std::string> lines;
    SqliteFailure failure;
    EXPECT_TRUE(CountedCallStream::forEach(
        messageType, kFrom, kTo, person, {world.periods(), world.entries()},
        [&](const CallRecord& record, std::int64_t) {
            lines.push_back(line(record));
            return true;
        },
        &failure))
        << failure.message;
    return lines;
}

std::vector<std::string> lines(const std::vector<CallRecord>& records) {
    std::vector<std::string> out;
    for (const CallRecord& record : records) {
        out.push_back(line(record));
    }
    return out;
}

// The call list as the two counts of one direction each make it: the
// incoming records, then the outgoing ones, sorted by a stable sort by date.
std::vector<std::string> sortedRecords(CallType messageType, const Person* person,
                                       const World& world) {
    std::vector<CallRecord> records;
    if (messageType != CallType::Outgoing) {
        EXPECT_TRUE(CallHelper::countIncomingFrom(
            kFrom, kTo, person, {world.periods(), world.entries()}, world.plan(), &records));
    }
    if (messageType != CallType::Incoming) {
        EXPECT_TRUE(CallHelper::countOutgoingFrom(
            kFrom, kTo, person, {world.periods(), world.entries()}, world.plan(), &records));
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const CallRecord& a, const CallRecord& b) { return a.compare(b) < 0; });
    return lines(records);
}

// The records of the recount, in the order it gives them.
std::vector<std::string> recountRecords(CallType messageType, const Person* person,
                                        const World& world) {
    std::vector<CallRecord> records;
    EXPECT_TRUE(CallHelper::countCallsFrom(messageType, kFrom, kTo, person,
                                           {world.periods(), world.entries()}, world.plan(),
                                           &records));
    return lines(records);
}

// Calls that start in the same seconds as others, of both directions, with
// lengths and numbers that order them differently from their rows.
void addTies(TestDevice& device, std::uint32_t seed) {
    std::mt19937 random(seed);
    static constexpr const char* kNumbers[] = {"91234567",      "+6591234567", "4567",
                                               "+442071234567", "81234567",    ""};
    Connection store(device.storePath());
    for (int second = 0; second < 6; ++second) {
        const TimePoint date = World::kWeekStart + static_cast<TimePoint>(random() % 600) * 600;
        for (int i = 0; i < 5; ++i) {
            store.exec("insert into call (address, date, duration, flags, id) values ('" +
                       std::string(kNumbers[random() % 6]) + "', " + std::to_string(date) + ", " +
                       std::to_string(random() % 4 == 0 ? 0 : random() % 200) + ", " +
                       std::to_string(random() % 2 == 0 ? 4 : 5) + ", 0)");
        }
    }
    store.commit();
}

}  // namespace

// The recount and the stream both give the call list of the two counts.
TEST(CountedCallStream, GivesExactlyTheRecordsOfTheCountsInTheCallListsOrder) {
    ScopedTimeZone zone("Asia/Singapore");
    TestDevice device;
    device.seed();
    constexpr std::uint32_t kSeeds = 150;
    for (std::uint32_t seed = 1; seed <= kSeeds && !HasFailure(); ++seed) {
        World world(device, seed);
        addTies(device, seed);
        SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + world.summary());
        for (const CallType type : {CallType::Both, CallType::Incoming, CallType::Outgoing}) {
            SCOPED_TRACE("call type " + std::to_string(static_cast<std::int32_t>(type)));
            const std::vector<std::string> expected = sortedRecords(type, nullptr, world);
            EXPECT_EQ(streamed(type, nullptr, world), expected);
            EXPECT_EQ(recountRecords(type, nullptr, world), expected);
        }
        // A person of the store as the filter.
        std::vector<Person> persons;
        EXPECT_TRUE(CallHelper::getUniquePerson(persons));
        if (!persons.empty()) {
            const Person& person = persons[seed % persons.size()];
            const std::vector<std::string> expected = sortedRecords(CallType::Both, &person, world);
            EXPECT_EQ(streamed(CallType::Both, &person, world), expected);
            EXPECT_EQ(recountRecords(CallType::Both, &person, world), expected);
        }
    }
}

TEST(CountedCallStream, StopsWhenTheVisitSaysSoAndGivesEachCallsRow) {
    ScopedTimeZone zone("Asia/Singapore");
    TestDevice device;
    device.seed();
    device.addStoredCall("5550001", kFrom + 30, 10, CallRecord::kOutgoing);
    device.addStoredCall("5550002", kFrom + 20, 20, CallRecord::kIncoming);
    device.addStoredCall("5550003", kFrom + 10, 30, CallRecord::kIncoming);
    std::vector<std::int64_t> ids;
    EXPECT_TRUE(CountedCallStream::forEach(CallType::Both, kFrom, kTo, nullptr, {},
                                           [&](const CallRecord& record, std::int64_t id) {
                                               EXPECT_EQ(record.duration(), 10 * id);
                                               ids.push_back(id);
                                               return ids.size() < 2;
                                           }));
    EXPECT_EQ(ids, (std::vector<std::int64_t>{3, 2}));
}

TEST(CountedCallStream, AStoreThatCannotBeReadFailsTheStream) {
    TestDevice device;
    device.seed();
    device.addStoredCall("5550001", kFrom + 30, 10, CallRecord::kOutgoing);
    auto visitNothing = [](const CallRecord&, std::int64_t) { return true; };
    // No table: no calls, as the counts have it.
    TestDevice::exec(device.storePath(), "DROP TABLE call");
    EXPECT_TRUE(CountedCallStream::forEach(CallType::Both, kFrom, kTo, nullptr, {}, visitNothing));
    // No store: a failure, and none is made.
    std::filesystem::remove(device.storePath());
    SqliteFailure failure;
    EXPECT_FALSE(CountedCallStream::forEach(CallType::Both, kFrom, kTo, nullptr, {}, visitNothing,
                                            &failure));
    EXPECT_EQ(failure.code, SQLITE_CANTOPEN);
    EXPECT_FALSE(std::filesystem::exists(device.storePath()));
    // A file that is no database.
    device.writeFile(device.storePath(), std::string(8192, 'x'));
    EXPECT_FALSE(CountedCallStream::forEach(CallType::Both, kFrom, kTo, nullptr, {}, visitNothing,
                                            &failure));
    EXPECT_EQ(failure.message, "file is not a database");
}

}  // namespace tollmeter::test
