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

#include "AddressBook.h"
#include "CallHelper.h"
#include "DevicePaths.h"
#include "TestDevice.h"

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

// "name|record|number,number|count" per person, one line each.
std::string describe(const std::vector<Person>& persons, const std::vector<std::int64_t>* counts) {
    std::string text;
    for (std::size_t i = 0; i < persons.size(); ++i) {
        text += persons[i].name() + "|" + std::to_string(persons[i].recordID()) + "|";
        for (std::size_t n = 0; n < persons[i].numSet().size(); ++n) {
            text += (n > 0 ? "," : "") + persons[i].numSet()[n];
        }
        if (counts != nullptr) {
            text += "|" + (i < counts->size() ? std::to_string((*counts)[i]) : "-");
        }
        text += "\n";
    }
    return text;
}

// One connection that writes without syncing, in one transaction.
class Connection {
public:
    explicit Connection(const std::filesystem::path& path) {
        sqlite3_open(path.c_str(), &m_db);
        exec("PRAGMA synchronous=OFF; BEGIN");
    }
    ~Connection() { sqlite3_close(m_db); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void exec(const std::string& sql) {
        char* message = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << (message != nullptr ? message : "?");
        }
        sqlite3_free(message);
    }
    std::int64_t lastRowID() const { return sqlite3_last_insert_rowid(m_db); }
    void commit() { exec("COMMIT"); }

private:
    sqlite3* m_db = nullptr;
};

// A random little world: an address book, a call store, exclusions and the
// lists a caller hands in. Numbers come from small pools so that they meet:
// the same subscriber written in several ways, short numbers, numbers of
// nobody and texts with a "*" at either end.
class World {
public:
    World(TestDevice& device, std::uint32_t seed) : m_random(seed) {
        // Written straight into the two files, each in one transaction that
        // is not synced to disk: a few hundred worlds stay fast.
        Connection book(DevicePaths::addressBook());
        book.exec("delete from ABPerson; delete from ABMultiValue");
        const int contacts = below(5);
        for (int c = 0; c < contacts; ++c) {
            std::vector<std::string> phones;
            const int count = 1 + below(3);
            for (int p = 0; p < count; ++p) {
                phones.push_back(below(6) == 0 ? pick(kOdd) : variant());
            }
            auto name = [&](const char* text) {
                return below(3) == 0 ? std::string("NULL") : "'" + std::string(text) + "'";
            };
            book.exec("insert into ABPerson (First, Last, Organization) values (" +
                      name(kFirst[c]) + ", " + name(kLast[c]) + ", " + name("Acme") + ")");
            const std::int32_t id = static_cast<std::int32_t>(book.lastRowID());
            for (const std::string& phone : phones) {
                book.exec("insert into ABMultiValue (record_id, property, value) values (" +
                          std::to_string(id) + ", 3, '" + phone + "')");
            }
            m_contacts.push_back({id, phones});
        }
        book.commit();
        AddressBook::resetShared();

        Connection store(device.storePath());
        store.exec("delete from call");
        const int calls = 5 + below(40);
        for (int i = 0; i < calls; ++i) {
            const TimePoint date = kWeekStart + below(7 * 24 * 60) * 60;
            const std::int32_t flags =
                below(2) == 0 ? CallRecord::kIncoming : CallRecord::kOutgoing;
            const std::int64_t duration = below(8) == 0 ? 0 : below(400);
            const std::string text = below(30) == 0 ? "NULL" : "'" + address() + "'";
            store.exec("insert into call (address, date, duration, flags, id) values (" + text +
                       ", " + std::to_string(date) + ", " + std::to_string(duration) + ", " +
                       std::to_string(flags) + ", " + std::to_string(i) + ")");
        }
        store.commit();

        const int entries = below(4);
        for (int e = 0; e < entries; ++e) {
            Person entry;
            if (!m_contacts.empty() && below(2) == 0) {
                const Contact& contact = m_contacts[below(static_cast<int>(m_contacts.size()))];
                entry.setName("entry");
                entry.setRecordID(contact.id);
                entry.addNumber(below(2) == 0 ? contact.phones.front() : variant());
            } else {
                const std::string number = pick(kPatterns);
                entry.setName(number);
                entry.setRecordID(Person::kNoRecord);
                entry.addNumber(number);
            }
            if (below(2) == 0) {
                entry.setPeriod(window());
            }
            m_entries.push_back(std::move(entry));
        }
        if (below(4) == 0) {
            m_periods.push_back(window());
        }
        m_plan = below(13);

        // Lists that already hold persons, as a caller may hand them in.
        const int handedIn = below(3) == 0 ? 1 + below(2) : 0;
        for (int i = 0; i < handedIn; ++i) {
            Person person;
            if (!m_contacts.empty() && below(2) == 0) {
                const Contact& contact = m_contacts[below(static_cast<int>(m_contacts.size()))];
                person.setName("handed in");
                person.setRecordID(contact.id);
                person.addNumber(contact.phones.front());
            } else {
                const std::string number = address();
                person.setName(number);
                person.setRecordID(Person::kNoRecord);
                person.addNumber(number);
            }
            m_handedIn.push_back(std::move(person));
        }
    }

    const std::vector<Person>& entries() const { return m_entries; }
    const std::vector<Period>& periods() const { return m_periods; }
    std::int32_t plan() const { return m_plan; }
    const std::vector<Person>& handedIn() const { return m_handedIn; }

    std::string summary() const {
        std::string text = "plan " + std::to_string(m_plan) + ", " +
                           std::to_string(m_periods.size()) + " periods\ncontacts:\n";
        for (const Contact& contact : m_contacts) {
            text += "  " + std::to_string(contact.id) + ":";
            for (const std::string& phone : contact.phones) {
                text += " [" + phone + "]";
            }
            text += "\n";
        }
        text += "entries:\n" + describe(m_entries, nullptr) + "handed in:\n" +
                describe(m_handedIn, nullptr);
        return text;
    }

private:
    struct Contact {
        std::int32_t id;
        std::vector<std::string> phones;
    };

    static constexpr TimePoint kWeekStart = 1704038400;  // Mon 2024-01-01 00:00 in Singapore
    static constexpr const char* kFirst[] = {"Ann", "Bob", "Cai", "Dan", "Eve"};
    static constexpr const char* kLast[] = {"Lee", "Tan", "Ng", "Goh", "Lim"};
    // Two subscribers that share their last digits, one that does not.
    static constexpr const char* kSubscribers[] = {"91234567", "81234567", "98765432"};
    // Numbers of nobody, short numbers, texts with a "*".
    static constexpr const char* kOthers[] = {"+442071234567", "+33123454567", "4567",  "1234567",
                                              "12345",         "*4567",        "9123*", "*",
                                              "+65*",          "*86",          "999",   "065"};
    static constexpr const char* kOdd[] = {"*4567", "4567", "0", "(65)", "*86", "12345"};
    static constexpr const char* kPatterns[] = {"+65*",  "*4567", "*",   "+442071234567",
                                                "9123*", "*86",   "4567"};

    int below(int bound) { return static_cast<int>(m_random() % static_cast<unsigned>(bound)); }

    template <std::size_t N>
    std::string pick(const char* const (&pool)[N]) {
        return pool[below(static_cast<int>(N))];
    }

    // One subscriber, written one of the ways people write it.
    std::string variant() {
        const std::string s = pick(kSubscribers);
        switch (below(6)) {
            case 0:
                return s;
            case 1:
                return "+65" + s;
            case 2:
                return "+65 " + s.substr(0, 4) + " " + s.substr(4);
            case 3:
                return "(65) " + s;
            case 4:
                return "0" + s;
            default:
                return s.substr(1);
        }
    }

    std::string address() {
        switch (below(8)) {
            case 0:
                return "";
            case 1:
            case 2:
                return pick(kOthers);
            case 3:
                if (!m_contacts.empty()) {
                    const Contact& contact = m_contacts[below(static_cast<int>(m_contacts.size()))];
                    return contact.phones[below(static_cast<int>(contact.phones.size()))];
                }
                return variant();
            default:
                return variant();
        }
    }

    Period window() {
        const int day = below(7);
        const int hour = below(24);
        return Period(DayTime(day, hour, below(60)),
                      DayTime(below(3) == 0 ? day : below(7), below(24), below(60)));
    }

    std::mt19937 m_random;
    std::vector<Contact> m_contacts;
    std::vector<Person> m_entries;
    std::vector<Period> m_periods;
    std::int32_t m_plan = 0;
    std::vector<Person> m_handedIn;
};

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
            CallHelper::getUniquePerson(persons);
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
                CallHelper::countIncomingGroupFrom(kFrom, kTo, persons, counts, world.periods(),
                                                   world.entries(), world.plan());
                break;
            case Grouping::Outgoing:
                CallHelper::countOutgoingGroupFrom(kFrom, kTo, persons, counts, world.periods(),
                                                   world.entries(), world.plan());
                break;
            default:
                CallHelper::countGroupFrom(kFrom, kTo, persons, counts, world.periods(),
                                           world.entries(), world.plan());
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
