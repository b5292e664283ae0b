/*
 * Tests the reading and writing of exclusion windows, excluded callers and the saved application
 * state against real property list files on a throwaway test device. Most tests write raw key and
 * value fragments, load them through SettingsFile and compare the result as short text lines, so
 * that one assertion covers content, count and order. The writing tests go the other way: they
 * store into a SettingsFile, save it and read the file again, because a store changes nothing on
 * disk until save() has run. Contacts have to be on the device before the address book is loaded,
 * since entries are matched to them by record ID.
 */
#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/AddressBook.h"
#include "platform/DevicePaths.h"
#include "settings/ExclusionSettings.h"
#include "settings/SavedState.h"
#include "settings/SettingsCodes.h"
#include "settings/SettingsFile.h"
#include "tests/support/SettingsReadBack.h"
#include "tests/support/TestDevice.h"

namespace tollmeter::test {

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;
using Naming = ExclusionSettings::Naming;

// The value goes into the XML unescaped, so a text with an ampersand or a less-than sign would
// damage the file. The texts used in these tests have neither.
std::string text(const std::string& value) {
    return "<string>" + value + "</string>";
}
// Takes 64 bits so that record IDs, negative counts and 2147483647 pass through without narrowing.
std::string integer(std::int64_t value) {
    return "<integer>" + std::to_string(value) + "</integer>";
}

// The arguments run in the order of the stored text: day, hour and minute of the start, then of
// the end. So window(0, 9, 0, 4, 17, 30) is the period written as "0 9 0 4 17 30".
Period window(int d1, int h1, int m1, int d2, int h2, int m2) {
    return Period(DayTime(d1, h1, m1), DayTime(d2, h2, m2));
}

// An absent window prints as "none" and not as the file's own mark "X", which keeps expected lines
// about loaded objects distinct from expected lines about file contents.
std::string describe(const std::optional<Period>& period) {
    return period ? ExclusionSettings::windowText(*period) : std::string("none");
}

// Keeps the order of the periods, so comparing the result with a list checks order and number as
// well as the values.
std::vector<std::string> windowTexts(const std::vector<Period>& periods) {
    std::vector<std::string> texts;
    for (const Period& period : periods) {
        texts.push_back(ExclusionSettings::windowText(period));
    }
    return texts;
}

// One loaded entry, as "name|recordID|numbers|window".
std::string describe(const Person& person) {
    // The comma goes in front of a number once something has been collected, so the numbers 1 and
    // 2 give "1,2" and a single number has no comma. An extra number on an entry therefore shows
    // up in the comparison.
    std::string numbers;
    for (const std::string& number : person.numSet()) {
        numbers += (numbers.empty() ? "" : ",") + number;
    }
    return person.name() + "|" + std::to_string(person.recordID()) + "|" + numbers + "|" +
           describe(person.period());
}

// Goes through the overload for one Person, which in turn uses the one for an optional window. A
// change to either format changes the expected lines of the entry tests.
std::vector<std::string> describe(const std::vector<Person>& people) {
    std::vector<std::string> lines;
    for (const Person& person : people) {
        lines.push_back(describe(person));
    }
    return lines;
}

// Builds an entry the way the loader returns one without a contact: the number doubles as the name
// and the record is kNoRecord. That record value is what sends the entry to the "epersonNA" keys
// when it is stored.
Person bareNumber(const std::string& number, std::optional<Period> period = std::nullopt) {
    Person person;
    person.setName(number);
    person.setRecordID(Person::kNoRecord);
    person.addNumber(number);
    person.setPeriod(period);
    return person;
}

// The record ID is taken as given and not looked up, so the storing tests can use 7 or 9 without
// adding such a contact. A test that loads the entry back needs the ID of a real contact, or the
// entry is skipped.
Person contact(std::int32_t recordID, const std::string& name, const std::string& number,
               std::optional<Period> period = std::nullopt) {
    Person person;
    person.setName(name);
    person.setRecordID(recordID);
    person.addNumber(number);
    person.setPeriod(period);
    return person;
}

// The root dictionary of a file as "key=value" lines in file order, each
// value written as the file types it: i:<integer>, r:<real>, s:<text>.
std::vector<std::string> fileLines(const std::filesystem::path& path) {
    // Reading node types directly matters because the settings reader accepts both an integer 2
    // and the text "2" as a count. Loading through it could not show which of the two was written.
    std::vector<std::string> lines;
    forEachRootEntry(path, [&](const std::string& key, plist_t value) {
        std::string line = key + "=";
        switch (plist_get_node_type(value)) {
            case PLIST_UINT: {
                // libplist hands the integer out as unsigned 64 bits. The cast to signed makes the
                // pattern of a negative number print as that number, for example
                // 18446744073709551615 as -1.
                uint64_t number = 0;
                plist_get_uint_val(value, &number);
                line += "i:" + std::to_string(static_cast<std::int64_t>(number));
                break;
            }
            case PLIST_REAL: {
                double number = 0;
                plist_get_real_val(value, &number);
                // std::to_string prints a double with six decimals, so 1700000000.5 appears as
                // "r:1700000000.500000" in the expected lines.
                line += "r:" + std::to_string(number);
                break;
            }
            case PLIST_STRING: {
                // libplist allocates the copy of the string and leaves it to the caller, hence the
                // free below. Starting at null covers a call that sets nothing: std::string must
                // not be built from null, while freeing null does nothing.
                char* chars = nullptr;
                plist_get_string_val(value, &chars);
                line += "s:" + std::string(chars != nullptr ? chars : "");
                std::free(chars);
                break;
            }
            default:
                // Other node types still leave a line, so a key written with an unexpected type
                // fails the comparison instead of vanishing from it.
                line += "?";
        }
        lines.push_back(line);
    });
    return lines;
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own device,
// and contacts or settings of one test do not reach the next.
class ExclusionSettingsTest : public ::testing::Test {
protected:
    // Returns what was parsed back from the written file, so the tests pass through the real
    // reader. Later changes to the returned object stay in memory until the test saves it.
    SettingsFile settingsWith(const Entries& entries) {
        device.writeSettings(entries);
        return SettingsFile::loadFrom(device.settingsPath());
    }
    // Loads the book from its file on each call, so contacts must be added before the call. The
    // path comes from DevicePaths and not from the fixture's device, which means the device has to
    // be alive when this runs.
    std::unique_ptr<AddressBook> book() const {
        return AddressBook::load(DevicePaths::addressBook(), "SG");
    }

    // Holds the files behind the settings and the address book, so it must outlive the loads made
    // in a test.
    TestDevice device;
};

// --- Window texts -------------------------------------------------------------

TEST(ExclusionWindowTextTest, WindowTextRoundTrips) {
    // The samples include a window that wraps from the last day (6) to the first (0), one whose
    // start equals its end, and one of a single minute. The 5 in "3 12 5 3 12 6" shows that parts
    // are written without a leading zero.
    const Period periods[] = {window(0, 9, 0, 4, 17, 30), window(6, 23, 59, 0, 0, 0),
                              window(0, 0, 0, 0, 0, 0), window(3, 12, 5, 3, 12, 6)};
    const char* texts[] = {"0 9 0 4 17 30", "6 23 59 0 0 0", "0 0 0 0 0 0", "3 12 5 3 12 6"};
    // Periods and texts are paired by index and the bound comes from the periods alone, so a new
    // sample needs an element in both arrays.
    for (size_t i = 0; i < std::size(periods); ++i) {
        SCOPED_TRACE(texts[i]);
        EXPECT_EQ(ExclusionSettings::windowText(periods[i]), texts[i]);
        std::optional<Period> parsed = ExclusionSettings::parseWindow(texts[i]);
        // ASSERT and not EXPECT, because the next line dereferences the optional and that is
        // undefined when it is empty.
        ASSERT_TRUE(parsed.has_value());
        EXPECT_TRUE(parsed->isEqual(periods[i]));
    }
}

TEST(ExclusionWindowTextTest, TextsThatAreNotSixPartsAreNoWindow) {
    // The parser has to find exactly six parts between single spaces. Surplus parts are not
    // dropped: a valid window followed by " 0 0 0" is refused as a whole, and a trailing space
    // counts as starting a seventh, empty part.
    const char* rejected[] = {
        "0 9 0 4 17",          // five parts
        "0 9 0 4 17 30 1",     // seven parts
        "0  9 0 4 17 30",      // a double space makes an empty seventh part
        "0 9 0 4 17 30 ",      // trailing space
        "X",                   // the stored "no window"
        "",                    //
        "0,9,0,4,17,30",       // not separated by spaces
        "0 9 0 4 17 30 0 0 0"  // nine parts
    };
    for (const char* text : rejected) {
        // The quotation marks make leading, trailing and double spaces visible in a failure
        // message.
        SCOPED_TRACE(std::string("\"") + text + "\"");
        EXPECT_FALSE(ExclusionSettings::parseWindow(text).has_value());
    }
}

// --- Excluded periods ---------------------------------------------------------

TEST_F(ExclusionSettingsTest, PeriodsKeepFileOrder) {
    // The keys stand in the file as 2, 0, 1 and the expected list runs 0, 1, 2. The order
    // therefore comes from the index in the key and not from where the key stands in the file.
    SettingsFile settings = settingsWith({{"eperiodcount", integer(3)},
                                          {"eperiod2", text("5 0 0 6 23 59")},
                                          {"eperiod0", text("0 9 0 4 17 30")},
                                          {"eperiod1", text("2 12 0 2 13 0")}});
    EXPECT_EQ(windowTexts(ExclusionSettings::loadPeriods(settings)),
              (std::vector<std::string>{"0 9 0 4 17 30", "2 12 0 2 13 0", "5 0 0 6 23 59"}));
}

TEST_F(ExclusionSettingsTest, PeriodsStopAtTheFirstMissingKey) {
    // Index 1 is absent, so reading ends there although the count is 3 and eperiod2 holds a good
    // window. A key that is present but unusable is treated differently: it is passed over and
    // reading goes on.
    SettingsFile settings = settingsWith({{"eperiodcount", integer(3)},
                                          {"eperiod0", text("0 9 0 4 17 30")},
                                          {"eperiod2", text("5 0 0 6 23 59")}});
    EXPECT_EQ(windowTexts(ExclusionSettings::loadPeriods(settings)),
              std::vector<std::string>{"0 9 0 4 17 30"});
}

TEST_F(ExclusionSettingsTest, PeriodThatIsNotAWindowIsSkipped) {
    struct Case {
        const char* name;
        std::string eperiod0;
    };
    // Each value sits at index 0 in front of a good window at index 1, so the expected list shows
    // that reading continued. The array case wraps a valid window text, which is still refused
    // because the node itself has to be a text.
    const Case cases[] = {
        {"five parts", text("0 9 0 4 17")},
        {"integer node", integer(5)},
        {"real node", "<real>0.5</real>"},
        {"array", "<array><string>0 9 0 4 17 30</string></array>"},
        {"no window mark", text("X")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsFile settings = settingsWith({{"eperiodcount", integer(2)},
                                              {"eperiod0", c.eperiod0},
                                              {"eperiod1", text("2 12 0 2 13 0")}});
        EXPECT_EQ(windowTexts(ExclusionSettings::loadPeriods(settings)),
                  std::vector<std::string>{"2 12 0 2 13 0"});
    }
}

// The count is an upper limit for the indexes tried and not a promise of how many periods exist.
// The cases vary its type and size while the period keys stay the same.
TEST_F(ExclusionSettingsTest, PeriodCountIsReadLikeAnyNumber) {
    struct Case {
        const char* name;
        // No value means the key is left out of the file entirely, which is not the same as a
        // stored zero even though both give an empty list.
        std::optional<std::string> count;
        size_t expected;
    };
    // A negative count must give an empty list and not turn into a huge unsigned one. The last
    // text has twenty digits, too many for 64 bits, and still has to act as a large count: indexes
    // 0, 1 and 2 are read and index 3 is missing, which gives 3.
    const Case cases[] = {
        {"missing", std::nullopt, 0},
        {"text without digits", text("abc"), 0},
        {"decimal text", text("2"), 2},
        {"zero", integer(0), 0},
        {"negative", integer(-4), 0},
        {"largest 32-bit", integer(2147483647), 3},  // ends at the first missing key
        {"huge text", text("99999999999999999999"), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Index 3 is left out on purpose and eperiod4 lies behind the gap. With a count of
        // 2147483647 the loader must return 3 periods, not 4, and must not run through two billion
        // indexes.
        Entries entries = {{"eperiod0", text("0 9 0 4 17 30")},
                           {"eperiod1", text("2 12 0 2 13 0")},
                           {"eperiod2", text("5 0 0 6 23 59")},
                           {"eperiod4", text("1 0 0 1 1 0")}};
        if (c.count) {
            entries.emplace_back("eperiodcount", *c.count);
        }
        SettingsFile settings = settingsWith(entries);
        EXPECT_EQ(ExclusionSettings::loadPeriods(settings).size(), c.expected);
    }
}

// --- Excluded entries ---------------------------------------------------------

TEST_F(ExclusionSettingsTest, ContactsComeBeforeBareNumbers) {
    // The device assigns the record IDs, so the settings and the expected lines are built from the
    // returned values and not from fixed numbers.
    const std::int32_t ann = device.addContact("Ann", "Lee", std::nullopt, {"+65 9123 4567"});
    const std::int32_t bob = device.addContact("Bob", "Tan", std::nullopt, {"+65 8123 4567"});
    // Written the way an earlier list had them: numbers first, contacts mixed in.
    SettingsFile settings = settingsWith({{"epersoncountNA", integer(2)},
                                          {"epersonNA0", text("1800*")},
                                          {"epersonNA1", text("*4321")},
                                          {"epersoncount", integer(2)},
                                          {"eperson0", integer(bob)},
                                          {"epersonnum0", text("81234567")},
                                          {"eperson1", integer(ann)},
                                          {"epersonnum1", text("+6591234567")}});
    // Both contacts have a first and a last name, a case where the two naming rules agree, so one
    // expected list serves for both.
    for (Naming naming : {Naming::FirstLastOrOrganization, Naming::FirstOrLast}) {
        // The book is a temporary that lives to the end of the full expression, which covers both
        // the loading and the describing of the entries. Contacts come in index order, Bob at 0
        // before Ann at 1, followed by the bare numbers from their own index 0.
        EXPECT_EQ(describe(ExclusionSettings::loadEntries(settings, *book(), naming)),
                  (std::vector<std::string>{
                      "Bob Tan|" + std::to_string(bob) + "|81234567|none",
                      "Ann Lee|" + std::to_string(ann) + "|+6591234567|none",
                      "1800*|-1|1800*|none",
                      "*4321|-1|*4321|none",
                  }));
    }
}

TEST_F(ExclusionSettingsTest, ContactEntryWhoseRecordIsGoneIsSkipped) {
    const std::int32_t ann = device.addContact("Ann", "Lee", std::nullopt, {"+65 9123 4567"});
    // Index 0 names a record that is not in the book and index 2 has the ID -1. Both are passed
    // over without ending the list, so Ann at index 1 is still found. The window of index 0 has to
    // disappear together with its entry.
    SettingsFile settings = settingsWith({{"epersoncount", integer(3)},
                                          {"eperson0", integer(ann + 100)},
                                          {"epersonnum0", text("+6500000000")},
                                          {"epersonperiodeperson0", text("0 9 0 4 17 30")},
                                          {"eperson1", integer(ann)},
                                          {"epersonnum1", text("+6591234567")},
                                          {"epersonperiodeperson1", text("5 0 0 6 23 59")},
                                          {"eperson2", integer(-1)},
                                          {"epersonnum2", text("123")}});
    // The kept entry carries the window of its own index, not of its place in the list.
    EXPECT_EQ(
        describe(
            ExclusionSettings::loadEntries(settings, *book(), Naming::FirstLastOrOrganization)),
        std::vector<std::string>{"Ann Lee|" + std::to_string(ann) + "|+6591234567|5 0 0 6 23 59"});
}

TEST_F(ExclusionSettingsTest, MissingIndexedKeyEndsTheList) {
    const std::int32_t ann = device.addContact("Ann", "Lee", std::nullopt, {"1"});
    const std::int32_t bob = device.addContact("Bob", "Tan", std::nullopt, {"2"});
    // A contact needs both its ID key and its number key. With epersonnum1 absent the contact list
    // ends after index 0, although index 2 is complete. The bare numbers are a separate list: they
    // are still read after that, and end at their own gap at index 1, so 777 is left out.
    SettingsFile settings = settingsWith({{"epersoncount", integer(3)},
                                          {"eperson0", integer(ann)},
                                          {"epersonnum0", text("1")},
                                          {"eperson1", integer(bob)},  // no epersonnum1
                                          {"eperson2", integer(bob)},
                                          {"epersonnum2", text("2")},
                                          {"epersoncountNA", integer(3)},
                                          {"epersonNA0", text("555")},
                                          {"epersonNA2", text("777")}});
    EXPECT_EQ(describe(ExclusionSettings::loadEntries(settings, *book(),
                                                      Naming::FirstLastOrOrganization)),
              (std::vector<std::string>{"Ann Lee|" + std::to_string(ann) + "|1|none",
                                        "555|-1|555|none"}));
}

// Both rules join a first and a last name and use whichever exists alone. They part over a contact
// with just an organization: one takes it as the name, the other finds no name and drops the
// entry.
TEST(ExclusionNamingTest, NamingRulesOfTheTwoPrograms) {
    struct Case {
        const char* name;
        std::optional<std::string> first, last, organization;
        std::optional<std::string> application;  // nullopt: the entry is skipped
        std::optional<std::string> daemon;
    };
    // The first two rows also carry an organization, to show that it is ignored as soon as there
    // is a personal name. The fourth row is the one where the two expected results differ.
    const Case cases[] = {
        {"first and last", "Ann", "Lee", "Acme", "Ann Lee", "Ann Lee"},
        {"first only", "Ann", std::nullopt, "Acme", "Ann", "Ann"},
        {"last only", std::nullopt, "Lee", std::nullopt, "Lee", "Lee"},
        {"organization only", std::nullopt, std::nullopt, "Acme", "Acme", std::nullopt},
        {"no names", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new device for each case keeps the contact of one row out of the next. The contact
        // must be added before the settings are written, because they need its ID, and before the
        // book is loaded.
        TestDevice fresh;
        const std::int32_t id = fresh.addContact(c.first, c.last, c.organization, {"+6591234567"});
        fresh.writeSettings({{"epersoncount", integer(1)},
                             {"eperson0", integer(id)},
                             {"epersonnum0", text("+6591234567")}});
        SettingsFile settings = SettingsFile::loadFrom(fresh.settingsPath());
        std::unique_ptr<AddressBook> contacts = AddressBook::load(DevicePaths::addressBook(), "SG");
        // Maps a skipped entry to nullopt, so that "no entry" and "an entry with this name"
        // compare directly with the optional in the table.
        auto loadedName = [&](Naming naming) -> std::optional<std::string> {
            std::vector<Person> entries =
                ExclusionSettings::loadEntries(settings, *contacts, naming);
            if (entries.empty()) {
                return std::nullopt;
            }
            // EXPECT and not ASSERT, because a fatal GoogleTest assertion returns without a value
            // and so cannot be used in a lambda that returns one.
            EXPECT_EQ(entries.size(), 1u);
            EXPECT_EQ(entries[0].recordID(), id);
            return entries[0].name();
        };
        EXPECT_EQ(loadedName(Naming::FirstLastOrOrganization), c.application);
        EXPECT_EQ(loadedName(Naming::FirstOrLast), c.daemon);
    }
}

TEST_F(ExclusionSettingsTest, EntryKeepsItsStoredNumberNotTheContactsNumbers) {
    const std::int32_t ann =
        device.addContact("Ann", "Lee", std::nullopt, {"+65 9123 4567", "+65 6123 4567"});
    // The stored number is the contact's second one and lacks the +65 prefix. It must come back
    // exactly like that, without being completed from the book or joined by the first number. The
    // count and the record ID are texts here, which the loader reads as numbers.
    SettingsFile settings = settingsWith({{"epersoncount", text("1")},
                                          {"eperson0", text(std::to_string(ann))},
                                          {"epersonnum0", text("61234567")}});
    std::vector<Person> entries =
        ExclusionSettings::loadEntries(settings, *book(), Naming::FirstLastOrOrganization);
    // The lines below index element 0, so the test has to stop here if the list is empty.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].recordID(), ann);
    EXPECT_EQ(entries[0].numSet(), std::vector<std::string>{"61234567"});
}

TEST_F(ExclusionSettingsTest, WindowKeysOfEntries) {
    const std::int32_t ann = device.addContact("Ann", "Lee", std::nullopt, {"1"});
    const std::int32_t bob = device.addContact("Bob", "Tan", std::nullopt, {"2"});
    const std::int32_t cat = device.addContact("Cat", "Ng", std::nullopt, {"3"});
    // A missing, marked or malformed window leaves the entry in the list without a window. That
    // differs from the plain period list, where an unusable value removes the element. Contacts
    // use the prefix "epersonperiodeperson" and bare numbers "epersonperiodepersonNA", each
    // followed by the index within its own list.
    SettingsFile settings = settingsWith({
        {"epersoncount", integer(3)},
        {"eperson0", integer(ann)},
        {"epersonnum0", text("1")},
        {"epersonperiodeperson0", text("0 9 0 4 17 30")},
        {"eperson1", integer(bob)},
        {"epersonnum1", text("2")},
        {"epersonperiodeperson1", text("X")},
        {"eperson2", integer(cat)},
        {"epersonnum2", text("3")},
        {"epersonperiodeperson2", text("0 9 0 4 17")},
        {"epersoncountNA", integer(3)},
        {"epersonNA0", text("+65*")},
        // no window key for epersonNA0
        {"epersonNA1", text("*999")},
        {"epersonperiodepersonNA1", integer(7)},
        {"epersonNA2", text("12345")},
        {"epersonperiodepersonNA2", text("5 18 0 6 23 59")},
        // Keys of another entry's shape must not be taken for these.
        {"epersonperiodeperson3", text("1 1 1 1 1 1")},
        {"epersonperiod0", text("1 1 1 1 1 1")},
    });
    EXPECT_EQ(describe(ExclusionSettings::loadEntries(settings, *book(),
                                                      Naming::FirstLastOrOrganization)),
              (std::vector<std::string>{
                  "Ann Lee|" + std::to_string(ann) + "|1|0 9 0 4 17 30",
                  "Bob Tan|" + std::to_string(bob) + "|2|none",
                  "Cat Ng|" + std::to_string(cat) + "|3|none",
                  "+65*|-1|+65*|none",
                  "*999|-1|*999|none",
                  "12345|-1|12345|5 18 0 6 23 59",
              }));
}

TEST_F(ExclusionSettingsTest, EmptyOrUnreadableFileHasNoExclusions) {
    // With no count keys in the file both lists must come out empty.
    SettingsFile empty = settingsWith({});
    EXPECT_TRUE(ExclusionSettings::loadPeriods(empty).empty());
    EXPECT_TRUE(
        ExclusionSettings::loadEntries(empty, *book(), Naming::FirstLastOrOrganization).empty());

    // Replaces the settings with text that does not parse. Loading still returns an object, and
    // the loaders have to cope with it without the caller asking readable() first.
    device.writeFile(device.settingsPath(), "not a property list");
    SettingsFile damaged = SettingsFile::loadFrom(device.settingsPath());
    // Checks the premise: if this text were readable, the expectations below would only repeat the
    // empty case.
    ASSERT_FALSE(damaged.readable());
    EXPECT_TRUE(ExclusionSettings::loadPeriods(damaged).empty());
    EXPECT_TRUE(ExclusionSettings::loadEntries(damaged, *book(), Naming::FirstOrLast).empty());
}

// --- Writing ------------------------------------------------------------------

TEST_F(ExclusionSettingsTest, StoreEntriesWritesTheExactKeys) {
    SettingsFile settings = settingsWith({});
    // Bare numbers and contacts alternate so that the test can tell the two counters apart. The
    // list positions 0, 1, 2, 3 become NA0, 0, NA1, 1.
    const std::vector<Person> entries = {
        bareNumber("1800*"),
        contact(7, "Ann Lee", "+6591234567", window(0, 9, 0, 4, 17, 30)),
        bareNumber("*4321", window(5, 18, 0, 6, 23, 59)),
        contact(9, "Bob", "81234567"),
    };
    ExclusionSettings::storeEntries(settings, entries);
    ASSERT_TRUE(settings.save());
    // Both counts come first, then the entries in list order. Names of contacts are not written:
    // loading takes them from the address book by record ID. An entry without a window gets an
    // explicit "X", which also overwrites any window left at that index by an earlier list.
    EXPECT_EQ(fileLines(device.settingsPath()), (std::vector<std::string>{
                                                    "epersoncount=i:2",
                                                    "epersoncountNA=i:2",
                                                    "epersonNA0=s:1800*",
                                                    "epersonperiodepersonNA0=s:X",
                                                    "eperson0=i:7",
                                                    "epersonnum0=s:+6591234567",
                                                    "epersonperiodeperson0=s:0 9 0 4 17 30",
                                                    "epersonNA1=s:*4321",
                                                    "epersonperiodepersonNA1=s:5 18 0 6 23 59",
                                                    "eperson1=i:9",
                                                    "epersonnum1=s:81234567",
                                                    "epersonperiodeperson1=s:X",
                                                }));
}

TEST_F(ExclusionSettingsTest, StorePeriodsWritesCountAndWindowTexts) {
    // The leftover key also shows the file order: a key that already exists keeps its place, and
    // new keys follow behind it.
    SettingsFile settings = settingsWith({{"eperiod5", text("1 1 1 1 1 1")}});
    ExclusionSettings::storePeriods(
        settings, std::vector<Period>{window(0, 9, 0, 4, 17, 30), window(6, 0, 5, 6, 23, 59)});
    ASSERT_TRUE(settings.save());
    // A key beyond the count stays from the earlier write; readers never reach it.
    EXPECT_EQ(fileLines(device.settingsPath()),
              (std::vector<std::string>{"eperiod5=s:1 1 1 1 1 1", "eperiodcount=i:2",
                                        "eperiod0=s:0 9 0 4 17 30", "eperiod1=s:6 0 5 6 23 59"}));
    EXPECT_EQ(ExclusionSettings::loadPeriods(SettingsFile::loadFrom(device.settingsPath())).size(),
              2u);
}

TEST_F(ExclusionSettingsTest, StoredListLoadsBackWithContactsFirst) {
    const std::int32_t ann = device.addContact("Ann", "Lee", std::nullopt, {"+65 9123 4567"});
    SettingsFile settings = settingsWith({});
    // The number is stored before the contact but loads after it, because the file keeps two
    // separate lists. The order within each list survives, the order between them does not.
    const std::vector<Person> entries = {
        bareNumber("555", window(1, 8, 0, 1, 9, 0)),
        contact(ann, "Ann Lee", "+6591234567", window(0, 9, 0, 4, 17, 30)),
    };
    ExclusionSettings::storeEntries(settings, entries);
    ASSERT_TRUE(settings.save());
    // Loads a second object from disk, so the test proves what the file holds and not what the
    // first object still had in memory.
    SettingsFile again = SettingsFile::loadFrom(device.settingsPath());
    EXPECT_EQ(describe(ExclusionSettings::loadEntries(again, *book(), Naming::FirstOrLast)),
              (std::vector<std::string>{
                  "Ann Lee|" + std::to_string(ann) + "|+6591234567|0 9 0 4 17 30",
                  "555|-1|555|1 8 0 1 9 0",
              }));
}

// --- The application's whole write ---------------------------------------------

class SavedStateTest : public ExclusionSettingsTest {
protected:
    // The earlier contents matter because a store removes some keys, leaves others alone and
    // overwrites the rest. Save is checked with EXPECT since this function returns a value; tests
    // that need typed access ignore the lines and load the file again.
    std::vector<std::string> storeOver(const Entries& before, const SavedState& state) {
        SettingsFile settings = settingsWith(before);
        state.store(settings);
        EXPECT_TRUE(settings.save());
        return fileLines(device.settingsPath());
    }
};

TEST_F(SavedStateTest, FixedStartDateWritesEveryKeyInOrder) {
    // Sets each field that leads to a key, so the expected lines fix the key order and the node
    // types together. The billing day is 0 here and no "cycleday" line is expected, because a
    // fixed start date does not write that key.
    SavedState state;
    state.callQuota = 300;
    state.saveFromDate = RangeMode::FixedStartDate;
    state.from = 1700000000.5;
    state.cycleDay = 0;
    state.badgeType = BadgeType::BothLeft;
    state.messageType = CallType::Outgoing;
    state.selectedPersonNumber = "+6591234567";
    state.billingPlan = 7;
    state.excludedEntries = {bareNumber("1800*"), contact(7, "Ann Lee", "+6598765432")};
    state.excludedPeriods = {window(0, 9, 0, 4, 17, 30)};
    state.nearestMin = false;
    // The types are not uniform: the badge type is an integer, the message type is the text "2"
    // and the minute setting is the text "NO". An exact comparison keeps a change of type from
    // passing unnoticed.
    EXPECT_EQ(storeOver({}, state), (std::vector<std::string>{
                                        "callquota=i:300",
                                        "lastfromdate=r:1700000000.500000",
                                        "badgetype=i:4",
                                        "messagetype=s:2",
                                        "lastrecordnumber=s:+6591234567",
                                        "billingplan=i:7",
                                        "epersoncount=i:1",
                                        "epersoncountNA=i:1",
                                        "epersonNA0=s:1800*",
                                        "epersonperiodepersonNA0=s:X",
                                        "eperson0=i:7",
                                        "epersonnum0=s:+6598765432",
                                        "epersonperiodeperson0=s:X",
                                        "eperiodcount=i:1",
                                        "eperiod0=s:0 9 0 4 17 30",
                                        "nearestmin=s:NO",
                                    }));
}

TEST_F(SavedStateTest, FixedStartDateRemovesCycleModeAndKeepsCycleDay) {
    SavedState state;
    state.saveFromDate = RangeMode::FixedStartDate;
    state.from = 86400.25;
    // Starts from a file in billing cycle mode. The switch to a fixed start must take away the
    // mode mark but leave the billing day 20 in the file.
    storeOver({{"cyclemode", text("Y")}, {"cycleday", text("20")}}, state);
    SettingsFile settings = SettingsFile::loadFrom(device.settingsPath());
    EXPECT_FALSE(settings.contains("cyclemode"));
    EXPECT_EQ(settings.textValue("cycleday"), "20");
    // The start is stored as a real so that its fraction survives. The quarter in 86400.25 is
    // exact in binary, and a missing key would read as 0 below and fail.
    EXPECT_FALSE(settings.isIntegerNode("lastfromdate"));
    EXPECT_DOUBLE_EQ(settings.realValue("lastfromdate").value_or(0), 86400.25);
}

// The mode mark depends on the badge. With a badge type other than 3 it is written as "Y"; with 3
// the store neither adds nor removes it, so the result depends on what the file held before.
TEST_F(SavedStateTest, BillingCycleModeRules) {
    struct Case {
        const char* name;
        std::int32_t badgeType;
        bool cycleModeBefore;
        std::optional<std::string> cycleModeAfter;
    };
    const Case cases[] = {
        {"badge on", 0, false, "Y"},
        {"badge on, already cycle mode", 5, true, "Y"},
        {"badge off", 3, false, std::nullopt},
        {"badge off keeps an earlier mark", 3, true, "Y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SavedState state;
        state.saveFromDate = RangeMode::BillingCycle;
        state.cycleDay = 15;
        state.badgeType = SettingsCodes::badgeType(c.badgeType);
        // The file begins with a fixed start date, which must go, and with billing day 3, which
        // must be replaced by the text "15".
        Entries before = {{"lastfromdate", "<real>1700000000.5</real>"}, {"cycleday", text("3")}};
        if (c.cycleModeBefore) {
            before.emplace_back("cyclemode", text("Y"));
        }
        storeOver(before, state);
        SettingsFile settings = SettingsFile::loadFrom(device.settingsPath());
        EXPECT_FALSE(settings.contains("lastfromdate"));
        EXPECT_EQ(settings.textValue("cycleday"), "15");
        EXPECT_FALSE(settings.isIntegerNode("cycleday"));
        // Compares two optionals, so an expected nullopt passes when the key is absent.
        EXPECT_EQ(settings.textValue("cyclemode"), c.cycleModeAfter);
        EXPECT_EQ(settings.integerValue("badgetype"), c.badgeType);
    }
}

TEST_F(SavedStateTest, MessageTypeOnlyForKnownCallTypes) {
    // The file holds "1" before each store. The codes 3 and -1 have no call type that is written,
    // so the expected "1" is the old value left in place, while 0 and 2 replace it.
    const std::pair<std::int32_t, std::string> cases[] = {
        {0, "0"}, {1, "1"}, {2, "2"}, {3, "1"}, {-1, "1"}};
    for (const auto& [messageType, expected] : cases) {
        SCOPED_TRACE(messageType);
        SavedState state;
        state.messageType = SettingsCodes::callType(messageType);
        storeOver({{"messagetype", text("1")}}, state);
        SettingsFile settings = SettingsFile::loadFrom(device.settingsPath());
        EXPECT_EQ(settings.textValue("messagetype"), expected);
        EXPECT_FALSE(settings.isIntegerNode("messagetype"));
    }
    // Without an earlier key, an unknown code must not create one either.
    SavedState unknown;
    unknown.messageType = SettingsCodes::callType(7);
    storeOver({}, unknown);
    EXPECT_FALSE(SettingsFile::loadFrom(device.settingsPath()).contains("messagetype"));
}

TEST_F(SavedStateTest, ContactFilterAndNearestMinute) {
    SavedState state;
    // Having no selected number removes the key and does not store an empty text. The minute
    // setting is overwritten in both directions, here from "NO" to "YES".
    state.selectedPersonNumber.reset();
    state.nearestMin = true;
    storeOver({{"lastrecordnumber", text("+6591234567")}, {"nearestmin", text("NO")}}, state);
    SettingsFile settings = SettingsFile::loadFrom(device.settingsPath());
    EXPECT_FALSE(settings.contains("lastrecordnumber"));
    EXPECT_EQ(settings.textValue("nearestmin"), "YES");
}

TEST_F(SavedStateTest, ShorterListsLeaveOldKeysBeyondTheCounts) {
    SavedState state;
    // The state has one bare number, no contacts and no periods, while the file comes from a
    // longer list.
    state.excludedEntries = {bareNumber("555")};
    storeOver({{"epersoncount", integer(2)},
               {"eperson0", integer(4)},
               {"epersonnum0", text("1")},
               {"eperson1", integer(5)},
               {"epersonnum1", text("2")},
               {"eperiodcount", integer(1)},
               {"eperiod0", text("0 9 0 4 17 30")}},
              state);
    SettingsFile settings = SettingsFile::loadFrom(device.settingsPath());
    // The zero counts have to be written out. Without them the old count of 2 would stay and the
    // leftover eperson0 and eperson1 would count as entries again.
    EXPECT_EQ(settings.integerValue("epersoncount"), 0);
    EXPECT_EQ(settings.integerValue("epersoncountNA"), 1);
    EXPECT_EQ(settings.integerValue("eperiodcount"), 0);
    EXPECT_TRUE(ExclusionSettings::loadPeriods(settings).empty());
    EXPECT_EQ(describe(ExclusionSettings::loadEntries(settings, *book(),
                                                      Naming::FirstLastOrOrganization)),
              std::vector<std::string>{"555|-1|555|none"});
}

}  // namespace

}  // namespace tollmeter::test
