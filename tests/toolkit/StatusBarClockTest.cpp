// The status bar's clock: the device's local time in the short time style of
// its locale (the locale variables of the process, for locales that are not
// generated on a fresh machine), read from the Clock and brought up to date
// on the minute.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>

#include "platform/Clock.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestDevice.h"
#include "tests/toolkit/ToolkitTest.h"
#include "toolkit/UIWindow.h"

namespace tollmeter::ui::test {

namespace {

using tollmeter::test::ScopedEnvironment;
using tollmeter::test::ScopedTimeZone;

// 2024-07-01 12:05:30 UTC.
constexpr TimePoint kNoonUTC = 1'719'835'530;

// Runs the event loop until the window's clock shows `expected` or a few
// seconds have passed; the time it shows then.
QString waitForStatusBarTime(const UIWindow& window, const QString& expected) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (window.statusBarTime() != expected && elapsed.elapsed() < 10000) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return window.statusBarTime();
}

struct ClockCase {
    const char* name;
    ScopedEnvironment::Entries locale;
    const char* zone;
    const char* shown;
};

class StatusBarClockTest : public ToolkitTest, public ::testing::WithParamInterface<ClockCase> {
protected:
    void TearDown() override {
        Clock::reset();
        ToolkitTest::TearDown();
    }
};

TEST_P(StatusBarClockTest, ShowsTheLocalTimeInTheLocalesShortStyle) {
    const ClockCase& c = GetParam();
    ScopedEnvironment environment(ScopedEnvironment::locale(c.locale));
    ScopedTimeZone zone(c.zone);
    Clock::setNow(kNoonUTC);
    auto window = std::make_shared<UIWindow>();
    window->makeKeyAndVisible();
    EXPECT_EQ(window->statusBarTime(), QString::fromUtf8(c.shown));
}

INSTANTIATE_TEST_SUITE_P(
    Locales, StatusBarClockTest,
    ::testing::Values(
        ClockCase{"GermanIs24Hour", {{"LANG", "de_DE.UTF-8"}}, "Europe/Berlin", "14:05"},
        ClockCase{"TimeVariableOverLang",
                  {{"LANG", "en_US.UTF-8"}, {"LC_TIME", "de_DE.UTF-8"}},
                  "Europe/Berlin",
                  "14:05"},
        ClockCase{"Singapore", {{"LANG", "en_SG.UTF-8"}}, "Asia/Singapore", "8:05\u202fpm"},
        ClockCase{"UnitedStates", {{"LANG", "en_US.UTF-8"}}, "America/New_York", "8:05\u202fAM"},
        ClockCase{"HalfHourZone", {{"LANG", "en_IN.UTF-8"}}, "Asia/Kolkata", "5:35\u202fpm"}),
    [](const ::testing::TestParamInfo<ClockCase>& param) { return std::string(param.param.name); });

class StatusBarMinuteTest : public ToolkitTest {
protected:
    void TearDown() override {
        Clock::reset();
        ToolkitTest::TearDown();
    }

    ScopedEnvironment environment{ScopedEnvironment::locale({{"LANG", "de_DE.UTF-8"}})};
    ScopedTimeZone zone{"Europe/Berlin"};
};

TEST_F(StatusBarMinuteTest, TheClockTurnsAtTheMinuteBoundary) {
    // One second before 14:06 local time: the clock waits for the boundary,
    // not for a whole minute.
    Clock::setNow(kNoonUTC + 29);
    auto window = std::make_shared<UIWindow>();
    window->makeKeyAndVisible();
    ASSERT_EQ(window->statusBarTime(), QStringLiteral("14:05"));

    Clock::setNow(kNoonUTC + 30);
    EXPECT_EQ(waitForStatusBarTime(*window, QStringLiteral("14:06")), QStringLiteral("14:06"));
}

}  // namespace

}  // namespace tollmeter::ui::test
