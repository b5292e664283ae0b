// badge: what the home screen shows on the application's icon.

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

#include "platform/BadgeStore.h"
#include "platform/DevicePaths.h"
#include "tests/support/TestDevice.h"
#include "tools/BadgeCommand.h"
#include "tools/InitCommand.h"

namespace tollmeter::test {

namespace {

// An unset badge and an empty one are different cases: nullopt writes nothing to the store, while
// an empty string is written as such.
struct BadgeCase {
    const char* name;
    std::optional<std::string> ours;    // the application's badge, if set
    std::optional<std::string> others;  // another application's badge, if set
    std::string shown;
};

// The test framework prints parameters through this, so a failure names its case and does not dump
// bytes.
std::ostream& operator<<(std::ostream& out, const BadgeCase& c) {
    return out << c.name;
}

class BadgeCommandTest : public ::testing::TestWithParam<BadgeCase> {};

TEST_P(BadgeCommandTest, PrintsWhatTheBadgeStoreHolds) {
    const BadgeCase& param = GetParam();
    TestDevice device("7.1", /*install=*/false);
    std::ostringstream ignored;
    ASSERT_EQ(tools::InitCommand().run({}, ignored, ignored), tools::kExitOk);
    // The other application's badge goes in under its own identifier, so a command that took
    // whatever entry it found would print 7 in the second case.
    if (param.others) {
        ASSERT_TRUE(BadgeStore::setBadge("com.example.mail", *param.others));
    }
    if (param.ours) {
        ASSERT_TRUE(BadgeStore::setBadge(BadgeStore::kBundleIdentifier, *param.ours));
    }

    tools::BadgeCommand command;
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(command.run({}, out, err), tools::kExitOk);

    // The command ends its output with a newline, so an empty badge shows as a bare line and
    // differs from (no badge).
    EXPECT_EQ(out.str(), param.shown + "\n");
    EXPECT_EQ(err.str(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Stores, BadgeCommandTest,
    ::testing::Values(BadgeCase{"NeverSet", std::nullopt, std::nullopt, "(no badge)"},
                      BadgeCase{"OnlyAnotherApplication", std::nullopt, "7", "(no badge)"},
                      BadgeCase{"Minutes", "42", "7", "42"},
                      BadgeCase{"Zero", "0", std::nullopt, "0"},
                      BadgeCase{"Negative", "-15", std::nullopt, "-15"},
                      BadgeCase{"ClearedToEmpty", "", std::nullopt, ""}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(BadgeCommandTest, ADamagedStoreReadsAsNoBadge) {
    TestDevice device("7.1", /*install=*/false);
    std::ostringstream ignored;
    ASSERT_EQ(tools::InitCommand().run({}, ignored, ignored), tools::kExitOk);
    // Written after the init command, so that it replaces whatever the store held.
    device.writeFile(DevicePaths::badgeStore(), "not a property list");

    tools::BadgeCommand command;
    std::ostringstream out;
    std::ostringstream err;
    // Damage is not an error to the command; it exits as it does for a missing badge.
    EXPECT_EQ(command.run({}, out, err), tools::kExitOk);
    EXPECT_EQ(out.str(), "(no badge)\n");
}

}  // namespace

}  // namespace tollmeter::test
