// The preferences and plan screens opened alone over a shared state of
// their own: what each row, picker and field changes is the state they were
// handed, and the clear row asks the command it was given.

#include <gtest/gtest.h>

#include <QString>

#include <cstdint>
#include <memory>
#include <string>

#include "preferences/EditableDetailCell.h"
#include "preferences/PlanViewController.h"
#include "preferences/PreferencesViewController.h"
#include "settings/SettingsCodes.h"
#include "tests/support/OneScreenTest.h"
#include "toolkit/UINavigationController.h"
#include "toolkit/UIPickerView.h"
#include "toolkit/UITableView.h"
#include "toolkit/UITestSupport.h"
#include "toolkit/UITextField.h"

namespace tollmeter {
namespace {

using ui::UITestSupport;

class PreferencesAloneTest : public test::OneScreenTest {
protected:
    void SetUp() override {
        OneScreenTest::SetUp();
        device.seed();
        device.writeOwnersChoices();
        loadState();
        pv = std::make_shared<PreferencesViewController>(rv, [this] { ++clearAsked; });
        show(pv);
    }

    std::shared_ptr<PreferencesViewController> pv;
    int clearAsked = 0;
};

TEST_F(PreferencesAloneTest, TheClearRowAsksTheCommandItWasGivenAndChangesNoField) {
    const MeterState before = rv;
    ASSERT_TRUE(UITestSupport::tapRow(pv->tableView(), 0, PreferencesViewController::kClearRow));
    UITestSupport::processEvents();
    EXPECT_EQ(clearAsked, 1);
    EXPECT_EQ(rv.billingPlan, before.billingPlan);
    EXPECT_EQ(rv.cycleDay, before.cycleDay);
    EXPECT_EQ(rv.badgeType, before.badgeType);
    EXPECT_EQ(rv.callquota, before.callquota);
    EXPECT_EQ(navigation->topViewController(), pv.get());
}

// A picker row and the fields of the state it leaves.
struct PickerCase {
    const char* name;
    bool dayPicker;  // else the badge picker
    int row;
    std::int32_t cycleDay;
    std::int32_t saveFromDate;
    std::int32_t badgeType;
};

class PreferencesPickerTest : public PreferencesAloneTest,
                              public ::testing::WithParamInterface<PickerCase> {};

// The owner's choices: billing cycle from the 1st, badge type 0.
TEST_P(PreferencesPickerTest, APickedRowChangesTheStateInPlace) {
    const PickerCase& c = GetParam();
    ui::UIPickerView* picker = c.dayPicker ? pv->daySelector() : pv->badgeSelector();
    pv->didSelectRow(picker, c.row, 0);
    EXPECT_EQ(rv.cycleDay, c.cycleDay);
    EXPECT_EQ(SettingsCodes::code(rv.saveFromDate), c.saveFromDate);
    EXPECT_EQ(SettingsCodes::code(rv.badgeType), c.badgeType);
}

INSTANTIATE_TEST_SUITE_P(Rows, PreferencesPickerTest,
                         ::testing::Values(PickerCase{"DayNotUsed", true, 0, 0, 1, 0},
                                           PickerCase{"Day15", true, 15, 15, 2, 0},
                                           PickerCase{"Day31", true, 31, 31, 2, 0},
                                           PickerCase{"BadgeBothMinLeft", false, 1, 1, 2, 4},
                                           PickerCase{"BadgeOutgoingTotal", false, 4, 1, 2, 2},
                                           PickerCase{"BadgeOff", false, 6, 1, 2, 3}),
                         [](const ::testing::TestParamInfo<PickerCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(PreferencesAloneTest, TheQuotaFieldAndThePlanListWriteIntoTheState) {
    ui::UITextField* field = pv->dataCell()->textField();
    field->setText(QStringLiteral(" 250 min"));
    pv->textFieldDidEndEditing(field);
    EXPECT_EQ(rv.callquota, 250);

    pv->selectPlan();
    UITestSupport::processEvents();
    PlanViewController* plans = pv->pvc();
    ASSERT_NE(plans, nullptr);
    ASSERT_EQ(navigation->topViewController(), plans);
    EXPECT_EQ(&plans->rv(), &rv);
    ASSERT_TRUE(UITestSupport::tapRow(plans->tableView(), 0, 2));
    UITestSupport::processEvents();
    EXPECT_EQ(rv.billingPlan, 2);
    EXPECT_EQ(navigation->topViewController(), pv.get());
}

}  // namespace
}  // namespace tollmeter
