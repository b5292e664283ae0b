// The real tollmeter started on a settings file nested far deeper than any
// real one: it opens on the defaults, says that it cannot read the file and
// why, and leaves the file as it is when it ends.

#include <gtest/gtest.h>

#include <signal.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/NestedPropertyList.h"
#include "tests/support/TestDevice.h"

namespace tollmeter {
namespace {

using test::ChildProcess;
using test::ListForm;

// Deep enough that libplist's recursion ends the program that reads it.
constexpr std::size_t kDeep = 200000;

std::string wholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class AppNestedSettingsTest : public ::testing::TestWithParam<ListForm> {};

TEST_P(AppNestedSettingsTest, OpensOnTheDefaultsAndLeavesTheFile) {
    test::TestDevice device;
    const std::string contents = test::nestedPropertyList(GetParam(), kDeep);
    device.writeFile(device.settingsPath(), contents);

    ChildProcess app(ChildProcess::binary("tollmeter"), {"-platform", "offscreen"},
                     {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="});
    ASSERT_TRUE(ChildProcess::waitFor([&] {
        return std::filesystem::exists(device.storePath()) || !app.running();
    })) << app.errors();
    ASSERT_TRUE(app.running()) << app.errors();
    app.signal(SIGTERM);
    EXPECT_EQ(app.waitForExit(), 0) << app.errors();
    EXPECT_NE(app.errors().find("tollmeter: cannot read the settings file " +
                                device.settingsPath().string() +
                                ": its dictionaries and arrays nest more than 64 levels deep"),
              std::string::npos)
        << app.errors();
    EXPECT_EQ(wholeFile(device.settingsPath()), contents);
}

INSTANTIATE_TEST_SUITE_P(Forms, AppNestedSettingsTest,
                         ::testing::Values(ListForm::Xml, ListForm::Binary),
                         [](const ::testing::TestParamInfo<ListForm>& param) {
                             return std::string(test::listFormName(param.param));
                         });

}  // namespace
}  // namespace tollmeter
