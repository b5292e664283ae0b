/*
 * Contacts are written to a test device's address book file, the file is loaded into an
 * AddressBook, and lookups by number, lookups by record identifier and the name orderings are
 * checked against it. A loaded book is a snapshot: a test adds its contacts first and loads
 * afterwards, and a later change to the file needs another load. DevicePaths::addressBook() names
 * the book of the test device made last, so a device made inside a test takes the place of the
 * fixture's. Numbers without a country code are read in the region given to the load, mostly
 * Singapore, where "91234567" is the same number as "+6591234567".
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/AddressBook.h"
#include "platform/AddressBookWriter.h"
#include "platform/DevicePaths.h"
#include "platform/PrivateFile.h"
#include "tests/support/StoreDamage.h"
#include "tests/support/TestDevice.h"

namespace tollmeter::test {

namespace {

// The fixture is built anew for each test, so contacts added to `device` by one test are not in
// the book of the next.
class AddressBookTest : public ::testing::Test {
protected:
    // Reads the file as it is at the time of the call. The result does not follow later changes,
    // so two calls give two independent books.
    std::unique_ptr<AddressBook> book(const std::string& region = "SG") const {
        return AddressBook::load(DevicePaths::addressBook(), region);
    }
    // Turns a miss into nullopt, so that a test can compare hits and misses alike without
    // dereferencing a null record.
    std::optional<std::int32_t> findID(const AddressBook& contacts, const std::string& number) {
        const ABRecord* record = contacts.findPersonMatchingPhoneNumber(number);
        return record != nullptr ? std::optional<std::int32_t>(record->recordID) : std::nullopt;
    }

    TestDevice device;
};

TEST_F(AddressBookTest, WritingsOfOneNumberFindTheSameContact) {
    // Each stored writing is tried with each query, 20 pairs in all. The hyphenated form appears
    // only as a query.
    const char* stored[] = {"+65 9123 4567", "91234567", "(9123) 4567", "+6591234567"};
    const char* queries[] = {"+65 9123 4567", "91234567", "(9123) 4567", "+6591234567",
                             "9123-4567"};
    for (const char* number : stored) {
        SCOPED_TRACE(std::string("stored ") + number);
        // Each writing gets a device of its own. In one shared book the first contact with the
        // number would answer for all the later ones, and their writings would go untested.
        TestDevice fresh;
        // The contacts before and after the wanted one make a lookup that just returns the first
        // or the last record fail.
        fresh.addContact("Other", "Person", std::nullopt, {"+65 8765 4321"});
        const std::int32_t id = fresh.addContact("Ann", "Lee", std::nullopt, {number});
        fresh.addContact("Third", "Person", std::nullopt, {"+44 20 7946 0958"});
        std::unique_ptr<AddressBook> contacts = AddressBook::load(DevicePaths::addressBook(), "SG");
        for (const char* query : queries) {
            SCOPED_TRACE(std::string("query ") + query);
            EXPECT_EQ(findID(*contacts, query), id);
        }
    }
}

TEST_F(AddressBookTest, DifferentNumbersFindNobody) {
    device.addContact("Ann", "Lee", std::nullopt, {"+65 9123 4567"});
    device.addContact("Bob", "Tan", std::nullopt, {"+44 20 7946 0958"});
    std::unique_ptr<AddressBook> contacts = book();
    // Near misses: the last digit changed with and without the country code, the same national
    // digits under +60, another last digit abroad, and another first digit. The last two hold no
    // digits at all; "UNKNOWN" is what the call store has for a call with an empty address.
    const char* misses[] = {"+65 9123 4568", "91234568", "+60 9123 4567", "+44 20 7946 0959",
                            "81234567",      "",         "UNKNOWN"};
    for (const char* query : misses) {
        SCOPED_TRACE(query);
        EXPECT_EQ(contacts->findPersonMatchingPhoneNumber(query), nullptr);
    }
}

TEST_F(AddressBookTest, NumberOfAnotherCountryNeedsItsCode) {
    const std::int32_t bob = device.addContact("Bob", "Tan", std::nullopt, {"+44 20 7946 0958"});
    std::unique_ptr<AddressBook> contacts = book();
    // The code in the query settles the country, so the book's region plays no part here.
    EXPECT_EQ(findID(*contacts, "+442079460958"), bob);
    EXPECT_EQ(findID(*contacts, "2079460958"), std::nullopt);  // read as a Singapore number
}

TEST_F(AddressBookTest, BestMatchTypeWinsOverBookOrder) {
    // Earlier in the book, but only a short national number of the query.
    const std::int32_t shortSeven = device.addContact("Short", "Seven", std::nullopt, {"1234567"});
    // "1234567" and "234567" are the last seven and six digits of 91234567. Both contacts come
    // before the exact one, so a search that stopped at the first acceptable record would return
    // the wrong person.
    const std::int32_t shortSix = device.addContact("Short", "Six", std::nullopt, {"234567"});
    const std::int32_t exact = device.addContact("Exact", "Match", std::nullopt, {"+65 9123 4567"});
    std::unique_ptr<AddressBook> contacts = book();
    EXPECT_EQ(findID(*contacts, "+65 9123 4567"), exact);
    // Read in the book's region this becomes +6591234567, a full match, and so beats the
    // seven-digit contact that it also ends in.
    EXPECT_EQ(findID(*contacts, "91234567"), exact);
    // Without an exact contact the short ones still match, in book order.
    EXPECT_EQ(findID(*contacts, "+65 8123 4567"), shortSeven);
    // Now the short contact is the exact one, and the full number that ends in these digits is the
    // weaker match.
    EXPECT_EQ(findID(*contacts, "1234567"), shortSeven);
    // The seven-digit contact also ends in "234567" and comes earlier in the book, but the
    // identical number is the better match and wins.
    EXPECT_EQ(findID(*contacts, "234567"), shortSix);
}

TEST_F(AddressBookTest, BookOrderBreaksTies) {
    // In region SG both writings mean +6591234567, so the matches are equally good and the earlier
    // contact is returned.
    const std::int32_t first = device.addContact("First", "One", std::nullopt, {"9123 4567"});
    device.addContact("Second", "One", std::nullopt, {"+65 9123 4567"});
    std::unique_ptr<AddressBook> contacts = book();
    EXPECT_EQ(findID(*contacts, "+6591234567"), first);

    // The book's order is the order of record identifiers, whatever order the
    // records come in.
    std::vector<ABRecord> records(3);
    // The identifiers come as 9, 4, 6 and all three records hold the same number. The answer 4 is
    // neither the first nor the last of the vector, so it can only come from ordering by
    // identifier.
    records[0].recordID = 9;
    records[0].phoneNumbers = {"+6591234567"};
    records[1].recordID = 4;
    records[1].phoneNumbers = {"91234567"};
    records[2].recordID = 6;
    records[2].phoneNumbers = {"+65 9123 4567"};
    // The records are moved into the book, so the vector is not read again; from here on the
    // checks go through allPeople().
    AddressBook unordered(std::move(records), "SG");
    EXPECT_EQ(findID(unordered, "91234567"), 4);
    // Stops the test here if the size is wrong, since the indexing below would run past the end.
    ASSERT_EQ(unordered.allPeople().size(), 3u);
    EXPECT_EQ(unordered.allPeople()[0].recordID, 4);
    EXPECT_EQ(unordered.allPeople()[1].recordID, 6);
    EXPECT_EQ(unordered.allPeople()[2].recordID, 9);
}

TEST_F(AddressBookTest, PersonWithRecordID) {
    const std::int32_t ann =
        device.addContact("Ann", "Lee", "Acme", {"+65 9123 4567", "+65 6123 4567"});
    // A record with no names, organization or numbers is still a person: it counts in
    // personCount() and can be fetched by its identifier.
    const std::int32_t nobody = device.addContact(std::nullopt, std::nullopt, std::nullopt, {});
    std::unique_ptr<AddressBook> contacts = book();
    EXPECT_EQ(contacts->personCount(), 2u);

    const ABRecord* record = contacts->personWithRecordID(ann);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->recordID, ann);
    EXPECT_EQ(record->firstName, "Ann");
    EXPECT_EQ(record->lastName, "Lee");
    EXPECT_EQ(record->organization, "Acme");
    // The numbers keep their stored writing, blanks included, and the order in which they were
    // added. Normalising is for matching only.
    EXPECT_EQ(record->phoneNumbers, (std::vector<std::string>{"+65 9123 4567", "+65 6123 4567"}));

    const ABRecord* unnamed = contacts->personWithRecordID(nobody);
    ASSERT_NE(unnamed, nullptr);
    // An absent name stays nullopt and does not become an empty string.
    EXPECT_EQ(unnamed->firstName, std::nullopt);
    EXPECT_EQ(unnamed->lastName, std::nullopt);
    EXPECT_EQ(unnamed->organization, std::nullopt);
    EXPECT_TRUE(unnamed->phoneNumbers.empty());

    // Values outside the identifiers in use: zero, a negative one, the one after the last contact
    // added, and the largest 32-bit value.
    for (std::int32_t missing : {0, -1, nobody + 1, 2147483647}) {
        SCOPED_TRACE(missing);
        EXPECT_EQ(contacts->personWithRecordID(missing), nullptr);
    }
}

TEST_F(AddressBookTest, OnlyPhoneValuesOfKnownPeopleAreNumbers) {
    const std::int32_t ann = device.addContact("Ann", "Lee", std::nullopt, {"+65 9123 4567"});
    const std::string id = std::to_string(ann);
    // Four rows are added by SQL: a value of property 4, a NULL value, a second phone number, and
    // a number for record 4242, which has no person. Property 3 marks phone numbers, so only the
    // third row may show up in the book.
    TestDevice::exec(DevicePaths::addressBook(),
                     "INSERT INTO ABMultiValue (record_id, property, value) VALUES (" + id +
                         ", 4, 'ann@example.com');"
                         "INSERT INTO ABMultiValue (record_id, property, value) VALUES (" +
                         id +
                         ", 3, NULL);"
                         "INSERT INTO ABMultiValue (record_id, property, value) VALUES (" +
                         id +
                         ", 3, '+65 6123 4567');"
                         "INSERT INTO ABMultiValue (record_id, property, value) VALUES (4242, 3, "
                         "'+65 8888 8888');");
    std::unique_ptr<AddressBook> contacts = book();
    const ABRecord* record = contacts->personWithRecordID(ann);
    ASSERT_NE(record, nullptr);
    // The NULL row leaves no empty entry between the two numbers.
    EXPECT_EQ(record->phoneNumbers, (std::vector<std::string>{"+65 9123 4567", "+65 6123 4567"}));
    EXPECT_EQ(findID(*contacts, "61234567"), ann);
    // Text that is not a number is found when it is stored as one, as "*123#" is in a later test.
    // A miss here therefore shows that the row was left out, not merely that it could not be
    // parsed.
    EXPECT_EQ(contacts->findPersonMatchingPhoneNumber("ann@example.com"), nullptr);
    // A number without its person must not give a record made up for it.
    EXPECT_EQ(contacts->findPersonMatchingPhoneNumber("+65 8888 8888"), nullptr);
}

TEST_F(AddressBookTest, MissingOrDamagedFileIsAnEmptyBook) {
    // The folders of this path are missing as well, so the load has nothing it could open.
    std::unique_ptr<AddressBook> missing =
        AddressBook::load(device.root() / "no" / "such" / "AddressBook.sqlitedb", "SG");
    EXPECT_EQ(missing->personCount(), 0u);
    EXPECT_EQ(missing->findPersonMatchingPhoneNumber("+6591234567"), nullptr);
    EXPECT_EQ(missing->personWithRecordID(1), nullptr);
    EXPECT_TRUE(missing->allPeopleSortedByName().empty());
    // Loading only reads: it must not create the folders or an empty database on the way.
    EXPECT_FALSE(std::filesystem::exists(device.root() / "no"));

    // A hex escape takes in every hex digit that follows it, so the blank after \x03 is needed:
    // without it the "a" of "at" would become part of the escape.
    const std::string garbage = "this is not a database\x01\x02\x03 at all";
    device.writeFile(DevicePaths::addressBook(), garbage);
    std::unique_ptr<AddressBook> damaged = book();
    EXPECT_EQ(damaged->personCount(), 0u);
    EXPECT_EQ(damaged->findPersonMatchingPhoneNumber("+6591234567"), nullptr);
    // The damaged file stays byte for byte as it was, neither repaired nor replaced by a new
    // database.
    EXPECT_EQ(PrivateFile::read(DevicePaths::addressBook()), garbage);

    // The process's shared book is empty the same way.
    AddressBook::resetShared();
    // The reset before this makes shared() load again; a book kept from an earlier test in the
    // same process would otherwise answer.
    EXPECT_EQ(AddressBook::shared().personCount(), 0u);
}

// A book read in part would name the callers of one part and not of the
// other: one that cannot be read to its end is an unreadable book.
TEST_F(AddressBookTest, BookThatCannotBeReadToItsEndIsAnEmptyBook) {
    // Each table is damaged in turn on a new device, because losing people and losing their
    // numbers must both empty the book.
    for (const char* table : {"ABPerson", "ABMultiValue"}) {
        SCOPED_TRACE(table);
        TestDevice fresh;
        // The 3000 people, each with one number, spread both tables over several pages, so damage
        // in the middle leaves readable rows before it. Person i gets "+6591" followed by 100000 +
        // i, so person 1 has +6591100001.
        TestDevice::exec(DevicePaths::addressBook(),
                         "with recursive n(i) as (select 1 union all select i + 1 from n where i "
                         "< 3000) insert into ABPerson (ROWID, First, Last) select i, 'First' || "
                         "i, 'Last' || i from n; insert into ABMultiValue (record_id, property, "
                         "value) select ROWID, 3, '+6591' || (100000 + ROWID) from ABPerson");
        // Shows that the book was whole before the damage, so the count of 0 below is due to the
        // damage alone.
        ASSERT_EQ(book()->personCount(), 3000u);
        StoreDamage::zeroMiddleLeafPage(DevicePaths::addressBook(), table);
        std::unique_ptr<AddressBook> damaged = book();
        EXPECT_EQ(damaged->personCount(), 0u);
        // This is the first person's number, which a read that kept the rows before the damaged
        // page would still find.
        EXPECT_EQ(damaged->findPersonMatchingPhoneNumber("+6591100001"), nullptr);
    }
}

TEST_F(AddressBookTest, BookWithoutPhoneTableStillHasItsPeople) {
    // This database is built by hand beside the device's own book, so it is loaded by its path and
    // not through book().
    const std::filesystem::path path = device.root() / "people-only.sqlitedb";
    TestDevice::exec(path,
                     "CREATE TABLE ABPerson (ROWID INTEGER PRIMARY KEY, First TEXT, Last TEXT, "
                     "Organization TEXT);"
                     "INSERT INTO ABPerson VALUES (3, 'Ann', NULL, NULL);"
                     "INSERT INTO ABPerson VALUES (5, NULL, NULL, 'Acme');");
    // A phone table that does not exist means only that there are no numbers. That differs from a
    // table that fails midway, which empties the whole book.
    std::unique_ptr<AddressBook> contacts = AddressBook::load(path, "SG");
    ASSERT_EQ(contacts->personCount(), 2u);
    // The identifiers 3 and 5 come from the ROWIDs and have a gap, so a lookup by position in the
    // book would miss this one.
    const ABRecord* acme = contacts->personWithRecordID(5);
    ASSERT_NE(acme, nullptr);
    EXPECT_EQ(acme->organization, "Acme");
    EXPECT_EQ(acme->firstName, std::nullopt);
    EXPECT_TRUE(acme->phoneNumbers.empty());
    EXPECT_EQ(contacts->findPersonMatchingPhoneNumber("+6591234567"), nullptr);
}

// The comparison is of the exact text: "mailbox" does not find "Mailbox", and "*124#" does not
// find "*123#" although two of its three digits agree.
TEST_F(AddressBookTest, NumbersThatDoNotParseAreFoundByTheirText) {
    const std::int32_t code = device.addContact("Balance", "Check", std::nullopt, {"*123#"});
    const std::int32_t mailbox = device.addContact("Voice", "Mail", std::nullopt, {"Mailbox"});
    std::unique_ptr<AddressBook> contacts = book();
    EXPECT_EQ(findID(*contacts, "*123#"), code);
    EXPECT_EQ(findID(*contacts, "Mailbox"), mailbox);
    EXPECT_EQ(findID(*contacts, "mailbox"), std::nullopt);
    EXPECT_EQ(findID(*contacts, "*124#"), std::nullopt);
}

// Texts longer than any real number are never taken apart digit by digit:
// one matches only an identical text, whatever digits it ends in or holds.
struct LongNumberCase {
    // Becomes the last part of the test's name, so it has to be unique and made of letters and
    // digits.
    const char* name;
    std::string query;
    const char* found;  // the first name of the contact found, or null
};

// GoogleTest finds this through the type's namespace and uses it to print the parameter. Only the
// name is written, which keeps texts of hundreds of characters out of the test output.
void PrintTo(const LongNumberCase& c, std::ostream* out) {
    *out << c.name;
}

// A text of exactly this length is still read as a number, one character more is not. It has to be
// at least 13, the length of "+65 9123 4567", because a case below subtracts 13 from it and an
// unsigned result would wrap round.
const std::size_t kLimit = AddressBook::kLongestMatchedNumber;
// 300 digits ending in Ann's number.
const std::string kLong = std::string(292, '6') + "91234567";
// Ann's number among blanks, longer than the limit.
const std::string kPadded = "+65 8765 4321" + std::string(kLimit, ' ');

// A fixture without a device of its own; the test makes one and loads the same three contacts for
// each case.
class AddressBookLongNumberTest : public ::testing::TestWithParam<LongNumberCase> {};

TEST_P(AddressBookLongNumberTest, MatchesOnlyAnIdenticalText) {
    const LongNumberCase& c = GetParam();
    TestDevice device;
    device.addContact("Ann", "Lee", std::nullopt, {"+65 9123 4567"});
    device.addContact("Long", "Number", std::nullopt, {kLong});
    device.addContact("Padded", "Number", std::nullopt, {kPadded});
    std::unique_ptr<AddressBook> contacts = AddressBook::load(DevicePaths::addressBook(), "SG");
    const ABRecord* record = contacts->findPersonMatchingPhoneNumber(c.query);
    if (c.found == nullptr) {
        // The message is built only when the check fails, and then `record` is not null, so
        // reading its first name here does not dereference null.
        EXPECT_EQ(record, nullptr) << (record->firstName ? *record->firstName : "");
    } else {
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->firstName, c.found);
    }
}

// The long misses differ from the stored 300 digits by as little as possible: the first digit
// changed with 299 kept, or one digit put in front to make 301. The limit holds for stored texts
// too: "+65 8765 4321" does not find the padded contact, whose text is 13 characters over the
// limit. Padded with kLimit - 13 blanks, "+65 9123 4567" is exactly at the limit and is found.
INSTANTIATE_TEST_SUITE_P(
    Texts, AddressBookLongNumberTest,
    ::testing::Values(LongNumberCase{"LongIdentical", kLong, "Long"},
                      LongNumberCase{"LongSharingItsSuffix", "7" + kLong.substr(1), nullptr},
                      LongNumberCase{"LongLongerByADigit", "6" + kLong, nullptr},
                      LongNumberCase{"PaddedIdentical", kPadded, "Padded"},
                      // Its digits are a number, but past the limit they are not read.
                      LongNumberCase{"ContactsNumberPastTheLimit",
                                     "+65 9123 4567" + std::string(kLimit, ' '), nullptr},
                      LongNumberCase{"PaddedContactsDigits", "+65 8765 4321", nullptr},
                      LongNumberCase{"ContactsNumberAtTheLimit",
                                     "+65 9123 4567" + std::string(kLimit - 13, ' '), "Ann"},
                      LongNumberCase{"ShortNumberStillMatched", "91234567", "Ann"}),
    [](const ::testing::TestParamInfo<LongNumberCase>& param) {
        // The field is a C string, while GoogleTest expects a std::string from a name generator.
        return std::string(param.param.name);
    });

TEST_F(AddressBookTest, RepeatedLookupsGiveTheSameRecord) {
    const std::int32_t ann = device.addContact("Ann", "Lee", std::nullopt, {"+65 9123 4567"});
    std::unique_ptr<AddressBook> contacts = book();
    const ABRecord* first = contacts->findPersonMatchingPhoneNumber("91234567");
    ASSERT_NE(first, nullptr);
    // Both lookups point to the one record held by the book, not to copies, so the addresses can
    // be compared.
    EXPECT_EQ(first, contacts->personWithRecordID(ann));
    // Two writings of the number and a miss take turns, so a result remembered for one query and
    // given for another would show.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(contacts->findPersonMatchingPhoneNumber("91234567"), first);
        EXPECT_EQ(contacts->findPersonMatchingPhoneNumber("+65 9123 4567"), first);
        EXPECT_EQ(contacts->findPersonMatchingPhoneNumber("81234567"), nullptr);
    }
}

TEST_F(AddressBookTest, SharedBookReadsTheDeviceOnce) {
    device.addContact("Ann", "Lee", std::nullopt, {"+65 9123 4567"});
    // The second call must return the same object, which comparing the addresses checks.
    AddressBook& shared = AddressBook::shared();
    EXPECT_EQ(&AddressBook::shared(), &shared);
    EXPECT_EQ(shared.personCount(), 1u);
    // A contact the phone adds later is not seen until the book is read again.
    std::string error;
    // The contact goes into the file behind the loaded book's back, as when the phone itself adds
    // one.
    ASSERT_TRUE(AddressBookWriter::add(DevicePaths::addressBook(),
                                       {"Bob", "Tan", std::nullopt, {"+65 8123 4567"}}, error));
    EXPECT_EQ(AddressBook::shared().personCount(), 1u);
    EXPECT_EQ(AddressBook::shared().findPersonMatchingPhoneNumber("81234567"), nullptr);
    AddressBook::resetShared();
    // The book is asked for anew after the reset; the reference taken before it is not used again.
    EXPECT_EQ(AddressBook::shared().personCount(), 2u);
}

TEST_F(AddressBookTest, RegionDecidesNumbersWithoutCountryCode) {
    device.addContact("Ann", "Lee", std::nullopt, {"(650) 253-0000"});
    // One file is loaded twice with different regions. In the US the ten digits become +1 650 253
    // 0000; in Singapore they are taken as a local number, which the +1 query does not match.
    std::unique_ptr<AddressBook> us = book("US");
    std::unique_ptr<AddressBook> sg = book("SG");
    EXPECT_NE(us->findPersonMatchingPhoneNumber("+1 650 253 0000"), nullptr);
    EXPECT_EQ(sg->findPersonMatchingPhoneNumber("+1 650 253 0000"), nullptr);
}

TEST_F(AddressBookTest, AllPeopleSortedByName) {
    // The contacts are added out of order and in mixed case, so neither the order of adding nor a
    // comparison of raw bytes gives the expected list.
    const std::int32_t bob = device.addContact("Bob", "smith", std::nullopt, {});
    const std::int32_t alice = device.addContact("alice", "Smith", std::nullopt, {});
    const std::int32_t zed = device.addContact("Zed", "Adams", std::nullopt, {});
    // The two Amys tie on both names once case is ignored, so the organization decides: "org a"
    // goes before "Org B", although a capital letter comes first in byte order.
    const std::int32_t amyB = device.addContact("Amy", "adams", "Org B", {});
    const std::int32_t amyA = device.addContact("Amy", "Adams", "org a", {});
    // These two are equal in every key when case is ignored, so the lower record identifier goes
    // first.
    const std::int32_t twin1 = device.addContact("Tim", "Twin", std::nullopt, {});
    const std::int32_t twin2 = device.addContact("tim", "TWIN", std::nullopt, {});
    std::unique_ptr<AddressBook> contacts = book();
    std::vector<std::int32_t> order;
    for (const ABRecord* record : contacts->allPeopleSortedByName()) {
        order.push_back(record->recordID);
    }
    // Last names come first: three of Adams, two of Smith, two of Twin. Within Adams, Amy goes
    // before Zed, and within Smith, alice goes before Bob.
    EXPECT_EQ(order, (std::vector<std::int32_t>{amyA, amyB, zed, alice, bob, twin1, twin2}));
}

// As the phone lists people: a contact without a last name sorts among the
// others by its first name, one with neither name by its organization, never
// all of them before everybody with a last name.
TEST_F(AddressBookTest, ContactsMissingANameSortByTheNameTheyHave) {
    const std::int32_t zed = device.addContact("Zed", std::nullopt, std::nullopt, {});
    const std::int32_t smith = device.addContact("Anna", "Smith", std::nullopt, {});
    const std::int32_t acme = device.addContact(std::nullopt, std::nullopt, "Acme", {});
    // Having a last name, this contact sorts under "Miller" in both orderings, and "Zeta Corp" has
    // no say in its place.
    const std::int32_t miller = device.addContact(std::nullopt, "Miller", "Zeta Corp", {});
    const std::int32_t adams = device.addContact("Bob", "Adams", std::nullopt, {});
    // An empty last name counts as a missing one, so the first name is used. É must sort as an E;
    // by its bytes it would come after every ASCII letter.
    const std::int32_t emile = device.addContact("\u00c9mile", "", std::nullopt, {});
    const std::int32_t nobody = device.addContact(std::nullopt, std::nullopt, std::nullopt, {});
    const std::int32_t carl = device.addContact("Carl", "Miller", std::nullopt, {});
    std::unique_ptr<AddressBook> contacts = book();
    // Returns identifiers and not record pointers, so that a failed comparison prints a readable
    // order.
    auto order = [&](AddressBook::SortOrdering ordering) {
        std::vector<std::int32_t> ids;
        for (const ABRecord* record : contacts->allPeopleSortedByName(ordering)) {
            ids.push_back(record->recordID);
        }
        return ids;
    };
    // Without a setting made by the test, the ordering is by last name.
    EXPECT_EQ(AddressBook::sortOrdering(), AddressBook::SortOrdering::ByLastName);
    // The contact with no name at all comes first. The others sort by Acme, Adams, Émile, Miller,
    // Miller, Smith and Zed; of the two Millers, the one without a first name goes before Carl.
    EXPECT_EQ(order(AddressBook::SortOrdering::ByLastName),
              (std::vector<std::int32_t>{nobody, acme, adams, emile, miller, carl, smith, zed}));
    // The keys are now Acme, Anna, Bob, Carl, Émile, Miller and Zed: the contact with only a last
    // name falls back on that.
    EXPECT_EQ(order(AddressBook::SortOrdering::ByFirstName),
              (std::vector<std::int32_t>{nobody, acme, smith, adams, carl, emile, miller, zed}));
}

}  // namespace

}  // namespace tollmeter::test
