// The daemon reads the numbers of its calls in the phone's region, chosen by
// the locale variables it is started with (locales that are not generated on
// a fresh machine): an excluded contact's calls from a national number are
// left out of the badge only where that number is the contact's.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/Clock.h"
#include "tests/daemon/DaemonProcess.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestDevice.h"

namespace tollmeter::test {

namespace {

constexpr const char* kZone = "Europe/Berlin";
constexpr TimePoint kDay = 24 * 60 * 60;

struct RegionCase {
    const char* name;
    ScopedEnvironment::Entries locale;
    const char* badge;
};

class DaemonRegion : public ::testing::TestWithParam<RegionCase> {};

TEST_P(DaemonRegion, ExcludedContactIsFoundByItsNationalNumber) {
    const RegionCase& c = GetParam();
    // The daemon inherits this process's environment.
    ScopedEnvironment environment(ScopedEnvironment::locale(c.locale));
    ScopedTimeZone zone(kZone);
    TestDevice device("7.1");
    const std::int32_t juergen =
        device.addContact("J\u00fcrgen", "Wei\u00df", std::nullopt, {"+49 30 1234567"});
    device.writeSettings({{"epersoncount", "<integer>1</integer>"},
                          {"eperson0", "<integer>" + std::to_string(juergen) + "</integer>"},
                          {"epersonnum0", "<string>+49 30 1234567</string>"},
                          {"epersonperiodeperson0", "<string>X</string>"}});
    const TimePoint now = Clock::now();
    device.addCall("030 1234567", now - 3 * kDay, 120, false);
    device.addCall("+49 30 7654321", now - 2 * kDay, 60, false);

    DaemonProcess daemon(device.root(), kZone);
    ASSERT_TRUE(daemon.waitUntilWaiting()) << daemon.output();
    EXPECT_EQ(badge(), std::optional<std::string>(c.badge));
}

INSTANTIATE_TEST_SUITE_P(
    Locales, DaemonRegion,
    ::testing::Values(RegionCase{"GermanLang", {{"LANG", "de_DE.UTF-8"}}, "1"},
                      RegionCase{"GermanTelephoneUnderEnglishLang",
                                 {{"LANG", "en_US.UTF-8"}, {"LC_TELEPHONE", "de_DE.UTF-8"}},
                                 "1"},
                      RegionCase{"GermanTimeDoesNotChooseTheRegion",
                                 {{"LANG", "en_US.UTF-8"}, {"LC_TIME", "de_DE.UTF-8"}},
                                 "3"}),
    [](const ::testing::TestParamInfo<RegionCase>& param) {
        return std::string(param.param.name);
    });

}  // namespace

}  // namespace tollmeter::test
