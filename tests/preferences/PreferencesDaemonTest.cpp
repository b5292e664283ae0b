// The owner's choices on the preferences screens reach the daemon: the real
// tollwatch runs on the same device as the application.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "preferences/EditableDetailCell.h"
#include "preferences/PlanViewController.h"
#include "preferences/PreferencesViewController.h"
#include "settings/SettingsFile.h"
#include "tests/daemon/DaemonProcess.h"
#include "tests/preferences/PreferencesTest.h"
#include "toolkit/UIAlertView.h"
#include "toolkit/UIPickerView.h"
#include "toolkit/UITextField.h"

namespace tollmeter::test {

namespace {

using ui::UITestSupport;
using Preferences = PreferencesViewController;

constexpr const char* kZone = "Asia/Singapore";

// The daemon counts with the real time, and so does the application here.
class DaemonAfterPreferencesTest : public AppScreenTest {
protected:
    std::optional<TimePoint> pinnedNow() const override { return std::nullopt; }

    bool tap(Preferences* pv, int row) {
        const bool tapped = UITestSupport::tapRow(pv->tableView(), 0, row);
        UITestSupport::processEvents();
        return tapped;
    }
};

TEST_F(DaemonAfterPreferencesTest, PlanBadgeTypeQuotaAndBillingDayChosenOnScreenSetTheBadge) {
    const std::int32_t day = billingDayWellInsideCycle(now);
    device.addCall("+6591110001", now - 7200, 61, true);   // outgoing
    device.addCall("+6591110002", now - 5400, 30, false);  // incoming

    DaemonProcess daemon(device.root(), kZone);
    ASSERT_TRUE(daemon.waitUntilWaiting()) << daemon.output();
    // Nothing chosen yet: both directions in minutes used, per second.
    EXPECT_EQ(badge(), std::optional<std::string>("2"));

    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_TRUE(UITestSupport::tapLeftBarButton(navigation));
    UITestSupport::processEvents();
    auto* pv = dynamic_cast<Preferences*>(top());
    ASSERT_NE(pv, nullptr);

    // "Round up to the higher min".
    ASSERT_TRUE(tap(pv, Preferences::kPlanRow));
    auto* plans = dynamic_cast<PlanViewController*>(top());
    ASSERT_NE(plans, nullptr);
    ASSERT_TRUE(UITestSupport::tapRow(plans->tableView(), 0, 1));
    UITestSupport::processEvents();
    ASSERT_EQ(top(), pv);
    // "Outgoing (Min Left)", with the reminder, as no quota is set yet.
    ASSERT_TRUE(tap(pv, Preferences::kBadgeRow));
    UITestSupport::pickRow(pv->badgeSelector(), 5, 0);
    ASSERT_NE(UITestSupport::currentAlert(), nullptr);
    ASSERT_TRUE(UITestSupport::pressButtonAtIndex(0));
    // A quota of 100 minutes.
    ASSERT_TRUE(tap(pv, Preferences::kQuotaRow));
    ui::UITextField* quota = pv->dataCell()->textField();
    ASSERT_TRUE(UITestSupport::typeText(quota, QStringLiteral("100")));
    UITestSupport::pressReturn(quota);
    // The billing day.
    ASSERT_TRUE(tap(pv, Preferences::kBillingDayRow));
    UITestSupport::pickRow(pv->daySelector(), day, 0);
    ASSERT_EQ(rv->state().billingPlan, 1);
    ASSERT_EQ(rv->state().badgeType, BadgeType::OutgoingLeft);
    ASSERT_EQ(rv->state().callquota, 100);
    ASSERT_EQ(rv->state().cycleDay, day);

    // Leaving the application sets the badge: 100 minutes less the outgoing
    // call billed as 120 seconds.
    UITestSupport::enterBackground();
    EXPECT_EQ(badge(), std::optional<std::string>("98"));
    const SettingsFile settings = SettingsFile::load();
    EXPECT_EQ(settings.integerValue("billingplan"), 1);
    EXPECT_EQ(settings.integerValue("badgetype"), 6);
    EXPECT_EQ(settings.integerValue("callquota"), 100);
    EXPECT_EQ(settings.textValue("cycleday"), std::optional<std::string>(std::to_string(day)));

    // The daemon counts the next call with the new choices: another 120
    // seconds under the plan (97 per second), outgoing only (95 with the
    // incoming call).
    const std::size_t rows = device.storeRows().size();
    device.addCall("+6591110003", now - 60, 61, true);
    ASSERT_TRUE(daemon.waitFor([&] { return device.storeRows().size() > rows; }))
        << daemon.output();
    EXPECT_TRUE(badgeBecomes(daemon, "96"));
    ASSERT_TRUE(daemon.waitUntilIdle());
    EXPECT_EQ(badge(), std::optional<std::string>("96"));
    EXPECT_EQ(SettingsFile::load().integerValue("badgetype"), 6) << "the daemon keeps the type";
}

}  // namespace

}  // namespace tollmeter::test
