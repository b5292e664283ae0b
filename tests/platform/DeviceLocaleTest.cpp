// The phone's locale from the environment: the parser of locale names, the
// precedence of the variables per category, the phone region, and the ICU
// locales of dates and collation. The locales used here (en_SG, de_DE, sv_SE)
// are not generated on a fresh Debian machine: none of this may depend on the
// C library knowing them.

#include <gtest/gtest.h>
#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/AddressBook.h"
#include "platform/DeviceLocale.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestDevice.h"

namespace tollmeter::test {

namespace {

using Category = DeviceLocale::Category;

std::string utf8(const icu::UnicodeString& text) {
    // toUTF8String() appends to its argument, so the string has to start out empty.
    std::string out;
    text.toUTF8String(out);
    return out;
}

// --- Locale names ------------------------------------------------------------------

struct NameCase {
    // Becomes the last part of the test's name, so it must be unique within the table and made of
    // letters and digits.
    const char* label;
    const char* name;
    // Without a value, parse() is expected to refuse the name.
    std::optional<DeviceLocale::PosixName> parts;
    // Expected for refused names as well, since icuLocale() answers them with en_US_POSIX rather
    // than with an error.
    const char* icuName;
};

class LocaleNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(LocaleNameTest, PartsAndICULocale) {
    const NameCase& c = GetParam();
    const std::optional<DeviceLocale::PosixName> parts = DeviceLocale::parse(c.name);
    // Both sides have a value or neither has one once this holds, so the block below can read
    // c.parts without a check of its own.
    ASSERT_EQ(parts.has_value(), c.parts.has_value());
    if (parts) {
        EXPECT_EQ(parts->language, c.parts->language);
        EXPECT_EQ(parts->territory, c.parts->territory);
        EXPECT_EQ(parts->codeset, c.parts->codeset);
        EXPECT_EQ(parts->modifier, c.parts->modifier);
    }
    EXPECT_STREQ(DeviceLocale::icuLocale(c.name).getName(), c.icuName);
}

using Parts = DeviceLocale::PosixName;

// The parts keep what was written, except that the territory is put in upper case: "en_sg.utf8"
// gives SG but leaves the codeset as "utf8". The ICU name drops the codeset and translates the
// modifier: "latin" becomes the script in sr_Latn_RS, "valencia" the variant in ca_ES_VALENCIA,
// and "euro" vanishes. A bare "@" with nothing after it makes the whole name invalid.
INSTANTIATE_TEST_SUITE_P(
    Names, LocaleNameTest,
    ::testing::Values(
        NameCase{"LanguageTerritoryCodeset", "de_DE.UTF-8", Parts{"de", "DE", "UTF-8", ""},
                 "de_DE"},
        NameCase{"Singapore", "en_SG.UTF-8", Parts{"en", "SG", "UTF-8", ""}, "en_SG"},
        NameCase{"WithoutCodeset", "en_SG", Parts{"en", "SG", "", ""}, "en_SG"},
        NameCase{"LanguageOnly", "de", Parts{"de", "", "", ""}, "de"},
        NameCase{"LowerCaseTerritory", "en_sg.utf8", Parts{"en", "SG", "utf8", ""}, "en_SG"},
        NameCase{"NumericRegion", "es_419.UTF-8", Parts{"es", "419", "UTF-8", ""}, "es_419"},
        NameCase{"ScriptModifier", "sr_RS@latin", Parts{"sr", "RS", "", "latin"}, "sr_Latn_RS"},
        NameCase{"EuroModifierIsACodesetChoice", "de_DE@euro", Parts{"de", "DE", "", "euro"},
                 "de_DE"},
        NameCase{"VariantModifier", "ca_ES.UTF-8@valencia", Parts{"ca", "ES", "UTF-8", "valencia"},
                 "ca_ES_VALENCIA"},
        NameCase{"ThreeLetterLanguage", "ast_ES.UTF-8", Parts{"ast", "ES", "UTF-8", ""}, "ast_ES"},
        NameCase{"PlainC", "C", std::nullopt, "en_US_POSIX"},
        NameCase{"CWithCodeset", "C.UTF-8", std::nullopt, "en_US_POSIX"},
        NameCase{"POSIX", "POSIX", std::nullopt, "en_US_POSIX"},
        NameCase{"Empty", "", std::nullopt, "en_US_POSIX"},
        NameCase{"LanguageTagIsNotALocaleName", "de-DE", std::nullopt, "en_US_POSIX"},
        NameCase{"ThreeLetterTerritory", "en_SGP", std::nullopt, "en_US_POSIX"},
        NameCase{"Path", "../../etc/passwd", std::nullopt, "en_US_POSIX"},
        NameCase{"OneLetter", "x", std::nullopt, "en_US_POSIX"},
        NameCase{"EmptyModifier", "de_DE@", std::nullopt, "en_US_POSIX"}),
    [](const ::testing::TestParamInfo<NameCase>& param) { return std::string(param.param.label); });

// --- Precedence ---------------------------------------------------------------------

struct PrecedenceCase {
    const char* label;
    ScopedEnvironment::Entries environment;
    // The four names expected per category, as the variables spell them; an empty string means
    // that no variable decided.
    const char* time;
    const char* collate;
    const char* telephone;
    const char* messages;
};

class LocalePrecedenceTest : public ::testing::TestWithParam<PrecedenceCase> {};

TEST_P(LocalePrecedenceTest, AllThenTheCategoryThenLang) {
    const PrecedenceCase& c = GetParam();
    // Has to outlive the four lookups below, which read the environment. The case without any
    // entries expects four empty names, so it also relies on the machine's own locale variables
    // being out of the way.
    ScopedEnvironment environment(ScopedEnvironment::locale(c.environment));
    EXPECT_EQ(DeviceLocale::environmentName(Category::Time), c.time);
    EXPECT_EQ(DeviceLocale::environmentName(Category::Collate), c.collate);
    EXPECT_EQ(DeviceLocale::environmentName(Category::Telephone), c.telephone);
    EXPECT_EQ(DeviceLocale::environmentName(Category::Messages), c.messages);
}

// With LC_ALL and LC_TIME both empty and LANG at de_DE.UTF-8, the time lookup passes over the two
// empty ones and ends at LANG. A "C" in LC_ALL is different: it is a real choice, returned as "C",
// and hides the German LANG and LC_TIME.
INSTANTIATE_TEST_SUITE_P(
    Variables, LocalePrecedenceTest,
    ::testing::Values(
        PrecedenceCase{"Nothing", {}, "", "", "", ""},
        PrecedenceCase{"LangAlone",
                       {{"LANG", "en_SG.UTF-8"}},
                       "en_SG.UTF-8",
                       "en_SG.UTF-8",
                       "en_SG.UTF-8",
                       "en_SG.UTF-8"},
        PrecedenceCase{"EachCategoryOverLang",
                       {{"LANG", "en_US.UTF-8"},
                        {"LC_TIME", "de_DE.UTF-8"},
                        {"LC_COLLATE", "sv_SE.UTF-8"},
                        {"LC_TELEPHONE", "en_SG.UTF-8"},
                        {"LC_MESSAGES", "fr_FR.UTF-8"}},
                       "de_DE.UTF-8",
                       "sv_SE.UTF-8",
                       "en_SG.UTF-8",
                       "fr_FR.UTF-8"},
        PrecedenceCase{"OtherCategoriesDoNotCount",
                       {{"LANG", "en_US.UTF-8"},
                        {"LC_CTYPE", "de_DE.UTF-8"},
                        {"LC_NUMERIC", "de_DE.UTF-8"},
                        {"LC_ADDRESS", "de_DE.UTF-8"}},
                       "en_US.UTF-8",
                       "en_US.UTF-8",
                       "en_US.UTF-8",
                       "en_US.UTF-8"},
        PrecedenceCase{"AllOverEverything",
                       {{"LANG", "en_US.UTF-8"},
                        {"LC_TIME", "de_DE.UTF-8"},
                        {"LC_TELEPHONE", "de_DE.UTF-8"},
                        {"LC_ALL", "en_SG.UTF-8"}},
                       "en_SG.UTF-8",
                       "en_SG.UTF-8",
                       "en_SG.UTF-8",
                       "en_SG.UTF-8"},
        PrecedenceCase{"AllAsCOverEverything",
                       {{"LANG", "de_DE.UTF-8"}, {"LC_TIME", "de_DE.UTF-8"}, {"LC_ALL", "C"}},
                       "C",
                       "C",
                       "C",
                       "C"},
        PrecedenceCase{"EmptyVariablesAreNotSet",
                       {{"LANG", "de_DE.UTF-8"}, {"LC_ALL", ""}, {"LC_TIME", ""}},
                       "de_DE.UTF-8",
                       "de_DE.UTF-8",
                       "de_DE.UTF-8",
                       "de_DE.UTF-8"},
        PrecedenceCase{"LanguageIsOnlyForTheCatalogue", {{"LANGUAGE", "de"}}, "", "", "", ""}),
    [](const ::testing::TestParamInfo<PrecedenceCase>& param) {
        // googletest calls this for each case to build its name, such as
        // Variables/LocalePrecedenceTest.AllThenTheCategoryThenLang/LangAlone.
        return std::string(param.param.label);
    });

// --- Phone region --------------------------------------------------------------------

struct RegionCase {
    const char* label;
    ScopedEnvironment::Entries environment;
    const char* region;
};

class PhoneRegionTest : public ::testing::TestWithParam<RegionCase> {};

TEST_P(PhoneRegionTest, TerritoryOfTheTelephoneChoiceOrUS) {
    const RegionCase& c = GetParam();
    ScopedEnvironment environment(ScopedEnvironment::locale(c.environment));
    EXPECT_EQ(DeviceLocale::phoneRegion(), c.region);
    // The address book must report the same region as the locale code in the same environment, so
    // a change to one of the two has to keep them in step.
    EXPECT_EQ(AddressBook::deviceRegion(), c.region);
}

// A name that parses isn't enough for a region: es_419 has a numeric territory and fr_ZZ an
// unknown one, and both end at US, just like "de" without a territory, the C locale and an
// unreadable name. LC_ALL set to C also gives US, although LANG names Singapore.
INSTANTIATE_TEST_SUITE_P(
    Regions, PhoneRegionTest,
    ::testing::Values(
        RegionCase{"Singapore", {{"LANG", "en_SG.UTF-8"}}, "SG"},
        RegionCase{"Germany", {{"LANG", "de_DE.UTF-8"}}, "DE"},
        RegionCase{
            "TelephoneOverLang", {{"LANG", "en_US.UTF-8"}, {"LC_TELEPHONE", "de_DE.UTF-8"}}, "DE"},
        RegionCase{
            "TimeAndMessagesDoNotChooseIt",
            {{"LANG", "en_SG.UTF-8"}, {"LC_TIME", "de_DE.UTF-8"}, {"LC_MESSAGES", "de_DE.UTF-8"}},
            "SG"},
        RegionCase{
            "AllOverTelephone", {{"LC_TELEPHONE", "de_DE.UTF-8"}, {"LC_ALL", "en_SG.UTF-8"}}, "SG"},
        RegionCase{"CLocale", {{"LANG", "C.UTF-8"}}, "US"},
        RegionCase{"AllAsC", {{"LANG", "en_SG.UTF-8"}, {"LC_ALL", "C"}}, "US"},
        RegionCase{"Nothing", {}, "US"}, RegionCase{"NoTerritory", {{"LANG", "de"}}, "US"},
        RegionCase{"NumericRegion", {{"LANG", "es_419.UTF-8"}}, "US"},
        RegionCase{"UnknownTerritory", {{"LANG", "fr_ZZ.UTF-8"}}, "US"},
        RegionCase{"Unreadable", {{"LANG", "not a locale"}}, "US"}),
    [](const ::testing::TestParamInfo<RegionCase>& param) {
        return std::string(param.param.label);
    });

// --- Dates ------------------------------------------------------------------------------

struct DateCase {
    const char* label;
    ScopedEnvironment::Entries environment;
    const char* medium;  // 5 March 2024 in the medium style
    const char* march;   // the month's name
};

class DateLocaleTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateLocaleTest, MediumDateAndMonthNames) {
    const DateCase& c = GetParam();
    ScopedEnvironment environment(ScopedEnvironment::locale(c.environment));
    // The instant is built and formatted in one fixed zone, so the expected day doesn't hang on
    // the zone of the machine.
    ScopedTimeZone zone("Europe/Berlin");
    // Read only after the environment is set, because the locale is derived from its variables.
    const icu::Locale locale = DeviceLocale::dates();

    // The caller owns the format that ICU returns, and gets null when none can be made; hence the
    // smart pointer and the assertion.
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, locale));
    ASSERT_NE(format, nullptr);
    icu::UnicodeString text;
    // ICU counts milliseconds since 1970, localTime() seconds. Without the factor, noon of 5 March
    // 2024 in Berlin, 1709636400, would be read as a day in January 1970.
    format->format(static_cast<UDate>(localTime(2024, 3, 5, 12)) * 1000.0, text);
    EXPECT_EQ(utf8(text), c.medium);

    // ICU functions return at once when handed a status that already holds an error, so it must
    // start at zero.
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols symbols(locale, status);
    // U_SUCCESS also accepts warnings, which ICU may report when it falls back from de_DE to the
    // data of de.
    ASSERT_TRUE(U_SUCCESS(status));
    int32_t count = 0;
    // The array belongs to symbols and must not be deleted; ICU writes its length to count.
    const icu::UnicodeString* months = symbols.getMonths(count);
    ASSERT_GE(count, 12);
    // Months count from zero, so index 2 is March.
    EXPECT_EQ(utf8(months[2]), c.march);
}

// Both the pattern and the month names follow the time category. With LANG at en_US, LC_TIME at
// de_DE gives "05.03.2024", while LC_MESSAGES at de_DE leaves "Mar 5, 2024" as it is.
INSTANTIATE_TEST_SUITE_P(
    Locales, DateLocaleTest,
    ::testing::Values(DateCase{"German", {{"LANG", "de_DE.UTF-8"}}, "05.03.2024", "M\u00e4rz"},
                      DateCase{"Singapore", {{"LANG", "en_SG.UTF-8"}}, "5 Mar 2024", "March"},
                      DateCase{"TimeOverLang",
                               {{"LANG", "en_US.UTF-8"}, {"LC_TIME", "de_DE.UTF-8"}},
                               "05.03.2024",
                               "M\u00e4rz"},
                      DateCase{"MessagesDoNotChooseIt",
                               {{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "de_DE.UTF-8"}},
                               "Mar 5, 2024",
                               "March"},
                      DateCase{"CLocale", {{"LANG", "C.UTF-8"}}, "Mar 5, 2024", "March"}),
    [](const ::testing::TestParamInfo<DateCase>& param) { return std::string(param.param.label); });

TEST(DeviceLocaleTest, ApplyToProcessMakesTheDateLocaleICUsDefault) {
    // ICU's default locale is shared by the whole process, so it is kept here and put back at the
    // end; otherwise later tests would run with German as their default.
    const icu::Locale saved = icu::Locale::getDefault();
    {
        // The three variables disagree, so the result tells which one was used: de_DE can only
        // come from LC_TIME.
        ScopedEnvironment environment(ScopedEnvironment::locale(
            {{"LANG", "en_US.UTF-8"}, {"LC_TIME", "de_DE.UTF-8"}, {"LC_MESSAGES", "C"}}));
        DeviceLocale::applyToProcess();
        // Not fatal, so a mismatch still lets the test reach the lines that restore the default.
        EXPECT_STREQ(icu::Locale::getDefault().getName(), "de_DE");
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(saved, status);
}

// --- Collation ---------------------------------------------------------------------------

struct CollationCase {
    const char* label;
    ScopedEnvironment::Entries environment;
    // Last names alone, since the contacts share one first name.
    std::vector<std::string> lastNames;  // in the expected order
};

class CollationTest : public ::testing::TestWithParam<CollationCase> {};

TEST_P(CollationTest, ContactsSortByThePhonesCollation) {
    const CollationCase& c = GetParam();
    ScopedEnvironment environment(ScopedEnvironment::locale(c.environment));
    TestDevice device;
    // Added in an order that no case expects, so an unsorted list can't pass. The lower-case
    // "abel" catches a comparison by bytes, which would put it after "Zander".
    for (const char* last : {"Zander", "\u00c5berg", "abel", "\u00d6berg", "Olsen"}) {
        device.addContact("Kim", std::string(last), std::nullopt, {});
    }
    std::vector<std::string> order;
    // The sorted list is requested while the case's environment is still in force.
    for (const ABRecord* record : AddressBook::shared().allPeopleSortedByName()) {
        // A record without a last name would appear as an empty string and fail the comparison
        // below.
        order.push_back(record->lastName.value_or(""));
    }
    EXPECT_EQ(order, c.lastNames);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, CollationTest,
    ::testing::Values(CollationCase{"German",
                                    {{"LANG", "de_DE.UTF-8"}},
                                    {"abel", "\u00c5berg", "\u00d6berg", "Olsen", "Zander"}},
                      CollationCase{"Swedish",
                                    {{"LANG", "sv_SE.UTF-8"}},
                                    {"abel", "Olsen", "Zander", "\u00c5berg", "\u00d6berg"}},
                      CollationCase{"CollateOverLang",
                                    {{"LANG", "de_DE.UTF-8"}, {"LC_COLLATE", "sv_SE.UTF-8"}},
                                    {"abel", "Olsen", "Zander", "\u00c5berg", "\u00d6berg"}},
                      CollationCase{"CLocaleIsTheNeutralOrder",
                                    {{"LANG", "C.UTF-8"}},
                                    {"abel", "\u00c5berg", "\u00d6berg", "Olsen", "Zander"}}),
    [](const ::testing::TestParamInfo<CollationCase>& param) {
        return std::string(param.param.label);
    });

}  // namespace

}  // namespace tollmeter::test
