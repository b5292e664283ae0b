#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/CallRecord.h"
#include "engine/DayTime.h"
#include "engine/Period.h"
#include "engine/Person.h"
#include "tests/support/TestName.h"

namespace tollmeter::test {

namespace {

// Numbers go in one by one through addNumber, so a text repeated in the list is stored once and
// the first one given stays the first number. No period is set; a test that needs one adds it
// afterwards.
Person makePerson(std::int32_t recordID, std::vector<std::string> numbers, std::string name = "") {
    Person person;
    person.setRecordID(recordID);
    person.setName(std::move(name));
    for (const std::string& number : numbers) {
        person.addNumber(number);
    }
    return person;
}

}  // namespace

// --- Number matching ---------------------------------------------------------

struct NumberCase {
    const char* p;
    const char* q;
    bool expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NumberCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << '"' << c.p << "\" with \"" << c.q << '"';
}

// Adds no state; it exists to hand the rows to TEST_P.
class PersonEqualNumber : public ::testing::TestWithParam<NumberCase> {};

// Checks one direction per row. A rule that should hold with the texts swapped needs a second row,
// as with "*1234" and "0291231234".
TEST_P(PersonEqualNumber, MatchesAsTheFirstApplicableRuleDecides) {
    const NumberCase& c = GetParam();
    EXPECT_EQ(Person::equalNumber(c.p, c.q), c.expected);
}

// A wildcard may stand for no characters at all: "*1234" matches "1234" and "12*" matches "12".
// The part beside the star has to fit completely, so "*1234" fails on "234". A star on p is
// settled before q is looked at: for "12*" with "*12*" the text q would have to begin with "12",
// but it begins with "*", and the answer is false without trying q's own wildcards.
INSTANTIATE_TEST_SUITE_P(
    Rules, PersonEqualNumber,
    ::testing::Values(
        // Leading wildcard on the first text.
        NumberCase{"*1234", "0291231234", true}, NumberCase{"*1234", "0291231235", false},
        NumberCase{"*1234", "1234", true}, NumberCase{"*1234", "234", false},
        // Trailing wildcard on the first text (the leading rule does not apply).
        NumberCase{"+65*", "+6591234567", true}, NumberCase{"+65*", "+6691234567", false},
        NumberCase{"12*", "12", true}, NumberCase{"12*", "0123", false},
        NumberCase{"12*", "1", false},
        // Wildcards on the second text.
        NumberCase{"0291231234", "*1234", true}, NumberCase{"0291231234", "*4321", false},
        NumberCase{"+6591234567", "+65*", true}, NumberCase{"+6691234567", "+65*", false},
        // No wildcard: the texts are compared exactly as stored.
        NumberCase{"5551234", "5551234", true}, NumberCase{"5551234", "555-1234", false},
        NumberCase{"5551234", "555 1234", false}, NumberCase{"05551234", "5551234", false},
        NumberCase{"+6591234567", "6591234567", false},
        // No stripping of brackets or blanks before a wildcard test either.
        NumberCase{"*1234", "029123 12-34", false}, NumberCase{"(02)*", "(02) 9123 1234", true},
        NumberCase{"02*", "(02) 9123 1234", false},
        // "*" alone matches nothing, on either side, not even itself.
        NumberCase{"*", "5551234", false}, NumberCase{"5551234", "*", false},
        NumberCase{"*", "*", false}, NumberCase{"*", "", false}, NumberCase{"", "*", false},
        // "*" in the middle is an ordinary character.
        NumberCase{"55*1234", "5551234", false}, NumberCase{"55*1234", "55*1234", true},
        NumberCase{"5551234", "55*1234", false},
        // The first rule that applies decides: "*12*" is a leading wildcard
        // whose rest "12*" must end the other text.
        NumberCase{"*12*", "12*", true}, NumberCase{"*12*", "0123", false},
        NumberCase{"12*", "*12*", false},
        // Empty texts: only two empty texts are the same text.
        NumberCase{"", "", true}, NumberCase{"", "5551234", false},
        NumberCase{"5551234", "", false}, NumberCase{"12*", "", false},
        NumberCase{"*12", "", false}, NumberCase{"", "12*", false}),
    [](const ::testing::TestParamInfo<NumberCase>& param) {
        // Test names may hold letters, digits and underscores and must be unique, while these
        // texts contain "*", "+" and blanks; hence the conversion. Both texts enter the name, so
        // listing the same ordered pair twice would give a name clash.
        return testNameOf(param.param.p) + "_With_" + testNameOf(param.param.q);
    });

// --- Numbers longer than any real one ------------------------------------------

// 300 digits ending in 91234567.
const std::string kLongNumber = std::string(292, '6') + "91234567";

struct LongNumberCase {
    const char* name;
    std::string p;
    std::string q;
    bool equalNumber;
    // Person equality of two contacts of one record with these first numbers.
    bool sameContact;
};

void PrintTo(const LongNumberCase& c, std::ostream* os) {
    *os << c.name;
}

class PersonLongNumber : public ::testing::TestWithParam<LongNumberCase> {};

TEST_P(PersonLongNumber, MatchesOnlyAnIdenticalText) {
    const LongNumberCase& c = GetParam();
    EXPECT_EQ(Person::equalNumber(c.p, c.q), c.equalNumber);
    EXPECT_EQ(Person::equalNumber(c.q, c.p), c.equalNumber);
    const Person a = makePerson(7, {c.p});
    const Person b = makePerson(7, {c.q});
    EXPECT_EQ(a.isEqual(b), c.sameContact);
    EXPECT_EQ(b.isEqual(a), c.sameContact);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PersonLongNumber,
    ::testing::Values(
        LongNumberCase{"Identical", kLongNumber, kLongNumber, true, true},
        LongNumberCase{"SharingItsSuffix", kLongNumber, "7" + kLongNumber.substr(1), false, false},
        LongNumberCase{"ItsEndByAWildcard", "*91234567", kLongNumber, false, false},
        LongNumberCase{"ItsStartByAWildcard", "666*", kLongNumber, false, false},
        LongNumberCase{"AWildcardPastTheLimit", kLongNumber + "*", kLongNumber + "1", false, false},
        LongNumberCase{"ANumberWithinIt", "91234567", kLongNumber, false, false},
        // 256 characters: still matched by its parts.
        LongNumberCase{"AtTheLimit", std::string(248, '6') + "91234567", "*91234567", true, false},
        LongNumberCase{"WithinOneAtTheLimit", "91234567", std::string(248, '6') + "91234567", false,
                       true}),
    [](const ::testing::TestParamInfo<LongNumberCase>& param) {
        return std::string(param.param.name);
    });

// --- containsNumber, addNumber, getFirstNumber, copy --------------------------

TEST(PersonNumbers, ContainsNumberUsesTheMembersAsFirstText) {
    // One member of each kind: a plain text, a prefix pattern and a suffix pattern. One match
    // among them is enough for true.
    const Person person = makePerson(Person::kNoRecord, {"5551234", "+44*", "*999"});
    EXPECT_TRUE(person.containsNumber("5551234"));
    EXPECT_TRUE(person.containsNumber("+442071234567"));
    // Matched by "*999", whose rest "999" ends the given text.
    EXPECT_TRUE(person.containsNumber("0123999"));
    EXPECT_TRUE(person.containsNumber("555*"));  // the given text may carry the wildcard
    EXPECT_FALSE(person.containsNumber("+4*"));  // "+44*" decides first: no "+44" prefix
    EXPECT_FALSE(person.containsNumber("555-1234"));
    // Starts with "+45", so "+44*" fails, and does not end in "999" either.
    EXPECT_FALSE(person.containsNumber("+4520712345"));
    EXPECT_FALSE(person.containsNumber(""));
    EXPECT_FALSE(person.containsNumber("*"));

    EXPECT_FALSE(Person().containsNumber("5551234"));
    // With no members there is nothing to compare, so the answer is false even though equalNumber
    // takes two empty texts as equal.
    EXPECT_FALSE(Person().containsNumber(""));
    EXPECT_FALSE(makePerson(Person::kNoRecord, {"*"}).containsNumber("5551234"));
}

// The returned flag says whether the text was stored. A refused text leaves the list as it was.
TEST(PersonNumbers, AddNumberKeepsAnIdenticalTextOnce) {
    Person person;
    EXPECT_TRUE(person.addNumber("5551234"));
    EXPECT_FALSE(person.addNumber("5551234"));
    // Only identical texts are duplicates: no stripping when adding.
    EXPECT_TRUE(person.addNumber("555-1234"));
    EXPECT_TRUE(person.addNumber("05551234"));
    // "555*" would match the stored "5551234" as a pattern, yet it is added: duplicates are found
    // by comparing texts, not by the wildcard rules.
    EXPECT_TRUE(person.addNumber("555*"));
    EXPECT_FALSE(person.addNumber("555-1234"));
    // The list keeps the order of adding, which getFirstNumber and the equality of two contacts
    // depend on.
    EXPECT_EQ(person.numSet(),
              (std::vector<std::string>{"5551234", "555-1234", "05551234", "555*"}));
}

// A person without numbers gives an empty text rather than failing, so callers need no check
// beforehand.
TEST(PersonNumbers, GetFirstNumber) {
    EXPECT_EQ(Person().getFirstNumber(), "");
    EXPECT_EQ(makePerson(3, {"+6591234567"}).getFirstNumber(), "+6591234567");
    Person person = makePerson(3, {"111", "222"});
    // Refused as a duplicate, so it neither moves "111" nor adds a third entry.
    person.addNumber("111");
    EXPECT_EQ(person.getFirstNumber(), "111");
}

// The leading zero survives here: "(0812) 345-678" becomes "0812345678". Dropping one zero is a
// further step that belongs to comparing two contacts. A text made up of removable characters
// alone becomes empty.
TEST(PersonNumbers, CleanNumberDropsBracketsBlanksAndDashesOnly) {
    EXPECT_EQ(Person::cleanNumber("(0812) 345-678"), "0812345678");
    EXPECT_EQ(Person::cleanNumber("+65 9123 4567"), "+6591234567");
    EXPECT_EQ(Person::cleanNumber("*123#"), "*123#");
    EXPECT_EQ(Person::cleanNumber("0291.23/1234"), "0291.23/1234");
    EXPECT_EQ(Person::cleanNumber("( ) -"), "");
    EXPECT_EQ(Person::cleanNumber(""), "");
}

TEST(PersonCopy, KeepsNameRecordAndNumbersButNotTheWindow) {
    Person original = makePerson(42, {"+6591234567", "+6598765432"}, "Ann Lee");
    // Set before copying, since otherwise the check for a missing period in the copy would hold
    // trivially.
    original.setPeriod(Period(DayTime(0, 9, 0), DayTime(4, 17, 30)));

    const Person copy = original.copy();
    EXPECT_EQ(copy.name(), "Ann Lee");
    EXPECT_EQ(copy.recordID(), 42);
    EXPECT_EQ(copy.numSet(), original.numSet());
    EXPECT_FALSE(copy.period().has_value());
    // Copying must leave the source's period in place.
    ASSERT_TRUE(original.period().has_value());

    // The copy owns its numbers.
    original.addNumber("999");
    // The original now has three numbers; a shared list would show three here as well.
    EXPECT_EQ(copy.numSet().size(), 2u);
}

// Record 0 counts as a contact in isEqual, so a default Person is not a bare number. Code that
// wants one has to set kNoRecord itself.
TEST(PersonCopy, NewPersonStartsEmptyWithRecordZero) {
    const Person person;
    EXPECT_EQ(person.recordID(), 0);
    EXPECT_TRUE(person.name().empty());
    EXPECT_TRUE(person.numSet().empty());
    EXPECT_FALSE(person.period().has_value());
}

// --- Person equality -----------------------------------------------------------

struct EqualityCase {
    // Also used unchanged as the test name, so it must be unique and made of letters, digits and
    // underscores.
    const char* label;
    std::int32_t aRecord;
    std::vector<std::string> aNumbers;
    std::int32_t bRecord;
    std::vector<std::string> bNumbers;
    bool aEqualsB;
    bool bEqualsA;
};

// The label alone identifies the row; the number lists would make the test output hard to read.
void PrintTo(const EqualityCase& c, std::ostream* os) {
    *os << c.label;
}

class PersonIsEqual : public ::testing::TestWithParam<EqualityCase> {};

// Both persons get an empty name, so the answers rest on records and numbers.
TEST_P(PersonIsEqual, InBothDirections) {
    const EqualityCase& c = GetParam();
    const Person a = makePerson(c.aRecord, c.aNumbers);
    const Person b = makePerson(c.bRecord, c.bNumbers);
    EXPECT_EQ(a.isEqual(b), c.aEqualsB) << "A.isEqual(B)";
    EXPECT_EQ(b.isEqual(a), c.bEqualsA) << "B.isEqual(A)";
}

// Two contacts need the same record, and one stripped first number must occur inside the other:
// "0812 345 678" becomes "0812345678", loses one zero, and "812345678" lies within "+66812345678".
// With a bare person, the receiver's numbers are the first texts for equalNumber. That explains
// the last row: "*" as receiver matches nothing, but "**" is a leading wildcard whose rest "*"
// ends the other text "*".
INSTANTIATE_TEST_SUITE_P(
    Rules, PersonIsEqual,
    ::testing::Values(
        // Both in the address book: same record and overlapping first numbers.
        EqualityCase{"SameRecordSameNumber", 7, {"+6591234567"}, 7, {"+6591234567"}, true, true},
        EqualityCase{
            "StrippedNumbersOverlap", 7, {"0812 345 678"}, 7, {"+66812345678"}, true, true},
        EqualityCase{
            "OtherRecordSameNumbers", 7, {"0812 345 678"}, 8, {"+66812345678"}, false, false},
        EqualityCase{"BracketsBlanksDashes", 3, {"+6591234567"}, 3, {"(9123) 4567"}, true, true},
        EqualityCase{"DashesRemoved", 3, {"555-1234"}, 3, {"5551234"}, true, true},
        EqualityCase{
            "SameRecordUnrelatedNumbers", 3, {"+6591234567"}, 3, {"+6598765432"}, false, false},
        EqualityCase{"NotContiguous", 3, {"+6591234567"}, 3, {"9127"}, false, false},
        EqualityCase{"RecordZeroIsAContact", 0, {"5551234"}, 0, {"1234"}, true, true},
        // Only the first number counts when both are contacts.
        EqualityCase{
            "OnlyFirstNumberCounts", 5, {"111", "+6591234567"}, 5, {"91234567"}, false, false},
        // Empty stripped numbers never overlap, not even with each other.
        EqualityCase{"NoNumbers", 7, {}, 7, {}, false, false},
        EqualityCase{"OneWithoutNumbers", 7, {"5551234"}, 7, {}, false, false},
        EqualityCase{"OnlyPunctuation", 7, {"( )-"}, 7, {"5551234"}, false, false},
        EqualityCase{"OnlyPunctuationBoth", 7, {"( )-"}, 7, {"-"}, false, false},
        // The lone "0" is stripped to nothing, so it overlaps nothing; two
        // zeros lose only one.
        EqualityCase{"LoneZeroIsEmpty", 7, {"0"}, 7, {"0"}, false, false},
        EqualityCase{"LoneZeroVersusNumber", 7, {"0"}, 7, {"08"}, false, false},
        EqualityCase{"TwoZerosLoseOne", 7, {"00"}, 7, {"00"}, true, true},
        EqualityCase{"TwoZerosVersusZeroNumber", 7, {"00"}, 7, {"08"}, false, false},
        // Punctuation goes before the leading zero is looked at.
        EqualityCase{"BracketedZeroIsEmpty", 7, {"(0)"}, 7, {"0123"}, false, false},
        EqualityCase{"BlankedZeroIsEmpty", 7, {" 0 "}, 7, {"0"}, false, false},
        // Either side -1: plain number matching over all numbers, no stripping.
        EqualityCase{"BareExactMatch", Person::kNoRecord, {"5551234"}, 9, {"5551234"}, true, true},
        EqualityCase{"BareNoStripping",
                     Person::kNoRecord,
                     {"0812 345 678"},
                     7,
                     {"0812345678"},
                     false,
                     false},
        EqualityCase{"BareAnyNumber",
                     Person::kNoRecord,
                     {"111", "222"},
                     Person::kNoRecord,
                     {"333", "222"},
                     true,
                     true},
        EqualityCase{"BareRecordIgnored",
                     Person::kNoRecord,
                     {"5551234"},
                     Person::kNoRecord,
                     {"5551234"},
                     true,
                     true},
        EqualityCase{"BareNoNumbers", Person::kNoRecord, {}, Person::kNoRecord, {}, false, false},
        EqualityCase{"BareEmptyText", Person::kNoRecord, {""}, 4, {"5551234"}, false, false},
        EqualityCase{
            "BareDifferentNumbers", Person::kNoRecord, {"5551234"}, 7, {"5551235"}, false, false},
        // The wildcard entry matches a contact's number whichever is the receiver.
        EqualityCase{"UkPrefixAgainstContact",
                     Person::kNoRecord,
                     {"+44*"},
                     12,
                     {"+442071234567"},
                     true,
                     true},
        EqualityCase{"UkPrefixAgainstOtherCountry",
                     Person::kNoRecord,
                     {"+44*"},
                     12,
                     {"+452071234567"},
                     false,
                     false},
        EqualityCase{
            "SuffixAgainstContact", Person::kNoRecord, {"*4567"}, 12, {"+6591234567"}, true, true},
        EqualityCase{
            "StarAloneMatchesNobody", Person::kNoRecord, {"*"}, 12, {"+6591234567"}, false, false},
        // With wildcards on both sides the rule is not symmetric.
        EqualityCase{"WildcardsAsymmetric",
                     Person::kNoRecord,
                     {"12*"},
                     Person::kNoRecord,
                     {"*12*"},
                     false,
                     true},
        EqualityCase{"StarVersusDoubleStar",
                     Person::kNoRecord,
                     {"*"},
                     Person::kNoRecord,
                     {"**"},
                     false,
                     true}),
    [](const ::testing::TestParamInfo<EqualityCase>& param) {
        return std::string(param.param.label);
    });

// --- comparePerson -------------------------------------------------------------

TEST(PersonCompare, ComparesNamesByteByByteWithCaseCounting) {
    struct Case {
        const char* a;
        const char* b;
        // Only the sign is part of the contract; the size of comparePerson's result is left open.
        int sign;
    };
    // Byte order puts "Zed" before "ann", as 'Z' is 90 and 'a' is 97, and "+65" before both, as
    // '+' is 43. A name that is the beginning of another comes first.
    const Case cases[] = {
        {"Ann", "Ann", 0},  {"Ann", "Bob", -1}, {"Bob", "Ann", 1}, {"Ann", "Anna", -1},
        {"Anna", "Ann", 1}, {"Zed", "ann", -1}, {"ann", "Zed", 1}, {"", "Ann", -1},
        {"", "", 0},        {"+65", "Ann", -1}, {"ann", "Ann", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const int result = makePerson(1, {}, c.a).comparePerson(makePerson(2, {}, c.b));
        // Reduces a result of any size to -1, 0 or 1: a result of 32 gives 1 - 0 = 1, and -7 gives
        // 0 - 1 = -1.
        EXPECT_EQ((result > 0) - (result < 0), c.sign);
    }
}

TEST(PersonCompare, SortsAListOfPersons) {
    std::vector<Person> people;
    for (const char* name : {"bob", "Carol", "Ann", "alice", "Bob"}) {
        people.push_back(makePerson(1, {}, name));
    }
    // The comparison has to be strictly less than zero. With "<= 0" equal names would each come
    // before the other, which breaks what std::sort requires.
    std::sort(people.begin(), people.end(),
              [](const Person& x, const Person& y) { return x.comparePerson(y) < 0; });
    std::vector<std::string> names;
    for (const Person& person : people) names.push_back(person.name());
    // Capitals sort ahead of small letters, so "Bob" and "bob" end up far apart.
    EXPECT_EQ(names, (std::vector<std::string>{"Ann", "Bob", "Carol", "alice", "bob"}));
}

// --- DayTime and Period ----------------------------------------------------------

TEST(DayTimeDescription, DayNameAndTwoDigitHourAndMinute) {
    struct Case {
        DayTime time;
        const char* expected;
    };
    // Day 0 is Monday and day 6 Sunday. Hour and minute are padded separately, which the pairs
    // 9:10, giving "0910", and 10:09, giving "1009", would reveal if they were mixed up. Thursday
    // is the one name with four letters.
    const Case cases[] = {
        {DayTime(0, 9, 30), "Mon 0930 hrs"},  {DayTime(1, 0, 0), "Tue 0000 hrs"},
        {DayTime(2, 10, 5), "Wed 1005 hrs"},  {DayTime(3, 8, 5), "Thur 0805 hrs"},
        {DayTime(4, 17, 30), "Fri 1730 hrs"}, {DayTime(5, 9, 9), "Sat 0909 hrs"},
        {DayTime(6, 23, 59), "Sun 2359 hrs"}, {DayTime(0, 10, 10), "Mon 1010 hrs"},
        {DayTime(0, 9, 10), "Mon 0910 hrs"},  {DayTime(0, 10, 9), "Mon 1009 hrs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.time.description(), c.expected);
    }
}

// A day below 0 or above 6 yields an empty name, but the blank after it and the time remain.
TEST(DayTimeDescription, DayOutsideTheWeekHasNoName) {
    EXPECT_EQ(DayTime(7, 9, 30).description(), " 0930 hrs");
    EXPECT_EQ(DayTime(-1, 9, 30).description(), " 0930 hrs");
}

// Each unequal row differs from the base in a single field, so a field left out of the comparison
// is caught.
TEST(DayTimeIsEqual, ComparesDayHourAndMinute) {
    const DayTime base(2, 10, 30);
    EXPECT_TRUE(base.isEqual(DayTime(2, 10, 30)));
    EXPECT_FALSE(base.isEqual(DayTime(3, 10, 30)));
    EXPECT_FALSE(base.isEqual(DayTime(2, 11, 30)));
    EXPECT_FALSE(base.isEqual(DayTime(2, 10, 31)));
}

TEST(PeriodDescription, StartAndEndJoinedByADash) {
    EXPECT_EQ(Period(DayTime(3, 8, 5), DayTime(3, 18, 0)).description(),
              "Thur 0805 hrs - Thur 1800 hrs");
    EXPECT_EQ(Period(DayTime(0, 9, 0), DayTime(4, 17, 30)).description(),
              "Mon 0900 hrs - Fri 1730 hrs");
    // A period may run across the end of the week. The ends appear as given and are not put in
    // order.
    EXPECT_EQ(Period(DayTime(4, 18, 0), DayTime(0, 8, 0)).description(),
              "Fri 1800 hrs - Mon 0800 hrs");
}

TEST(PeriodIsEqual, ComparesBothEnds) {
    const Period base(DayTime(0, 9, 0), DayTime(4, 17, 30));
    EXPECT_TRUE(base.isEqual(Period(DayTime(0, 9, 0), DayTime(4, 17, 30))));
    EXPECT_FALSE(base.isEqual(Period(DayTime(0, 9, 1), DayTime(4, 17, 30))));
    EXPECT_FALSE(base.isEqual(Period(DayTime(0, 9, 0), DayTime(4, 17, 31))));
    // The same two times swapped form a different period.
    EXPECT_FALSE(base.isEqual(Period(DayTime(4, 17, 30), DayTime(0, 9, 0))));
}

// --- CallRecord ------------------------------------------------------------------

TEST(CallRecordCompare, OrdersByDateEarliestFirst) {
    const Person person = makePerson(Person::kNoRecord, {"5551234"});
    // Everything but the date is held constant, so the date alone can decide the result.
    auto record = [&](TimePoint date) {
        return CallRecord::initWithPerson(person, "5551234", date, 60, CallRecord::kIncoming);
    };
    struct Case {
        TimePoint a;
        TimePoint b;
        // Here the exact value -1, 0 or 1 is required, not just the sign.
        int expected;
    };
    // Dates more than 2^31 seconds apart must not overflow the ordering.
    const Case cases[] = {
        {100, 200, -1},
        {200, 100, 1},
        {100, 100, 0},
        {-5, 5, -1},
        {0, 3'000'000'000, -1},
        {3'000'000'000, 0, 1},
        {-3'000'000'000, 3'000'000'000, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " vs " + std::to_string(c.b));
        // Subtracting dates and narrowing to 32 bits would fail on the row 0 with 3'000'000'000:
        // the difference -3'000'000'000 wraps to 1'294'967'296, and the earlier date would seem
        // the later one.
        EXPECT_EQ(record(c.a).compare(record(c.b)), c.expected);
    }
}

TEST(CallRecordCompare, InitWithPersonSetsTheFields) {
    // The number passed differs from the person's own "+6591234567", so the check on number()
    // shows which of the two the record reports.
    const CallRecord record = CallRecord::initWithPerson(
        makePerson(4, {"+6591234567"}, "Ann"), "91234567", 1234, 75, CallRecord::kOutgoing);
    EXPECT_EQ(record.person().name(), "Ann");
    EXPECT_EQ(record.person().recordID(), 4);
    EXPECT_EQ(record.number(), "91234567");
    EXPECT_EQ(record.date(), 1234);
    EXPECT_EQ(record.duration(), 75);
    // Written as a literal so that a changed value of kOutgoing is noticed here.
    EXPECT_EQ(record.flags(), 5);
}

}  // namespace tollmeter::test
