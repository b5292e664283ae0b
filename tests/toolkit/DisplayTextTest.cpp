// The texts the screens show alike, in the English of the source (no
// catalogue loaded).

#include <gtest/gtest.h>

#include <QString>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/Person.h"
#include "toolkit/DisplayText.h"

namespace tollmeter {
namespace {

// The length is split by 60 and never into hours, so 3600 gives "60 mins". Seconds are left out
// when they are zero, minutes never are, and the unit has no singular: 61 gives "1 mins 1 secs".
TEST(DurationTextTest, WholeMinutesAndRemainingSeconds) {
    const std::vector<std::pair<std::int64_t, QString>> cases = {
        {59, "0 mins 59 secs"}, {3600, "60 mins"}, {125, "2 mins 5 secs"},
        {120, "2 mins"},        {0, "0 mins"},     {61, "1 mins 1 secs"},
    };
    for (const auto& [seconds, text] : cases) {
        // Adds the length to a failure's message, which would otherwise not tell which pair of the
        // loop it came from.
        SCOPED_TRACE(seconds);
        EXPECT_EQ(DisplayText::durationText(seconds), text);
    }
}

// One length in each of the three forms of the screens.
struct LengthCase {
    std::int64_t seconds;
    const char* main;   // the main screen's
    const char* lists;  // the call list's, the detail's, the plans'
    const char* chart;  // the charts'
};

class LengthFormsTest : public ::testing::TestWithParam<LengthCase> {};

// The forms differ in more than their units: for 45 the main screen keeps the zero minutes, "0
// mins 45 secs", while the other two show "45s" alone. With no seconds to show, all three fall
// back to the minutes, as in "0m".
TEST_P(LengthFormsTest, EachScreenFormOfALength) {
    const LengthCase& c = GetParam();
    EXPECT_EQ(DisplayText::durationText(c.seconds), QString::fromUtf8(c.main));
    EXPECT_EQ(DisplayText::shortDurationText(c.seconds), QString::fromUtf8(c.lists));
    EXPECT_EQ(DisplayText::chartDurationText(c.seconds), QString::fromUtf8(c.chart));
}

// Equals 153722867280912930 * 60 + 7, so the row built on it shows that the arithmetic does not
// overflow at the top of the range. At the other end, -65 is -1 minute and -5 seconds, and the
// seconds are dropped because they are not positive.
constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();

// A length without positive seconds shows its minutes alone, also when it
// is negative (a figure that is never billed, shown as the screens always
// showed it).
INSTANTIATE_TEST_SUITE_P(Lengths, LengthFormsTest,
                         ::testing::Values(LengthCase{0, "0 mins", "0m", "0m"},
                                           LengthCase{45, "0 mins 45 secs", "45s", "45s"},
                                           LengthCase{120, "2 mins", "2m", "2m"},
                                           LengthCase{125, "2 mins 5 secs", "2m 5s", "2m 5s"},
                                           LengthCase{-5, "0 mins", "0m", "0m"},
                                           LengthCase{-65, "-1 mins", "-1m", "-1m"},
                                           LengthCase{kLargest, "153722867280912930 mins 7 secs",
                                                      "153722867280912930m 7s",
                                                      "153722867280912930m 7s"}),
                         [](const ::testing::TestParamInfo<LengthCase>& param) {
                             const std::int64_t seconds = param.param.seconds;
                             // A minus sign is not allowed in a test name, so -65 becomes
                             // "Minus65". The negation would overflow for the smallest 64-bit
                             // value, which therefore cannot be a row.
                             return seconds < 0 ? "Minus" + std::to_string(-seconds)
                                                : "Seconds" + std::to_string(seconds);
                         });

struct NameCase {
    // Used unchanged as the test's name, so letters and digits only.
    const char* name;
    // Either a contact's record or Person::kNoRecord for a number without one.
    std::int32_t recordID;
    const char* personName;
    const char* shown;
};

class DisplayNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(DisplayNameTest, TheNameOrUnknownForANumberThePhoneDidNotKnow) {
    Person person;
    person.setRecordID(GetParam().recordID);
    person.setName(GetParam().personName);
    // In each row the shown text equals the person's name, whether or not there is a record.
    EXPECT_EQ(DisplayText::displayName(person), QString::fromUtf8(GetParam().shown));
}

// "UNKNOWN" appears both without a record and with record 7, to show that the record makes no
// difference to that text. The last row checks that letters outside ASCII come through intact.
INSTANTIATE_TEST_SUITE_P(
    Names, DisplayNameTest,
    ::testing::Values(NameCase{"Contact", 7, "Mei Tan", "Mei Tan"},
                      NameCase{"BareNumber", Person::kNoRecord, "5550001", "5550001"},
                      NameCase{"UnknownCaller", Person::kNoRecord, "UNKNOWN", "UNKNOWN"},
                      NameCase{"ContactNamedUnknown", 7, "UNKNOWN", "UNKNOWN"},
                      NameCase{"NonAscii", 3, "J\u00fcrgen Wei\u00df", "J\u00fcrgen Wei\u00df"}),
    [](const ::testing::TestParamInfo<NameCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace tollmeter
