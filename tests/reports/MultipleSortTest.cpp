/*
 * Pins down a sort that orders one list by a named comparison and repeats its exchanges in the
 * lists passed along with it. The tests build a key list with its companions, let
 * sortArrayUsingSelector change them in place, and compare the results. The parameterised cases
 * fix where equal keys end up, because that depends on the gaps of the passes, while the random
 * test checks order and pairing only. The rest covers the two kinds of selector error, a companion
 * that is too short and an empty list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/Person.h"
#include "reports/MultipleSort.h"

namespace tollmeter {
namespace {

using Numbers = std::vector<std::int64_t>;
using Names = std::vector<std::string>;

// Each tag records the index an element started at, so "t3" in a result is the element that began
// at index 3. Distinct tags make it visible when equal numbers change places.
Names tags(std::size_t count) {
    Names names;
    for (std::size_t i = 0; i < count; ++i) {
        names.push_back("t" + std::to_string(i));
    }
    return names;
}

TEST(MultipleSortTest, SortsTheNumbersAndMovesThePairedListAlong) {
    Numbers numbers = {3, 1, 2};
    Names contacts = {"A", "B", "C"};
    MultipleSort::sortArrayUsingSelector(numbers, MultipleSort::kCompare, contacts);
    EXPECT_EQ(numbers, (Numbers{1, 2, 3}));
    EXPECT_EQ(contacts, (Names{"B", "C", "A"}));

    // Read backwards, as the bar chart does: longest first.
    EXPECT_EQ(Numbers(numbers.rbegin(), numbers.rend()), (Numbers{3, 2, 1}));
    EXPECT_EQ(Names(contacts.rbegin(), contacts.rend()), (Names{"A", "C", "B"}));
}

TEST(MultipleSortTest, EveryPairedListTakesTheSameExchanges) {
    Numbers numbers = {30, 0, 4500, 61};
    Names names = {"Ann", "Bob", "Carl", "Dora"};
    // The row numbers show where each element came from: the result {1, 0, 3, 2} says that the
    // smallest number, 0, started at index 1 and the largest, 4500, at index 2.
    std::vector<int> rows = {0, 1, 2, 3};
    MultipleSort::sortArrayUsingSelector(numbers, MultipleSort::kCompare, names, rows);
    EXPECT_EQ(numbers, (Numbers{0, 30, 61, 4500}));
    EXPECT_EQ(names, (Names{"Bob", "Ann", "Dora", "Carl"}));
    EXPECT_EQ(rows, (std::vector<int>{1, 0, 3, 2}));
}

TEST(MultipleSortTest, PersonsSortByTheirNames) {
    std::vector<Person> persons;
    for (const char* name : {"Mei", "Ann", "Zoe", "Bob"}) {
        Person person;
        person.setName(name);
        persons.push_back(person);
    }
    // The seconds number the starting positions. Ann was second, Bob fourth, Mei first and Zoe
    // third, hence {2, 4, 1, 3} after the sort by name.
    Numbers seconds = {1, 2, 3, 4};
    MultipleSort::sortArrayUsingSelector(persons, MultipleSort::kComparePerson, seconds);
    Names names;
    for (const Person& person : persons) {
        names.push_back(person.name());
    }
    EXPECT_EQ(names, (Names{"Ann", "Bob", "Mei", "Zoe"}));
    EXPECT_EQ(seconds, (Numbers{2, 4, 1, 3}));
}

// Equal elements are never exchanged with each other, but the passes with
// the larger gaps move elements past their equals: the order that comes out
// is the one of the exact procedure, not a stable sort's.
struct EqualsCase {
    const char* name;
    Numbers numbers;
    Names expected;
};

class MultipleSortEqualsTest : public ::testing::TestWithParam<EqualsCase> {};

TEST_P(MultipleSortEqualsTest, FollowTheExactGaps) {
    Numbers numbers = GetParam().numbers;
    Names names = tags(numbers.size());
    MultipleSort::sortArrayUsingSelector(numbers, MultipleSort::kCompare, names);
    // The expected numbers come from std::sort over a fresh copy of the parameter, so a case needs
    // to spell out only the order of the tags.
    Numbers sorted = GetParam().numbers;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(numbers, sorted);
    EXPECT_EQ(names, GetParam().expected);
}

// With a 2 at index 0 and thirteen 1s after it, the gap 13 pass compares index 0 with 13 and
// exchanges them. The numbers are then in order, so the later passes move nothing and only t0 and
// t13 have changed places.
Names gapThirteenOrder() {
    Names names = tags(14);
    std::swap(names.front(), names.back());
    return names;
}

INSTANTIATE_TEST_SUITE_P(
    Gaps, MultipleSortEqualsTest,
    ::testing::Values(
        // Gap 1 alone: an insertion sort by exchanges, which keeps equals.
        EqualsCase{"FourElementsGapOne", {2, 1, 2, 1}, {"t1", "t3", "t0", "t2"}},
        // Five elements: the gap 4 pass takes the last 1 past the others.
        EqualsCase{"FiveElementsGapFour", {2, 1, 1, 1, 1}, {"t4", "t1", "t2", "t3", "t0"}},
        // Fourteen: the gap 13 pass exchanges the first and the last.
        EqualsCase{"FourteenElementsGapThirteen",
                   {2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
                   gapThirteenOrder()}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST(MultipleSortTest, SortsLikeAPlainSortAndKeepsEveryPair) {
    // The fixed seed gives the same 200 lists on every run, so a failing round can be repeated.
    std::mt19937 random(20261218);
    for (int round = 0; round < 200; ++round) {
        const auto size = static_cast<std::size_t>(random() % 150);
        Numbers numbers;
        for (std::size_t i = 0; i < size; ++i) {
            // Values run from -5 to 34. With only 40 of them and up to 149 elements, duplicates
            // are common, and negative keys and empty lists occur too.
            numbers.push_back(static_cast<std::int64_t>(random() % 40) - 5);
        }
        Names names = tags(size);
        std::vector<std::pair<std::int64_t, std::string>> pairs;
        for (std::size_t i = 0; i < size; ++i) {
            pairs.emplace_back(numbers[i], names[i]);
        }
        MultipleSort::sortArrayUsingSelector(numbers, MultipleSort::kCompare, names);

        SCOPED_TRACE(round);
        ASSERT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
        std::vector<std::pair<std::int64_t, std::string>> after;
        for (std::size_t i = 0; i < size; ++i) {
            after.emplace_back(numbers[i], names[i]);
        }
        // Sorting both sets of pairs removes the order of equal numbers from the comparison. What
        // remains is that every number still has the tag it started with, and that none was lost
        // or doubled.
        std::sort(pairs.begin(), pairs.end());
        std::sort(after.begin(), after.end());
        ASSERT_EQ(after, pairs);
    }
}

TEST(MultipleSortTest, WithoutASelectorTheComparisonIsAnInvalidArgument) {
    Numbers numbers = {2, 1};
    Names names = {"A", "B"};
    // A try block rather than EXPECT_THROW, because the message is checked as well as the type.
    try {
        MultipleSort::sortArrayUsingSelector(numbers, nullptr, names);
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "compare null selector given");
    }
    EXPECT_THROW(MultipleSort::compare<std::int64_t>(1, 2, nullptr), std::invalid_argument);
}

TEST(MultipleSortTest, ASelectorTheElementsDoNotAnswerToIsAGeneralError) {
    Numbers numbers = {2, 1};
    Names names = {"A", "B"};
    try {
        MultipleSort::sortArrayUsingSelector(numbers, MultipleSort::kComparePerson, names);
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument&) {
        // std::invalid_argument is a logic_error and not a runtime_error, so the two handlers
        // never overlap. This one keeps an unsuitable selector distinct from a null one.
        ADD_FAILURE() << "not an invalid argument";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "invalid selector passed to compare");
    }
    // Texts answer to no comparison at all.
    Names texts = {"b", "a"};
    EXPECT_THROW(MultipleSort::sortArrayUsingSelector(texts, MultipleSort::kCompare),
                 std::runtime_error);
    // An unknown name fails in compare itself, without a sort around it. The three calls after it
    // fix the results for less, equal and greater at -1, 0 and 1.
    EXPECT_THROW(MultipleSort::compare<std::int64_t>(1, 2, "compareNumbers:"), std::runtime_error);
    EXPECT_EQ(MultipleSort::compare<std::int64_t>(1, 2, MultipleSort::kCompare), -1);
    EXPECT_EQ(MultipleSort::compare<std::int64_t>(2, 2, MultipleSort::kCompare), 0);
    EXPECT_EQ(MultipleSort::compare<std::int64_t>(9, 2, MultipleSort::kCompare), 1);
}

TEST(MultipleSortTest, APairedListShorterThanTheListIsRefusedBeforeAnythingMoves) {
    Numbers numbers = {3, 1, 2};
    Names names = {"A", "B"};
    EXPECT_THROW(MultipleSort::sortArrayUsingSelector(numbers, MultipleSort::kCompare, names),
                 std::out_of_range);
    // Both lists must be exactly as they were: a sort that failed halfway would leave numbers and
    // names paired wrongly.
    EXPECT_EQ(numbers, (Numbers{3, 1, 2}));
    EXPECT_EQ(names, (Names{"A", "B"}));
}

TEST(MultipleSortTest, AnEmptyListStaysEmpty) {
    Numbers numbers;
    Names names;
    MultipleSort::sortArrayUsingSelector(numbers, MultipleSort::kCompare, names);
    EXPECT_TRUE(numbers.empty());
    EXPECT_TRUE(names.empty());
}

}  // namespace
}  // namespace tollmeter
