// Property-list texts holding a NUL byte (a damaged file): every reader of a
// string takes the text up to the NUL, as C does, and goes on; libplist's
// own string getter would end the program on an assertion.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/BadgeStore.h"
#include "platform/DevicePaths.h"
#include "platform/SystemVersion.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsKeys.h"
#include "tests/support/TestDevice.h"

namespace tollmeter::test {

namespace {

std::string plistWith(const std::string& key, const std::string& value) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n<key>" +
           key + "</key><string>" + value + "</string>\n</dict>\n</plist>\n";
}

struct NulCase {
    const char* name;
    std::function<std::filesystem::path()> file;
    const char* key;
    std::function<std::optional<std::string>()> read;
    const char* expected;
};

class PropertyListNulTest : public ::testing::TestWithParam<NulCase> {};

TEST_P(PropertyListNulTest, ATextIsReadUpToItsNul) {
    const NulCase& c = GetParam();
    TestDevice device;
    device.writeFile(c.file(), plistWith(c.key, std::string("71\0"
                                                            "9",
                                                            4)));
    EXPECT_EQ(c.read(), std::optional<std::string>(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Readers, PropertyListNulTest,
    ::testing::Values(
        NulCase{"SettingsFile", [] { return DevicePaths::settingsFile(); },
                SettingsKeys::kCallQuota,
                [] { return SettingsFile::load().textValue(SettingsKeys::kCallQuota); }, "71"},
        NulCase{"SystemVersion", [] { return DevicePaths::systemVersion(); }, "ProductVersion",
                [] { return std::optional<std::string>(SystemVersion::systemVersion()); }, "71"},
        NulCase{"Badge", [] { return DevicePaths::badgeStore(); }, BadgeStore::kBundleIdentifier,
                [] { return BadgeStore::badge(BadgeStore::kBundleIdentifier); }, "71"}),
    [](const ::testing::TestParamInfo<NulCase>& param) { return std::string(param.param.name); });

}  // namespace

}  // namespace tollmeter::test
