/*
 * Turns the output of one seeded generator into rows written through SQLite into the device's
 * address book and call store, and into lists kept in memory. The contacts are made first, because
 * the calls, the entries and the handed-in persons all draw on their numbers or records. Every
 * choice takes the next value of the same generator, so a draw added or removed in one place
 * changes what later steps get from the same seed. A test reads the lists through the accessors
 * and adds summary() to its failure messages.
 */
#pragma once

// A random little world for the tests that compare a count with the same
// count done another way: an address book, a call store, exclusions and the
// lists a caller hands in, written into a TestDevice.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/CallRecord.h"
#include "engine/Period.h"
#include "engine/Person.h"
#include "platform/AddressBook.h"
#include "platform/DevicePaths.h"
#include "tests/support/TestDevice.h"

namespace tollmeter::test {

// "name|record|number,number|count" per person, one line each.
inline std::string describe(const std::vector<Person>& persons,
                            const std::vector<std::int64_t>* counts) {
    std::string text;
    for (std::size_t i = 0; i < persons.size(); ++i) {
        text += persons[i].name() + "|" + std::to_string(persons[i].recordID()) + "|";
        for (std::size_t n = 0; n < persons[i].numSet().size(); ++n) {
            text += (n > 0 ? "," : "") + persons[i].numSet()[n];
        }
        // Counts belong to persons by index, and a list that is too short shows as "-": two
        // persons with the counts {60} end their lines in "|60" and "|-".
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
    // Closing while the transaction is still open rolls it back, so the rows stay only if commit()
    // was called.
    ~Connection() { sqlite3_close(m_db); }
    // The handle is owned here, and a copy would close it a second time.
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs the statements in turn up to the first that fails. A failure is recorded against the
    // running test but does not end it, so the caller carries on.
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
        // From 0 to 4 contacts, so some worlds have an empty address book. The count must stay
        // within kFirst and kLast, which are indexed by c.
        const int contacts = below(5);
        for (int c = 0; c < contacts; ++c) {
            std::vector<std::string> phones;
            const int count = 1 + below(3);
            for (int p = 0; p < count; ++p) {
                phones.push_back(below(6) == 0 ? pick(kOdd) : variant());
            }
            // Each part is NULL one time in three, so about one contact in 27 has no name at all.
            // The texts are pasted between quotes and must not hold a single quote themselves.
            auto name = [&](const char* text) {
                return below(3) == 0 ? std::string("NULL") : "'" + std::string(text) + "'";
            };
            book.exec("insert into ABPerson (First, Last, Organization) values (" +
                      name(kFirst[c]) + ", " + name(kLast[c]) + ", " + name("Acme") + ")");
            // Read before the phones are inserted, since each of those inserts changes the last
            // row id of the connection.
            const std::int32_t id = static_cast<std::int32_t>(book.lastRowID());
            for (const std::string& phone : phones) {
                book.exec("insert into ABMultiValue (record_id, property, value) values (" +
                          std::to_string(id) + ", 3, '" + phone + "')");
            }
            m_contacts.push_back({id, phones});
        }
        // Until this commit, other connections cannot see the new contacts.
        book.commit();
        AddressBook::resetShared();

        Connection store(device.storePath());
        store.exec("delete from call");
        const int calls = 5 + below(40);
        for (int i = 0; i < calls; ++i) {
            // A whole minute, 0 to 10079 after the start of the week, so the latest call starts on
            // Sunday at 23:59. Several calls may share a minute.
            const TimePoint date = kWeekStart + below(7 * 24 * 60) * 60;
            const std::int32_t flags =
                below(2) == 0 ? CallRecord::kIncoming : CallRecord::kOutgoing;
            // Zero is drawn on purpose one time in eight, as the plain draw would give it only
            // once in 400. The longest call lasts 399 seconds.
            const std::int64_t duration = below(8) == 0 ? 0 : below(400);
            // A NULL address and the empty text that address() may return are different values in
            // SQL, and the store can hold both.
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
                // With variant() the entry carries the record of a contact but a number that this
                // contact may not have, so record and number can disagree.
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
        // Three worlds in four have no period of this kind, the others exactly one.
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

    // The calls start within the week from Monday 2024-01-01 00:00 in
    // Singapore.
    static constexpr TimePoint kWeekStart = 1704038400;

    const std::vector<Person>& entries() const { return m_entries; }
    const std::vector<Period>& periods() const { return m_periods; }
    std::int32_t plan() const { return m_plan; }
    const std::vector<Person>& handedIn() const { return m_handedIn; }

    // The calls are left out, as the seed makes them again.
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
    // What was written for one contact, kept so that later steps need not read it back. There is
    // at least one phone, which front() and the draw in address() rely on.
    struct Contact {
        std::int32_t id;
        std::vector<std::string> phones;
    };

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

    // Gives 0 to bound - 1: a draw of 13 with a bound of 5 gives 3. The bound must be above 0, so
    // callers test a list for emptiness before passing its size. A plain remainder depends on the
    // generator alone, while the standard distributions may differ between libraries.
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
                // Without the first digit, 91234567 and 81234567 both become 1234567, a number
                // that fits two subscribers.
                return s.substr(1);
        }
    }

    std::string address() {
        // Half of the draws or more give a subscriber, so that calls often meet the contacts and
        // entries.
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
        // The end is drawn without regard to the start and may lie earlier in the week, as from
        // day 5 to day 2. Reusing the day one time in three makes windows within a single day
        // common.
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

}  // namespace tollmeter::test
