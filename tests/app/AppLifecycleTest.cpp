#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "BadgeStore.h"
#include "Clock.h"
#include "RootViewController.h"
#include "SettingsFile.h"
#include "TestDevice.h"
#include "TollmeterAppDelegate.h"
#include "UIApplication.h"
#include "UINavigationController.h"
#include "UITestSupport.h"
#include "UIViewController.h"

namespace tollmeter {
namespace {

using test::localTime;
using test::ScopedTimeZone;
using test::TestDevice;
using ui::UITestSupport;

// The application driven through its lifecycle as the desktop drives it.
class AppLifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        UITestSupport::reset();
        now = localTime(2026, 3, 20, 10);
        Clock::setNow(now);
    }
    void TearDown() override {
        UITestSupport::reset();
        Clock::reset();
    }

    // Runs the launch sequence only; activation waits for the event loop.
    void launchOnly() {
        ui::UIApplication::sharedApplication()->launch(&delegate);
        rv = delegate.rv();
    }
    void launch() {
        launchOnly();
        UITestSupport::processEvents();
    }
    void leaveAndReturnAt(TimePoint later) {
        UITestSupport::enterBackground();
        Clock::setNow(later);
        UITestSupport::becomeActive();
        UITestSupport::processEvents();
    }

    ScopedTimeZone zone{"Asia/Singapore"};
    TestDevice device;
    TimePoint now = 0;
    TollmeterAppDelegate delegate;
    RootViewController* rv = nullptr;
};

TEST_F(AppLifecycleTest, FirstLaunchSeedsTheDataFilesAndShowsTheMonthSoFar) {
    ASSERT_FALSE(std::filesystem::exists(device.settingsPath()));
    ASSERT_FALSE(std::filesystem::exists(device.storePath()));
    launch();
    EXPECT_TRUE(std::filesystem::exists(device.settingsPath()));
    EXPECT_TRUE(std::filesystem::exists(device.storePath()));
    ASSERT_NE(rv, nullptr);
    EXPECT_EQ(rv->saveFromDate(), 2);
    EXPECT_EQ(rv->cycleDay(), 1);
    EXPECT_EQ(rv->from(), localTime(2026, 3, 1));
    EXPECT_EQ(rv->to(), now);
    ASSERT_NE(delegate.navigationController(), nullptr);
    EXPECT_EQ(delegate.navigationController()->topViewController(), rv);
    EXPECT_EQ(ui::UIApplication::sharedApplication()->applicationState(),
              ui::UIApplicationState::Active);
}

TEST_F(AppLifecycleTest, ColdStartSyncsAtLaunchAndAgainAtActivation) {
    device.addCall("5550001", localTime(2026, 3, 5, 9), 40, true);
    launchOnly();
    EXPECT_EQ(device.storeRows().size(), 1u) << "the launch sequence syncs";
    EXPECT_EQ(rv->msgCount(), 40);

    // A call that the phone records between launch and activation.
    device.addCall("5550002", localTime(2026, 3, 20, 9, 30), 25, false);
    UITestSupport::processEvents();
    EXPECT_EQ(device.storeRows().size(), 2u) << "activation syncs again";
    EXPECT_EQ(rv->msgCount(), 65);
}

TEST_F(AppLifecycleTest, ReturningMovesTheEndOfTheRangeAndCountsTheNewCall) {
    launch();
    const TimePoint later = now + 60;
    device.addCall("5550003", now + 10, 30, true);
    leaveAndReturnAt(later);
    EXPECT_EQ(rv->to(), later);
    EXPECT_EQ(rv->msgCount(), 30);
    EXPECT_EQ(device.storeRows().size(), 1u);
}

TEST_F(AppLifecycleTest, BillingCycleModeShowsTheCycleAgainOnReturn) {
    device.seed();
    device.writeSettings(
        {{"cyclemode", "<string>Y</string>"}, {"cycleday", "<string>15</string>"}});
    launch();
    EXPECT_EQ(rv->from(), localTime(2026, 3, 15));
    // The range picked on the date screen.
    rv->setFromDate(localTime(2026, 2, 2));
    rv->setToDate(localTime(2026, 2, 10, 23, 59, 59));

    const TimePoint later = localTime(2026, 3, 21, 8);
    leaveAndReturnAt(later);
    EXPECT_EQ(rv->saveFromDate(), 2);
    EXPECT_EQ(rv->cycleDay(), 15);
    EXPECT_EQ(rv->from(), localTime(2026, 3, 15));
    EXPECT_EQ(rv->to(), later);
}

TEST_F(AppLifecycleTest, FixedStartDateModeKeepsThePickedStartOnReturn) {
    device.seed();
    const TimePoint stored = localTime(2026, 1, 10);
    device.writeSettings({{"lastfromdate", "<real>" + std::to_string(stored) + ".75</real>"}});
    launch();
    EXPECT_EQ(rv->saveFromDate(), 1);
    EXPECT_EQ(rv->cycleDay(), 0);
    EXPECT_EQ(rv->from(), stored) << "cut to whole seconds";

    const TimePoint picked = localTime(2026, 2, 2);
    rv->setFromDate(picked);
    rv->setToDate(localTime(2026, 2, 10, 23, 59, 59));
    const TimePoint later = localTime(2026, 3, 22, 8);
    leaveAndReturnAt(later);
    EXPECT_EQ(rv->from(), picked);
    EXPECT_EQ(rv->to(), later);
    EXPECT_EQ(SettingsFile::load().realValue("lastfromdate"), static_cast<double>(picked));
}

TEST_F(AppLifecycleTest, LeavingWritesTheMainScreensFieldsAndSetsTheBadge) {
    device.seed();
    device.writeSettings({{"callquota", "<integer>10</integer>"},
                          {"badgetype", "<integer>4</integer>"},
                          {"lastrecordnumber", "<string>5550001</string>"},
                          {"billingplan", "<integer>0</integer>"}});
    device.addCall("5550001", localTime(2026, 3, 5, 9), 61, true);
    launch();
    rv->setMessageType(1);
    // Leaving while another screen is open saves the main screen all the same.
    rv->showPreferencesView();
    UITestSupport::processEvents();
    ASSERT_NE(delegate.navigationController()->topViewController(), rv);

    UITestSupport::enterBackground();
    EXPECT_EQ(BadgeStore::badge(BadgeStore::kBundleIdentifier), std::optional<std::string>("8"))
        << "10 minutes less 61 seconds, the part minute dropped";
    EXPECT_EQ(ui::UIApplication::sharedApplication()->applicationIconBadgeNumber(), 8);

    const SettingsFile settings = SettingsFile::load();
    EXPECT_EQ(settings.integerValue("callquota"), 10);
    EXPECT_FALSE(settings.contains("lastfromdate"));
    EXPECT_EQ(settings.textValue("cycleday"), std::optional<std::string>("1"));
    EXPECT_EQ(settings.textValue("cyclemode"), std::optional<std::string>("Y"));
    EXPECT_EQ(settings.integerValue("badgetype"), 4);
    EXPECT_EQ(settings.textValue("messagetype"), std::optional<std::string>("1"));
    EXPECT_EQ(settings.textValue("lastrecordnumber"), std::optional<std::string>("5550001"));
    EXPECT_EQ(settings.integerValue("billingplan"), 0);
    EXPECT_EQ(settings.integerValue("epersoncount"), 0);
    EXPECT_EQ(settings.integerValue("epersoncountNA"), 0);
    EXPECT_EQ(settings.integerValue("eperiodcount"), 0);
    EXPECT_EQ(settings.textValue("nearestmin"), std::optional<std::string>("YES"));
    EXPECT_TRUE(settings.contains("lastsyncsdate"));
}

TEST_F(AppLifecycleTest, BadgeFollowsTheTypeAndTheStartPoint) {
    struct Case {
        const char* name;
        std::int32_t badgeType;
        std::int32_t saveFromDate;
        const char* badge;
    };
    // One outgoing call of 61 s on 5 March and one incoming of 130 s on
    // 25 February.
    const Case cases[] = {
        {"total, cycle", 0, 2, "2"},
        {"total, fixed", 0, 1, "4"},
        {"incoming, fixed", 1, 1, "3"},
        {"outgoing left, cycle", 6, 2, "0"},
        {"off", 3, 2, "0"},
    };
    device.seed();
    device.addCall("5550001", localTime(2026, 3, 5, 9), 61, true);
    device.addCall("5550002", localTime(2026, 2, 25, 9), 130, false);
    launch();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rv->setBadgeType(c.badgeType);
        rv->setSaveFromDate(c.saveFromDate);
        rv->setCycleDay(c.saveFromDate == 2 ? 1 : 0);
        rv->setFromDate(localTime(2026, 2, 1));
        BadgeStore::setBadge(BadgeStore::kBundleIdentifier, "99");
        rv->saveLastDate();
        EXPECT_EQ(BadgeStore::badge(BadgeStore::kBundleIdentifier),
                  std::optional<std::string>(c.badge));
    }
    EXPECT_EQ(SettingsFile::load().integerValue("badgetype"), 3);
}

TEST_F(AppLifecycleTest, TerminationSavesOnce) {
    launch();
    rv->setCallquota(42);
    UITestSupport::terminate();
    EXPECT_EQ(SettingsFile::load().integerValue("callquota"), 42);
}

}  // namespace
}  // namespace tollmeter
