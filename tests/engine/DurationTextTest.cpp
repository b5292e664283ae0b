#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "engine/DurationText.h"

namespace tollmeter {
namespace {

struct DurationCase {
    std::int64_t length;
    std::int64_t minutes;
    std::int64_t seconds;
    const char* compact;
};

class DurationTextTest : public ::testing::TestWithParam<DurationCase> {};

TEST_P(DurationTextTest, SplitsIntoMinutesAndSecondsAndPrintsTheCompactForm) {
    const DurationCase& c = GetParam();
    const DurationText::Parts parts = DurationText::split(c.length);
    EXPECT_EQ(parts.minutes, c.minutes);
    EXPECT_EQ(parts.seconds, c.seconds);
    EXPECT_EQ(DurationText::compact(c.length), c.compact);
}

constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kSmallest = std::numeric_limits<std::int64_t>::min();

INSTANTIATE_TEST_SUITE_P(
    Lengths, DurationTextTest,
    ::testing::Values(DurationCase{0, 0, 0, "0m"}, DurationCase{59, 0, 59, "59s"},
                      DurationCase{60, 1, 0, "1m"}, DurationCase{61, 1, 1, "1m 1s"},
                      DurationCase{45750, 762, 30, "762m 30s"}, DurationCase{45720, 762, 0, "762m"},
                      DurationCase{-5, 0, -5, "-5s"}, DurationCase{-65, -1, -5, "-5s"},
                      DurationCase{-120, -2, 0, "-2m"},
                      DurationCase{kLargest, kLargest / 60, 7, "153722867280912930m 7s"},
                      DurationCase{kSmallest, kSmallest / 60, -8, "-8s"}),
    [](const ::testing::TestParamInfo<DurationCase>& param) {
        const std::int64_t length = param.param.length;
        return length < 0 ? "Minus" + std::to_string(param.index)
                          : "Seconds" + std::to_string(length);
    });

}  // namespace
}  // namespace tollmeter
