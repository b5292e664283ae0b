// The application's badge on the desktop's dock, over a session bus of the
// test's own with a dock of its own on it.
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/BadgeStore.h"
#include "tests/support/SessionBusDaemon.h"
#include "tests/support/TestDesktop.h"
#include "tests/support/TestDevice.h"
#include "tests/toolkit/ToolkitTest.h"
#include "toolkit/LauncherBadge.h"
#include "toolkit/UIApplication.h"

namespace tollmeter::ui::test {

namespace {

using tollmeter::test::LauncherEntryUpdate;

class LauncherBadgeTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        if (!tollmeter::test::SessionBusDaemon::program()) {
            GTEST_SKIP() << "dbus-daemon is not installed (package dbus-daemon)";
        }
        desktop = std::make_unique<tollmeter::test::TestDesktop>();
        LauncherBadge::setBusAddress(QString::fromStdString(desktop->address()));
    }
    void TearDown() override {
        LauncherBadge::setBusAddress(std::nullopt);
        desktop.reset();
        ToolkitTest::TearDown();
    }

    tollmeter::test::TestDevice device;
    std::unique_ptr<tollmeter::test::TestDesktop> desktop;
};

}  // namespace

TEST_F(LauncherBadgeTest, EveryBadgeReachesTheDockAsTheDaemonSendsIt) {
    UIApplication* application = UIApplication::sharedApplication();
    struct Step {
        int badge;
        bool visible;
    };
    // 0 shows no number; the last badge set is the one the dock shows.
    const std::vector<Step> steps = {{7, true}, {0, false}, {12, true}, {1, true}};
    for (const Step& step : steps) {
        application->setApplicationIconBadgeNumber(step.badge);
    }
    ASSERT_TRUE(desktop->dock().waitForUpdates(steps.size()));
    const std::vector<LauncherEntryUpdate> updates = desktop->dock().updates();
    ASSERT_EQ(updates.size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(updates[i].uri, "application://tollmeter.desktop");
        EXPECT_EQ(updates[i].signature, "sa{sv}");
        EXPECT_EQ(updates[i].countType, "x");
        EXPECT_EQ(updates[i].countVisibleType, "b");
        EXPECT_EQ(updates[i].count, steps[i].badge);
        EXPECT_EQ(updates[i].countVisible, steps[i].visible);
        // One connection for the life of the application.
        EXPECT_EQ(updates[i].sender, updates.front().sender);
    }
    EXPECT_EQ(BadgeStore::badge(BadgeStore::kBundleIdentifier), std::optional<std::string>("1"));
}

// Without a bus the badge goes to the badge store and the icon as before.
TEST_F(LauncherBadgeTest, WithoutABusTheBadgeIsSetAsBefore) {
    for (const QString& address :
         {QString(), QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("nonsense")}) {
        SCOPED_TRACE(address.toStdString());
        LauncherBadge::setBusAddress(address);
        UIApplication::sharedApplication()->setApplicationIconBadgeNumber(5);
        EXPECT_EQ(BadgeStore::badge(BadgeStore::kBundleIdentifier),
                  std::optional<std::string>("5"));
        EXPECT_EQ(UIApplication::sharedApplication()->applicationIconBadgeNumber(), 5);
    }
    LauncherBadge::setBusAddress(std::nullopt);
    EXPECT_TRUE(desktop->dock().updates().empty());
}

}  // namespace tollmeter::ui::test
