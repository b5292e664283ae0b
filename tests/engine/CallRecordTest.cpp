// The date order of a list of counted calls: whatever shortcut the sort
// takes, the list is that of a stable sort by date.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "engine/CallRecord.h"

namespace tollmeter::test {

namespace {

struct OrderCase {
    const char* name;
    std::vector<TimePoint> dates;  // the list's calls, each numbered by its place
};

void PrintTo(const OrderCase& order, std::ostream* out) {
    *out << order.name;
}

// The calls of a list as "date/place", to see both the order and which of
// the calls of one second comes first.
std::vector<std::string> shown(const std::vector<CallRecord>& records) {
    std::vector<std::string> out;
    for (const CallRecord& record : records) {
        out.push_back(std::to_string(record.date()) + "/" + record.number());
    }
    return out;
}

class SortByDateTest : public ::testing::TestWithParam<OrderCase> {};

}  // namespace

TEST_P(SortByDateTest, GivesTheListOfAStableSortByDate) {
    std::vector<CallRecord> records;
    for (std::size_t i = 0; i < GetParam().dates.size(); ++i) {
        records.push_back(CallRecord::initWithPerson(
            Person(), std::to_string(i), GetParam().dates[i], 60, CallRecord::kIncoming));
    }
    std::vector<CallRecord> expected = records;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const CallRecord& a, const CallRecord& b) { return a.compare(b) < 0; });
    CallRecord::sortByDate(records.begin(), records.end());
    EXPECT_EQ(shown(records), shown(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Lists, SortByDateTest,
    ::testing::Values(OrderCase{"Empty", {}}, OrderCase{"InOrder", {1, 2, 2, 5}},
                      // The two directions of a count, each in date order,
                      // with calls of one second in both.
                      OrderCase{"TwoRunsWithSharedSeconds", {1, 3, 3, 7, 2, 3, 3, 8}},
                      OrderCase{"SecondRunAllEarlier", {5, 6, 1, 2}},
                      OrderCase{"NoOrder", {4, 1, 3, 1, 2, 0, 3}}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

}  // namespace tollmeter::test
