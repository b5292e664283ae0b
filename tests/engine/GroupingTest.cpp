// The grouping of calls into persons (the per-person totals and the persons
// of the store) against the grouping done row by row exactly as it is
// written, over many small random address books and call stores: contacts
// whose numbers overlap or merge, numbers of nobody, numbers with a "*",
// exclusion entries with and without windows, lists handed in with persons
// in them. The engine keeps indexes and memos to be fast; it must give the
// same persons, with the same numbers in the same order, and the same counts.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "engine/CallHelper.h"
#include "platform/AddressBook.h"
#include "platform/DevicePaths.h"
#include "tests/engine/RandomWorld.h"
#include "tests/support/TestDevice.h"

namespace tollmeter::test {

namespace {

// One row of a grouping query: (address, duration, date).
struct Row {
    std::optional<std::string> address;
    std::int64_t duration = 0;
    TimePoint date = 0;
};

// The rows of `sql` over the call store, in the order the store gives them.
std::vector<Row> queryRows(const std::string& sql, std::optional<TimePoint> from,
                           std::optional<TimePoint> to) {
    std::vector<Row> rows;
    sqlite3* db = nullptr;
    sqlite3_open_v2(DevicePaths::callStore().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
        if (from && to) {
            sqlite3_bind_int64(stmt, 1, *from);
            sqlite3_bind_int64(stmt, 2, *to);
        }
        const bool threeColumns = sqlite3_column_count(stmt) == 3;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            Row row;
            const unsigned char* text = sqlite3_column_text(stmt, 0);
            if (text != nullptr) {
                row.address = reinterpret_cast<const char*>(text);
            }
            if (threeColumns) {
                row.duration = sqlite3_column_int64(stmt, 1);
                row.date = sqlite3_column_int64(stmt, 2);
            }
            rows.push_back(std::move(row));
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

bool insideWindow(const std::optional<Period>& window, TimePoint t) {
    return !window || CallHelper::dateIsWithinPeriod(t, *window);
}

// The entry test, as written: a caller not in the address book is excluded
// by any entry that matches its number and whose window (if any) holds the
// call; a contact caller by the first entry it equals alone.
bool entryExcludes(const Person* contactCaller, const std::string& number, TimePoint t,
                   std::span<const Person> entries) {
    if (contactCaller != nullptr) {
        for (const Person& entry : entries) {
            if (contactCaller->isEqual(entry)) {
                return insideWindow(entry.period(), t);
            }
        }
        return false;
    }
    return std::any_of(entries.begin(), entries.end(), [&](const Person& entry) {
        return entry.containsNumber(number) && insideWindow(entry.period(), t);
    });
}

// The grouping, one row after the other, each step as written.
void groupRowByRow(const std::vector<Row>& rows, std::vector<Person>& personArray,
                   std::vector<std::int64_t>& countArray, std::span<const Period> excludedPeriod,
                   std::span<const Person> excludedPerson, std::int32_t billingPlan) {
    const AddressBook& book = CallHelper::initAddressBook();
    for (const Row& row : rows) {
        // 1. The period test first.
        if (std::any_of(excludedPeriod.begin(), excludedPeriod.end(), [&](const Period& period) {
                return CallHelper::dateIsWithinPeriod(row.date, period);
            })) {
            continue;
        }
        // 2. No address.
        if (!row.address || row.address->empty()) {
            continue;
        }
        const std::string& number = *row.address;
        const std::int64_t billed = CallHelper::calculateBillingSec(row.duration, billingPlan);
        // 3. The address book.
        const ABRecord* record = book.findPersonMatchingPhoneNumber(number);
        if (record != nullptr) {
            // 4. A contact.
            const std::optional<std::string> name = CallHelper::contactName(*record, true);
            if (!name) {
                continue;
            }
            Person caller;
            caller.setName(*name);
            caller.addNumber(number);
            caller.setRecordID(record->recordID);
            if (!excludedPerson.empty() &&
                entryExcludes(&caller, number, row.date, excludedPerson)) {
                continue;
            }
            std::size_t i = 0;
            while (i < personArray.size() && !caller.isEqual(personArray[i])) {
                ++i;
            }
            if (i == personArray.size()) {
                personArray.push_back(caller);
                countArray.push_back(billed);
            } else {
                countArray[i] += billed;
                personArray[i].addNumber(number);
            }
            continue;
        }
        // 5. Not in the address book.
        if (!excludedPerson.empty() && entryExcludes(nullptr, number, row.date, excludedPerson)) {
            continue;
        }
        std::size_t i = 0;
        while (i < personArray.size() && !personArray[i].containsNumber(number)) {
            ++i;
        }
        if (i < personArray.size()) {
            countArray[i] += billed;
        } else {
            Person person;
            person.setName(number);
            person.addNumber(number);
            person.setRecordID(Person::kNoRecord);
            personArray.push_back(person);
            countArray.push_back(billed);
        }
    }
}

enum class Grouping { Both, Incoming, Outgoing, UniquePersons };

struct GroupingCase {
    const char* name;
    Grouping grouping;
};

const GroupingCase kGroupings[] = {
    {"countGroupFrom", Grouping::Both},
    {"countIncomingGroupFrom", Grouping::Incoming},
    {"countOutgoingGroupFrom", Grouping::Outgoing},
    {"getUniquePerson", Grouping::UniquePersons},
};

void PrintTo(const GroupingCase& c, std::ostream* os) {
    *os << c.name;
}

class GroupingTest : public ::testing::TestWithParam<GroupingCase> {
protected:
    GroupingTest() : zone("Asia/Singapore") { device.seed(); }

    ScopedTimeZone zone;
    TestDevice device;
};

constexpr TimePoint kFrom = 1704000000;
constexpr TimePoint kTo = 1705000000;

std::string groupQuery(Grouping grouping) {
    switch (grouping) {
        case Grouping::Incoming:
            return "select address, duration, date from call where flags = 4 and date >= ? and "
                   "date <= ?";
        case Grouping::Outgoing:
            return "select address, duration, date from call where flags = 5 and date >= ? and "
                   "date <= ?";
        default:
            return "select address, duration, date from call where date >= ? and date <= ? and "
                   "(flags = 4 or flags = 5)";
    }
}

}  // namespace

TEST_P(GroupingTest, EqualsTheGroupingRowByRow) {
    const Grouping grouping = GetParam().grouping;
    constexpr std::uint32_t kSeeds = 250;
    for (std::uint32_t seed = 1; seed <= kSeeds && !HasFailure(); ++seed) {
        World world(device, seed);
        SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + world.summary());

        std::vector<Person> persons = world.handedIn();
        std::vector<std::int64_t> counts(persons.size(), 5);
        std::vector<Person> expected = persons;
        std::vector<std::int64_t> expectedCounts = counts;
        if (grouping == Grouping::UniquePersons) {
            EXPECT_TRUE(CallHelper::getUniquePerson(persons));
            std::vector<std::int64_t> scratch(expected.size(), 0);
            groupRowByRow(queryRows("SELECT DISTINCT address FROM call WHERE (flags = 4 OR "
                                    "flags = 5) AND duration > 0 ORDER BY  address",
                                    std::nullopt, std::nullopt),
                          expected, scratch, {}, {}, 0);
            std::stable_sort(
                expected.begin(), expected.end(),
                [](const Person& a, const Person& b) { return a.comparePerson(b) < 0; });
            EXPECT_EQ(describe(persons, nullptr), describe(expected, nullptr));
            continue;
        }
        switch (grouping) {
            case Grouping::Incoming:
                EXPECT_TRUE(CallHelper::countIncomingGroupFrom(
                    kFrom, kTo, persons, counts, {world.periods(), world.entries()}, world.plan()));
                break;
            case Grouping::Outgoing:
                EXPECT_TRUE(CallHelper::countOutgoingGroupFrom(
                    kFrom, kTo, persons, counts, {world.periods(), world.entries()}, world.plan()));
                break;
            default:
                EXPECT_TRUE(CallHelper::countGroupFrom(
                    kFrom, kTo, persons, counts, {world.periods(), world.entries()}, world.plan()));
                break;
        }
        groupRowByRow(queryRows(groupQuery(grouping), kFrom, kTo), expected, expectedCounts,
                      world.periods(), world.entries(), world.plan());
        EXPECT_EQ(describe(persons, &counts), describe(expected, &expectedCounts));
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, GroupingTest, ::testing::ValuesIn(kGroupings),
                         [](const ::testing::TestParamInfo<GroupingCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace tollmeter::test
