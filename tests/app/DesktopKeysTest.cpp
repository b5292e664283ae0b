// The desktop's own keys on the application's window, sent as real key
// events to the focused widget: F1 brings the About screen over the screen
// on top and Back returns to it; Ctrl+W closes the window as its close
// button does, through the application's leaving path.

#include <gtest/gtest.h>

#include <QString>
#include <QWidget>

#include <functional>
#include <ostream>

#include "app/RootViewController.h"
#include "settings/SettingsFile.h"
#include "tests/app/LaunchedAppTest.h"
#include "tests/support/AccessibleTree.h"
#include "tests/toolkit/DesktopFocus.h"
#include "toolkit/UIAlertView.h"
#include "toolkit/UIApplication.h"
#include "toolkit/UINavigationController.h"
#include "toolkit/UITestSupport.h"
#include "toolkit/UIWindow.h"

namespace tollmeter {
namespace {

using test::localTime;
using test::pressKey;
using ui::UITestSupport;

class DesktopKeysTest : public test::LaunchedAppTest {
protected:
    void SetUp() override {
        LaunchedAppTest::SetUp();
        device.addCall("5550001", localTime(2026, 3, 5, 9), 125, true);
    }

    void launchWithKeyboard() {
        ASSERT_NO_FATAL_FAILURE(launch());
        window = delegate.window();
        ASSERT_NE(window, nullptr);
        ASSERT_NO_FATAL_FAILURE(ui::test::focus(*window->widget()));
    }

    QString title() { return UITestSupport::navigationTitle(navigation); }
    std::size_t depth() { return navigation->viewControllers().size(); }

    ui::UIWindow* window = nullptr;
};

struct HelpCase {
    const char* test;
    // Brings up the screen F1 is pressed on.
    std::function<void(RootViewController&)> open;
    const char* screen;
};

void PrintTo(const HelpCase& c, std::ostream* out) {
    *out << c.test;
}

class HelpKeyTest : public DesktopKeysTest, public ::testing::WithParamInterface<HelpCase> {};

TEST_P(HelpKeyTest, F1ShowsAboutOverTheScreenAndBackReturnsToIt) {
    const HelpCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(launchWithKeyboard());
    c.open(*rv);
    UITestSupport::processEvents();
    ASSERT_EQ(title(), QString::fromUtf8(c.screen));
    const std::size_t under = depth();

    pressKey(window, Qt::Key_F1);
    EXPECT_EQ(title(), QStringLiteral("About"));
    EXPECT_EQ(depth(), under + 1);
    pressKey(window, Qt::Key_F1);
    EXPECT_EQ(depth(), under + 1) << "a second F1 leaves the one About screen as it is";

    pressKey(window, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(title(), QString::fromUtf8(c.screen)) << "Back goes to the screen F1 was pressed on";
    EXPECT_EQ(depth(), under);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, HelpKeyTest,
    ::testing::Values(
        HelpCase{"MainScreen", [](RootViewController&) {}, "Voxtally"},
        HelpCase{"CallPeriod", [](RootViewController& rv) { rv.datePickView(); }, "Call Period"},
        HelpCase{"Contacts", [](RootViewController& rv) { rv.showPersonSelectView(); },
                 "Select Person"},
        HelpCase{"Preferences", [](RootViewController& rv) { rv.showPreferencesView(); },
                 "Preferences"},
        HelpCase{"CallList", [](RootViewController& rv) { rv.showDetails(); }, "Details"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.test); });

TEST_F(DesktopKeysTest, F1LeavesAnAlertAndTheProgressDisplayWhereTheyAre) {
    ASSERT_NO_FATAL_FAILURE(launchWithKeyboard());
    rv->confirmClearDB();
    UITestSupport::processEvents();
    ASSERT_NE(UITestSupport::currentAlert(), nullptr);
    pressKey(window, Qt::Key_F1);
    EXPECT_EQ(title(), QStringLiteral("Voxtally"));
    EXPECT_NE(UITestSupport::currentAlert(), nullptr);
    pressKey(window, Qt::Key_Escape);
    ASSERT_EQ(UITestSupport::currentAlert(), nullptr);

    // While the report is being made, it is what comes next.
    rv->presentSheet(1);
    UITestSupport::processEvents();
    pressKey(window, Qt::Key_F1);
    EXPECT_EQ(title(), QStringLiteral("Voxtally"));
    rv->killHUD();
}

// The close button's way out: the settings are saved once, the window goes
// and the application ends.
TEST_F(DesktopKeysTest, CtrlWClosesTheWindowAndSavesAsTheCloseButtonDoes) {
    ASSERT_NO_FATAL_FAILURE(launchWithKeyboard());
    rv->showPreferencesView();
    UITestSupport::processEvents();
    rv->state().callquota = 42;
    pressKey(window, Qt::Key_E, Qt::ControlModifier);
    pressKey(window, Qt::Key_W, Qt::AltModifier);
    ASSERT_TRUE(window->widget()->isVisible()) << "only Ctrl+W closes the window";
    ASSERT_FALSE(ui::UIApplication::sharedApplication()->isTerminated());

    pressKey(window, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(window->widget()->isVisible());
    EXPECT_TRUE(ui::UIApplication::sharedApplication()->isTerminated());
    EXPECT_EQ(SettingsFile::load().integerValue("callquota"), 42);
}

}  // namespace
}  // namespace tollmeter
