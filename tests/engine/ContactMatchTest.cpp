// Which contact a stored call belongs to, through everything that counts:
// the totals with their call lists, the per-person totals, the persons of
// the store, the excluded contact entries and the badge. The numbers of the
// calls are read in the phone's region, taken from the locale variables
// (locales that are not generated on a fresh machine), and short numbers
// match only themselves.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/CallHelper.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestDevice.h"

namespace tollmeter::test {

namespace {

constexpr std::int32_t kIn = CallRecord::kIncoming;
constexpr TimePoint kCallDate = 1'700'000'000;
constexpr std::int64_t kDuration = 125;

struct Contact {
    std::string first;
    std::string last;
    std::string number;
};

// One incoming call of kDuration seconds in the call store of a device with
// the given contacts, under the given locale variables.
class ContactMatch {
public:
    ContactMatch(const ScopedEnvironment::Entries& locale, const std::vector<Contact>& contacts)
        : m_environment(ScopedEnvironment::locale(locale)) {
        m_device.seed();
        for (const Contact& contact : contacts) {
            const std::int32_t id =
                m_device.addContact(contact.first, contact.last, std::nullopt, {contact.number});
            Person entry;
            entry.setName(contact.first + " " + contact.last);
            entry.setRecordID(id);
            entry.addNumber(contact.number);
            m_entries.push_back(std::move(entry));
        }
    }

    void call(const std::string& number) {
        m_device.addStoredCall(number, kCallDate, kDuration, kIn);
    }

    // The name the call list gives the call's person.
    std::string recordName() {
        std::vector<CallRecord> records;
        EXPECT_TRUE(CallHelper::countIncomingFrom(0, kCallDate, nullptr, {}, 0, &records));
        return records.size() == 1 ? records[0].person().name() : "(no record)";
    }

    // The names of the per-person totals, each with its seconds.
    std::vector<std::pair<std::string, std::int64_t>> groups() {
        std::vector<Person> persons;
        std::vector<std::int64_t> counts;
        EXPECT_TRUE(CallHelper::countGroupFrom(0, kCallDate, persons, counts, {}, 0));
        std::vector<std::pair<std::string, std::int64_t>> out;
        for (size_t i = 0; i < persons.size() && i < counts.size(); ++i) {
            out.emplace_back(persons[i].name(), counts[i]);
        }
        return out;
    }

    std::vector<std::string> uniquePersons() {
        std::vector<Person> persons;
        EXPECT_TRUE(CallHelper::getUniquePerson(persons));
        std::vector<std::string> names;
        for (const Person& person : persons) {
            names.push_back(person.name());
        }
        return names;
    }

    // Seconds counted with the contact entries of `excluded` (by name).
    std::int64_t totalExcluding(const std::vector<std::string>& excluded) {
        const std::vector<Person> entries = entriesNamed(excluded);
        return CallHelper::countIncomingFrom(0, kCallDate, nullptr, {{}, entries}, 0, nullptr)
            .value();
    }
    std::int64_t groupedExcluding(const std::vector<std::string>& excluded) {
        const std::vector<Person> entries = entriesNamed(excluded);
        std::vector<Person> persons;
        std::vector<std::int64_t> counts;
        EXPECT_TRUE(CallHelper::countGroupFrom(0, kCallDate, persons, counts, {{}, entries}, 0));
        std::int64_t sum = 0;
        for (std::int64_t count : counts) {
            sum += count;
        }
        return sum;
    }
    std::int64_t badgeExcluding(const std::vector<std::string>& excluded) {
        const std::vector<Person> entries = entriesNamed(excluded);
        return CallHelper::countBadgeFrom(0, {{}, entries}, 0, BadgeType::IncomingTotal, 0).value();
    }

private:
    std::vector<Person> entriesNamed(const std::vector<std::string>& names) const {
        std::vector<Person> out;
        for (const Person& entry : m_entries) {
            for (const std::string& name : names) {
                if (entry.name() == name) {
                    out.push_back(entry.copy());
                }
            }
        }
        return out;
    }

    ScopedEnvironment m_environment;
    TestDevice m_device;
    std::vector<Person> m_entries;
};

// Everything that counts agrees on whom the call belongs to: `expected` is a
// contact's name or, for a caller that is no contact, the number itself.
void expectCallBelongsTo(ContactMatch& match, const std::string& number,
                         const std::string& expected, const std::vector<std::string>& contacts) {
    const bool isContact = expected != number;
    EXPECT_EQ(match.recordName(), expected);
    EXPECT_EQ(match.groups(),
              (std::vector<std::pair<std::string, std::int64_t>>{{expected, kDuration}}));
    EXPECT_EQ(match.uniquePersons(), std::vector<std::string>{expected});
    // Excluding every contact drops the call exactly when it is a contact's.
    const std::int64_t left = isContact ? 0 : kDuration;
    EXPECT_EQ(match.totalExcluding(contacts), left);
    EXPECT_EQ(match.groupedExcluding(contacts), left);
    EXPECT_EQ(match.badgeExcluding(contacts), left);
    // Excluding the other contacts leaves it counted.
    std::vector<std::string> others;
    for (const std::string& name : contacts) {
        if (name != expected) {
            others.push_back(name);
        }
    }
    EXPECT_EQ(match.totalExcluding(others), kDuration);
    EXPECT_EQ(match.badgeExcluding(others), kDuration);
}

// --- The phone region ---------------------------------------------------------------

struct RegionCase {
    const char* label;
    ScopedEnvironment::Entries locale;
    Contact contact;
    const char* call;
    const char* expected;  // the contact's name, or the call's number
};

class RegionMatchTest : public ::testing::TestWithParam<RegionCase> {};

TEST_P(RegionMatchTest, CallCountsAsTheContactOfItsRegion) {
    const RegionCase& c = GetParam();
    ContactMatch match(c.locale, {c.contact});
    match.call(c.call);
    expectCallBelongsTo(match, c.call, c.expected, {c.contact.first + " " + c.contact.last});
}

const Contact kMeiTan{"Mei", "Tan", "+65 9123 4567"};
const Contact kJuergen{"J\u00fcrgen", "Wei\u00df", "+49 30 1234567"};

INSTANTIATE_TEST_SUITE_P(
    Locales, RegionMatchTest,
    ::testing::Values(
        RegionCase{
            "SingaporeLocalNumber", {{"LANG", "en_SG.UTF-8"}}, kMeiTan, "91234567", "Mei Tan"},
        RegionCase{"SingaporeContactSavedLocally",
                   {{"LANG", "en_SG.UTF-8"}},
                   {"Mei", "Tan", "9123 4567"},
                   "+6591234567",
                   "Mei Tan"},
        RegionCase{"GermanNationalNumber",
                   {{"LANG", "de_DE.UTF-8"}},
                   kJuergen,
                   "030 1234567",
                   "J\u00fcrgen Wei\u00df"},
        RegionCase{"TelephoneVariableChoosesTheRegion",
                   {{"LANG", "en_US.UTF-8"}, {"LC_TELEPHONE", "de_DE.UTF-8"}},
                   kJuergen,
                   "030 1234567",
                   "J\u00fcrgen Wei\u00df"},
        RegionCase{"AllOverTelephone",
                   {{"LC_TELEPHONE", "de_DE.UTF-8"}, {"LC_ALL", "en_SG.UTF-8"}},
                   kMeiTan,
                   "91234567",
                   "Mei Tan"},
        RegionCase{"ElsewhereTheLocalNumberIsAnother",
                   {{"LANG", "en_US.UTF-8"}},
                   kMeiTan,
                   "91234567",
                   "91234567"},
        RegionCase{"CatalogueLanguageDoesNotChooseTheRegion",
                   {{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "en_SG.UTF-8"}, {"LANGUAGE", "de"}},
                   kMeiTan,
                   "91234567",
                   "91234567"}),
    [](const ::testing::TestParamInfo<RegionCase>& param) {
        return std::string(param.param.label);
    });

// --- Short numbers --------------------------------------------------------------------

struct ShortCase {
    const char* label;
    const char* call;
    const char* expected;  // the contact's name, or the call's number
};

class ShortNumberMatchTest : public ::testing::TestWithParam<ShortCase> {};

TEST_P(ShortNumberMatchTest, ShortNumbersMatchOnlyThemselves) {
    const ShortCase& c = GetParam();
    // Short contacts first: book order must not help them.
    const std::vector<Contact> contacts = {{"Emergency", "Line", "999"},
                                           {"Free", "Hotline", "1800"},
                                           {"Ann", "Lee", "+65 6123 4999"},
                                           {"Dee", "Koh", "2345678"}};
    ContactMatch match({{"LANG", "en_SG.UTF-8"}}, contacts);
    match.call(c.call);
    expectCallBelongsTo(match, c.call, c.expected,
                        {"Emergency Line", "Free Hotline", "Ann Lee", "Dee Koh"});
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, ShortNumberMatchTest,
    ::testing::Values(ShortCase{"ShortNumberFindsTheSameShortNumber", "999", "Emergency Line"},
                      ShortCase{"ShortNumberWithCountryCode", "+65 999", "Emergency Line"},
                      ShortCase{"ShortCallIsNotTheLongContactEndingInIt", "4999", "4999"},
                      ShortCase{"SixDigitsAreShort", "234999", "234999"},
                      ShortCase{"ShortContactFindsItself", "1800", "Free Hotline"},
                      ShortCase{"ShortContactIsNotEveryCallEndingInIt", "65551800", "65551800"},
                      ShortCase{"ShortContactIsNotAnInternationalCallEndingInIt", "+65 6555 1800",
                                "+65 6555 1800"},
                      ShortCase{"LongNumberInternational", "+65 6123 4999", "Ann Lee"},
                      ShortCase{"LongNumberLocal", "61234999", "Ann Lee"},
                      ShortCase{"SevenDigitCallEndsALongContact", "1234999", "Ann Lee"},
                      ShortCase{"LongCallEndsInASevenDigitContact", "+65 6234 5678", "Dee Koh"},
                      ShortCase{"SevenDigitContactItself", "2345678", "Dee Koh"}),
    [](const ::testing::TestParamInfo<ShortCase>& param) {
        return std::string(param.param.label);
    });

}  // namespace

}  // namespace tollmeter::test
