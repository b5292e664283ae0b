// tollmeter-cli over a settings file nested far deeper than any real one:
// it counts on the defaults, says that it cannot read the file and why, and
// leaves the file as it is.

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/NestedPropertyList.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestDevice.h"

namespace tollmeter::test {

namespace {

// Deep enough that libplist's recursion ends the program that reads it.
constexpr std::size_t kDeep = 200000;

std::string wholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct NestedCase {
    ListForm form;
    std::vector<std::string> arguments;
};

class CliNestedSettingsTest : public ::testing::TestWithParam<NestedCase> {};

TEST_P(CliNestedSettingsTest, CountsOnTheDefaultsAndSaysWhy) {
    const NestedCase& c = GetParam();
    ScopedEnvironment environment(
        ScopedEnvironment::locale({{"LC_ALL", "en_US.UTF-8"}, {"TZ", std::string("UTC")}}));
    TestDevice device;
    device.seed();
    device.addStoredCall("+6591110001", 1700000000, 61, 4);
    const std::string contents = nestedPropertyList(c.form, kDeep);
    device.writeFile(device.settingsPath(), contents);

    const ChildProcess::Finished run =
        ChildProcess::run(ChildProcess::binary("tollmeter-cli"), c.arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out, "");
    const std::string path = device.settingsPath().string();
    EXPECT_EQ(run.err, "tollmeter-cli: warning: cannot read the settings file " + path +
                           ": its dictionaries and arrays nest more than 64 levels deep, which "
                           "no property list of the phone does; using the defaults\n");
    EXPECT_EQ(wholeFile(device.settingsPath()), contents);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, CliNestedSettingsTest,
    ::testing::Values(NestedCase{ListForm::Xml, {"totals"}},
                      NestedCase{ListForm::Binary, {"totals"}},
                      NestedCase{ListForm::Xml, {"calls", "--from", "2023-11-01"}},
                      NestedCase{ListForm::Binary, {"calls", "--from", "2023-11-01"}}),
    [](const ::testing::TestParamInfo<NestedCase>& param) {
        return std::string(listFormName(param.param.form)) + param.param.arguments.front();
    });

}  // namespace

}  // namespace tollmeter::test
