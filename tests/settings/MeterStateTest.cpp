/*
 * Tests how the meter's state is decoded from the settings file and the address book, and what it
 * writes back. Tables of raw property list entries are written to a test device and loaded, and
 * the fields are compared with expected codes, so each table doubles as a record of the decoding
 * rules. The time range is computed against a fixed current time in a fixed time zone. Tests that
 * use contacts reset the shared address book after adding them, and changes reach the file only
 * through store() followed by save().
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/AddressBook.h"
#include "platform/PrivateFile.h"
#include "settings/MeterState.h"
#include "settings/SettingsCodes.h"
#include "settings/SettingsFile.h"
#include "tests/support/TestDevice.h"

namespace tollmeter::test {

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// A file that cannot be read gives a marker text, so a comparison with real contents fails
// readably. Two unreadable files would compare equal, which is why the callers assert the save
// first.
std::string bytesOf(const std::filesystem::path& path) {
    return PrivateFile::read(path).value_or("<missing>");
}

class MeterStateTest : public ::testing::Test {
protected:
    // The billing day is a local calendar date, so the zone is pinned to get the same range on any
    // machine. Singapore is eight hours ahead of UTC and has no daylight saving.
    MeterStateTest() : zone("Asia/Singapore") {}

    // A state loaded from a settings file with these entries.
    MeterState loadedFrom(const Entries& entries) {
        // The file must be written first, since SettingsFile::load() takes no path and reads the
        // device's current settings. Only load() runs here; the range fields need loadRange() as
        // well.
        device.writeSettings(entries);
        MeterState state;
        state.load(SettingsFile::load());
        return state;
    }

    // Declared before the device, so it is built first and destroyed last, and the zone holds for
    // the device's whole life.
    ScopedTimeZone zone;
    TestDevice device;
};

// --- Decoding at set-up ----------------------------------------------------------

// The fields of one settings file as set-up decodes them.
struct FieldsCase {
    // Becomes part of the GoogleTest name, which allows letters and digits but no blanks, and has
    // to be unique within its table.
    const char* name;
    Entries entries;
    // Expected values are plain codes and not enumerators, so the table shows the numbers of the
    // file format.
    std::int32_t messageType;
    bool nearestMin;
    std::int32_t billingPlan;
    std::int32_t badgeType;
    std::int32_t callquota;
};

class MeterStateFieldsTest : public MeterStateTest,
                             public ::testing::WithParamInterface<FieldsCase> {};

TEST_P(MeterStateFieldsTest, DecodesEachKeyOrTakesItsDefault) {
    const FieldsCase& c = GetParam();
    const MeterState state = loadedFrom(c.entries);
    EXPECT_EQ(SettingsCodes::code(state.messageType), c.messageType);
    EXPECT_EQ(state.nearestMin, c.nearestMin);
    EXPECT_EQ(state.billingPlan, c.billingPlan);
    EXPECT_EQ(SettingsCodes::code(state.badgeType), c.badgeType);
    EXPECT_EQ(state.callquota, c.callquota);
    // None of the cases stores a "lastrecordnumber", so no contact may be selected.
    EXPECT_FALSE(state.selectedPerson.has_value());
}

// Numbers are read from the start of a text: " 2" gives 2 and "90 mins" gives 90, while a text
// without digits gives 0. A quota of 9999999999 stops at 2147483647 instead of wrapping to
// 1410065407. In the last case a present value of the wrong type is not the same as an absent key:
// the message type becomes 2 instead of 0, and the minute setting false instead of true.
INSTANTIATE_TEST_SUITE_P(
    Keys, MeterStateFieldsTest,
    ::testing::Values(
        FieldsCase{"NoKeys", {}, 0, true, 0, 0, 0},
        FieldsCase{"AllAsWritten",
                   {{"messagetype", "<string>1</string>"},
                    {"nearestmin", "<string>NO</string>"},
                    {"billingplan", "<integer>3</integer>"},
                    {"badgetype", "<integer>5</integer>"},
                    {"callquota", "<integer>250</integer>"}},
                   1,
                   false,
                   3,
                   5,
                   250},
        FieldsCase{"NumbersAsTexts",
                   {{"billingplan", "<string>4</string>"},
                    {"badgetype", "<string> 2</string>"},
                    {"callquota", "<string>90 mins</string>"}},
                   0,
                   true,
                   4,
                   2,
                   90},
        FieldsCase{
            "WordsForNumbers",
            {{"billingplan", "<string>plan</string>"}, {"callquota", "<string>many</string>"}},
            0,
            true,
            0,
            0,
            0},
        FieldsCase{"NegativeQuota", {{"callquota", "<integer>-5</integer>"}}, 0, true, 0, 0, -5},
        FieldsCase{"QuotaBeyond32Bits",
                   {{"callquota", "<integer>9999999999</integer>"}},
                   0,
                   true,
                   0,
                   0,
                   2147483647},
        FieldsCase{
            "NotATextOrNumber",
            {{"messagetype", "<dict/>"}, {"nearestmin", "<array/>"}, {"billingplan", "<dict/>"}},
            2,
            false,
            0,
            0,
            0}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(MeterStateTest, AnUnreadableFileGivesTheDefaults) {
    device.writeFile(device.settingsPath(), "not a property list");
    MeterState state;
    // Fields are set away from their defaults first, so the test shows that loading overwrites
    // them even when the file cannot be parsed.
    state.messageType = CallType::Outgoing;
    state.callquota = 40;
    state.nearestMin = false;
    state.load(SettingsFile::load());
    EXPECT_EQ(state.messageType, CallType::Both);
    EXPECT_EQ(state.callquota, 0);
    EXPECT_TRUE(state.nearestMin);
    EXPECT_TRUE(state.periodArray.empty());
    EXPECT_TRUE(state.excludedPersonArray.empty());
}

// One stored "messagetype" (nullopt: absent), its call type and what the
// departure writes back.
struct MessageTypeCase {
    const char* name;
    std::optional<std::string> stored;
    std::int32_t messageType;
    // The text expected in the file after the write. It differs from the stored value where
    // decoding folded an unusual value into code 2.
    const char* written;
};

class MeterStateMessageTypeTest : public MeterStateTest,
                                  public ::testing::WithParamInterface<MessageTypeCase> {};

TEST_P(MeterStateMessageTypeTest, DecodesAndWritesBackItsOwnCoding) {
    const MessageTypeCase& c = GetParam();
    Entries entries;
    // Leaves the key out for the absent case, which decodes to 0, unlike a present value that is
    // not understood.
    if (c.stored) {
        entries.emplace_back("messagetype", *c.stored);
    }
    const MeterState state = loadedFrom(entries);
    EXPECT_EQ(SettingsCodes::code(state.messageType), c.messageType);
    // Storing works on a fresh copy of the file, so keys that the state does not touch are carried
    // along into the save.
    SettingsFile settings = SettingsFile::load();
    state.store(settings);
    ASSERT_TRUE(settings.save());
    EXPECT_EQ(SettingsFile::load().textValue("messagetype"), std::optional<std::string>(c.written));
}

// Only an exact 0 or 1, as text or integer, keeps its meaning; the other present values here
// decode to 2. The match is stricter than for the numeric keys: " 1" with a blank gives 2,
// although " 2" is accepted as a badge type. The write then replaces the odd value, so "7" becomes
// "2" in the file.
INSTANTIATE_TEST_SUITE_P(
    Values, MeterStateMessageTypeTest,
    ::testing::Values(MessageTypeCase{"Absent", std::nullopt, 0, "0"},
                      MessageTypeCase{"Zero", "<string>0</string>", 0, "0"},
                      MessageTypeCase{"One", "<string>1</string>", 1, "1"},
                      MessageTypeCase{"Two", "<string>2</string>", 2, "2"},
                      MessageTypeCase{"OtherDigit", "<string>7</string>", 2, "2"},
                      MessageTypeCase{"Empty", "<string></string>", 2, "2"},
                      MessageTypeCase{"OneWithBlank", "<string> 1</string>", 2, "2"},
                      MessageTypeCase{"Word", "<string>incoming</string>", 2, "2"},
                      MessageTypeCase{"IntegerOne", "<integer>1</integer>", 1, "1"},
                      MessageTypeCase{"IntegerZero", "<integer>0</integer>", 0, "0"},
                      MessageTypeCase{"Real", "<real>1.0</real>", 2, "2"},
                      MessageTypeCase{"NotAText", "<true/>", 2, "2"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(MeterStateTest, AnOutOfRangeCallTypeLeavesTheStoredKeyAsItWas) {
    device.writeSettings({{"messagetype", "<string>7</string>"}});
    MeterState state;
    // The state is not loaded from the file, because loading would turn the stored "7" into code
    // 2. Code 5 has no call type to write, so the store must leave the old text untouched.
    state.messageType = SettingsCodes::callType(5);
    SettingsFile settings = SettingsFile::load();
    state.store(settings);
    ASSERT_TRUE(settings.save());
    EXPECT_EQ(SettingsFile::load().textValue("messagetype"), std::optional<std::string>("7"));
}

// --- The saved contact -----------------------------------------------------------

// A "lastrecordnumber" over an address book of Ann Lee (5550001), Bo
// (5550002, a first name alone), Chan (5550003, a last name alone) and an
// organization without names (5550004), and the contact it gives.
struct ContactCase {
    const char* name;
    std::optional<std::string> stored;
    // False means that no contact may be selected at all, and then the two fields below are not
    // looked at.
    bool selected;
    const char* personName;
    bool fromBook;  // the record of the book's contact, else none
};

class MeterStateContactTest : public MeterStateTest,
                              public ::testing::WithParamInterface<ContactCase> {
protected:
    // Runs after the fixture is built and before the test body, so the contacts exist by the time
    // the body resets the shared book.
    void SetUp() override {
        device.seed();
        ids = {device.addContact("Ann", "Lee", std::nullopt, {"5550001"}),
               device.addContact("Bo", std::nullopt, std::nullopt, {"5550002"}),
               device.addContact(std::nullopt, "Chan", std::nullopt, {"5550003"}),
               device.addContact(std::nullopt, std::nullopt, "Acme Ltd", {"5550004"})};
    }

    std::vector<std::int32_t> ids;
};

TEST_P(MeterStateContactTest, RebuildsTheContactOfTheStoredNumber) {
    const ContactCase& c = GetParam();
    Entries entries;
    if (c.stored) {
        entries.emplace_back("lastrecordnumber", *c.stored);
    }
    device.writeSettings(entries);
    // The shared book outlives a single test and could still hold the contacts of an earlier
    // device. It has to be dropped after the contacts are added and before load() looks up the
    // number.
    AddressBook::resetShared();
    MeterState state;
    state.load(SettingsFile::load());
    // Has to stop on a mismatch, because the code below dereferences the contact.
    ASSERT_EQ(state.selectedPerson.has_value(), c.selected);
    if (!c.selected) {
        EXPECT_EQ(state.personFilter(), nullptr);
        return;
    }
    const Person& person = *state.selectedPerson;
    // The filter points at the state's own contact and not at a copy, so it is valid only while
    // the state lives and the contact stays selected.
    EXPECT_EQ(state.personFilter(), &person);
    EXPECT_EQ(person.name(), c.personName);
    // The contact carries just the stored number, not the other numbers of its record. Reading the
    // key as text also covers the integer case, where 5550001 comes back as its digits.
    EXPECT_EQ(person.numSet(),
              std::vector<std::string>{*SettingsFile::load().textValue("lastrecordnumber")});
    if (c.fromBook) {
        // Looks the number up again to get the expected record ID, so the test does not depend on
        // how the device numbers its records.
        const ABRecord* record =
            AddressBook::shared().findPersonMatchingPhoneNumber(person.getFirstNumber());
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(person.recordID(), record->recordID);
    } else {
        EXPECT_EQ(person.recordID(), Person::kNoRecord);
    }
}

// A number that is not in the book still selects a contact, with the number as its name and no
// record. A number that belongs to an organization without personal names selects nobody, although
// the record is found.
INSTANTIATE_TEST_SUITE_P(
    Numbers, MeterStateContactTest,
    ::testing::Values(
        ContactCase{"Absent", std::nullopt, false, "", false},
        ContactCase{"FirstAndLast", "<string>5550001</string>", true, "Ann Lee", true},
        ContactCase{"FirstAlone", "<string>5550002</string>", true, "Bo", true},
        ContactCase{"LastAlone", "<string>5550003</string>", true, "Chan", true},
        ContactCase{"OrganizationAlone", "<string>5550004</string>", false, "", false},
        ContactCase{"NoLongerInTheBook", "<string>5550099</string>", true, "5550099", false},
        ContactCase{"StoredAsInteger", "<integer>5550001</integer>", true, "Ann Lee", true},
        ContactCase{"NotAText", "<true/>", false, "", false}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// The contact filter is written back as the first number, and removed when
// no contact is selected.
TEST_F(MeterStateTest, TheContactFilterIsWrittenAsItsFirstNumberOrRemoved) {
    device.writeSettings({{"lastrecordnumber", "<string>5550099</string>"}});
    MeterState state;
    state.load(SettingsFile::load());
    ASSERT_TRUE(state.selectedPerson.has_value());
    // A second number is added to show that only the first is written: the key stays "5550099" and
    // gains nothing from 5550100.
    state.selectedPerson->addNumber("5550100");
    SettingsFile settings = SettingsFile::load();
    state.store(settings);
    ASSERT_TRUE(settings.save());
    EXPECT_EQ(SettingsFile::load().textValue("lastrecordnumber"),
              std::optional<std::string>("5550099"));

    state.selectedPerson.reset();
    // Loads the file again so that the key is present at the start and its removal is really
    // tested.
    settings = SettingsFile::load();
    state.store(settings);
    ASSERT_TRUE(settings.save());
    EXPECT_FALSE(SettingsFile::load().contains("lastrecordnumber"));
}

// --- The range -------------------------------------------------------------------

// A start as a day of 2026 in Singapore, or the fixed start date.
struct Start {
    int month = 0;  // 0: kFixedStart
    int day = 0;
};

// An absolute time, so the zone does not shift it: in Singapore it is 08:00 on 1 January. The
// other starts are local midnights or days.
constexpr std::int64_t kFixedStart = 1767225600;  // 2026-01-01 00:00 UTC

struct RangeCase {
    const char* name;
    Entries entries;
    // Code 1 is the fixed start date and code 2 the billing cycle.
    std::int32_t saveFromDate;
    std::int32_t cycleDay;
    Start from;  // at 20 March 2026 10:00; also where the badge starts counting
};

class MeterStateRangeTest : public MeterStateTest,
                            public ::testing::WithParamInterface<RangeCase> {};

TEST_P(MeterStateRangeTest, StartsAtTheFixedDateOrTheBillingDay) {
    const RangeCase& c = GetParam();
    device.writeSettings(c.entries);
    // The time is passed in and not taken from the clock, so the expected month cannot change with
    // the day the tests run.
    const TimePoint now = localTime(2026, 3, 20, 10);
    const TimePoint from =
        c.from.month == 0 ? kFixedStart : localTime(2026, c.from.month, c.from.day);
    MeterState state;
    // Works without a load() before it, since the range takes its keys from the settings file
    // directly.
    state.loadRange(SettingsFile::load(), now);
    EXPECT_EQ(SettingsCodes::code(state.saveFromDate), c.saveFromDate);
    EXPECT_EQ(state.cycleDay, c.cycleDay);
    EXPECT_EQ(state.from, std::optional<TimePoint>(from));
    EXPECT_EQ(state.to, std::optional<TimePoint>(now));
    EXPECT_EQ(state.badgeFrom(now), std::optional<TimePoint>(from));
}

// Without the "Y" mark a stored billing day is ignored and day 1 applies. Seen from 20 March, day
// 15 has passed, so the range starts on 15 March, while day 25 is still to come and the range goes
// back to 25 February. A fixed start date wins over the mode mark; its fraction is dropped, so
// 1767225600.75 starts at 1767225600, and the billing day becomes 0.
INSTANTIATE_TEST_SUITE_P(
    Starts, MeterStateRangeTest,
    ::testing::Values(
        RangeCase{"NoKeys", {}, 2, 1, {3, 1}},
        RangeCase{"CycleDayWithoutCycleMode", {{"cycleday", "<string>15</string>"}}, 2, 1, {3, 1}},
        RangeCase{"CycleDayBeforeNow",
                  {{"cyclemode", "<string>Y</string>"}, {"cycleday", "<string>15</string>"}},
                  2,
                  15,
                  {3, 15}},
        RangeCase{"CycleDayAfterNow",
                  {{"cyclemode", "<string>Y</string>"}, {"cycleday", "<integer>25</integer>"}},
                  2,
                  25,
                  {2, 25}},
        RangeCase{"FixedStartDate",
                  {{"lastfromdate", "<real>1767225600.75</real>"},
                   {"cyclemode", "<string>Y</string>"},
                   {"cycleday", "<string>15</string>"}},
                  1,
                  0,
                  {}}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// --- The departure's write -------------------------------------------------------

// Settings files as owners leave them. Loading one and writing it back
// changes nothing: the same keys, values and bytes.
struct RoundTripCase {
    const char* name;
    Entries entries;
};

class MeterStateRoundTripTest : public MeterStateTest,
                                public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(MeterStateRoundTripTest, WritesBackTheSameBytes) {
    device.seed();
    device.addContact("Ann", "Lee", std::nullopt, {"5550001"});
    // The contact was added after the shared book may have been loaded by another test, so the
    // book must be read anew before the stored number is looked up.
    AddressBook::resetShared();
    device.writeSettings(GetParam().entries);
    // Both passes use the same time, otherwise the start of a billing cycle could differ between
    // them.
    const TimePoint now = localTime(2026, 3, 20, 10);

    // The first departure writes the file in the application's own form.
    MeterState first;
    first.load(SettingsFile::load());
    // Both loads come before the store, because the store also writes the range keys and would
    // otherwise write them from an unset range.
    first.loadRange(SettingsFile::load(), now);
    SettingsFile settings = SettingsFile::load();
    first.store(settings);
    ASSERT_TRUE(settings.save());
    // The reference is the file after the first write, not the raw entries. The first pass may
    // change the form of a value, such as "incoming" becoming "2"; from then on nothing may
    // change.
    const std::string written = bytesOf(device.settingsPath());

    MeterState second;
    second.load(SettingsFile::load());
    second.loadRange(SettingsFile::load(), now);
    EXPECT_EQ(second.messageType, first.messageType);
    EXPECT_EQ(second.nearestMin, first.nearestMin);
    EXPECT_EQ(second.billingPlan, first.billingPlan);
    EXPECT_EQ(second.badgeType, first.badgeType);
    EXPECT_EQ(second.callquota, first.callquota);
    EXPECT_EQ(second.saveFromDate, first.saveFromDate);
    // Catches a lost mode mark: without it the second load would fall back to day 1 instead of the
    // stored day 9.
    EXPECT_EQ(second.cycleDay, first.cycleDay);
    EXPECT_EQ(second.from, first.from);
    // Only the sizes are compared here. A difference inside a period or an entry would show in the
    // byte comparison at the end.
    EXPECT_EQ(second.periodArray.size(), first.periodArray.size());
    EXPECT_EQ(second.excludedPersonArray.size(), first.excludedPersonArray.size());
    EXPECT_EQ(second.selectedPerson.has_value(), first.selectedPerson.has_value());
    settings = SettingsFile::load();
    second.store(settings);
    ASSERT_TRUE(settings.save());
    // Comparing bytes also covers key order and node types, which the field comparisons above
    // cannot see.
    EXPECT_EQ(bytesOf(device.settingsPath()), written);
}

// The files cover an empty dictionary, a billing cycle with exclusions, a fixed start with a
// contact from the book, a badge type of 3 in cycle mode, and values in unusual forms next to a
// key the state does not know.
INSTANTIATE_TEST_SUITE_P(
    Files, MeterStateRoundTripTest,
    ::testing::Values(RoundTripCase{"Empty", {}},
                      RoundTripCase{"OwnersChoices",
                                    {{"billingplan", "<integer>4</integer>"},
                                     {"callquota", "<integer>100</integer>"},
                                     {"cyclemode", "<string>Y</string>"},
                                     {"cycleday", "<string>1</string>"},
                                     {"eperiodcount", "<integer>1</integer>"},
                                     {"eperiod0", "<string>5 0 0 6 23 59</string>"},
                                     {"epersoncountNA", "<integer>1</integer>"},
                                     {"epersonNA0", "<string>5550009</string>"}}},
                      RoundTripCase{"FixedStartWithContact",
                                    {{"lastfromdate", "<real>1767225600</real>"},
                                     {"messagetype", "<string>1</string>"},
                                     {"lastrecordnumber", "<string>5550001</string>"},
                                     {"nearestmin", "<string>NO</string>"},
                                     {"badgetype", "<integer>3</integer>"}}},
                      RoundTripCase{"BadgeOffInCycleMode",
                                    {{"cycleday", "<string>9</string>"},
                                     {"cyclemode", "<string>Y</string>"},
                                     {"badgetype", "<integer>3</integer>"}}},
                      RoundTripCase{"OddValues",
                                    {{"messagetype", "<string>incoming</string>"},
                                     {"billingplan", "<string>2</string>"},
                                     {"lastrecordnumber", "<string>5550099</string>"},
                                     {"unrelated", "<string>kept</string>"}}}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

}  // namespace

}  // namespace tollmeter::test
