#pragma once

#include <gtest/gtest.h>

#include <QString>

#include <string>

#include "preferences/CircularPickerView.h"
#include "preferences/EditableDetailCell.h"
#include "preferences/ExcludedPersonSelectViewController.h"
#include "preferences/ExcludedViewController.h"
#include "preferences/PeriodSelectController.h"
#include "tests/preferences/PreferencesTest.h"
#include "toolkit/UIBarButtonItem.h"
#include "toolkit/UINavigationBar.h"
#include "toolkit/UITextField.h"

namespace tollmeter::test {

// The exclusion list as the owner reaches it: the main screen's
// "Exclusions" row.
class ExclusionsTest : public AppScreenTest {
protected:
    static constexpr int kPeriods = ExcludedViewController::kPeriodSection;
    static constexpr int kNumbers = ExcludedViewController::kNumberSection;

    void openExclusions() {
        ASSERT_TRUE(ui::UITestSupport::tapRow(rv->filterTableView(), 1, 2));
        ui::UITestSupport::processEvents();
        ev = dynamic_cast<ExcludedViewController*>(top());
        ASSERT_NE(ev, nullptr);
        list = ev->tableView();
    }
    // A fatal assertion only leaves the function it stands in. Wrapping both calls ends this
    // helper when launch fails, so openExclusions does not run without a main screen.
    void launchAndOpen() {
        ASSERT_NO_FATAL_FAILURE(launch());
        ASSERT_NO_FATAL_FAILURE(openExclusions());
    }

    bool tapList(int section, int row) {
        const bool tapped = ui::UITestSupport::tapRow(list, section, row);
        ui::UITestSupport::processEvents();
        return tapped;
    }
    // The right button of the bar: "Edit" or "Done".
    QString rightButtonTitle() const {
        ui::UIBarButtonItem* item = navigation->navigationBar()->rightItem();
        return item != nullptr ? item->title() : QString();
    }
    void tapRightButton() {
        ASSERT_TRUE(ui::UITestSupport::tapRightBarButton(navigation));
        ui::UITestSupport::processEvents();
    }
    void tapLeftButton() {
        ASSERT_TRUE(ui::UITestSupport::tapLeftBarButton(navigation));
        ui::UITestSupport::processEvents();
    }

    // Null when another kind of controller is on top, so callers can use the result to check which
    // screen is showing.
    PeriodSelectController* periodEditor() const {
        return dynamic_cast<PeriodSelectController*>(top());
    }
    ExcludedPersonSelectViewController* numberEditor() const {
        return dynamic_cast<ExcludedPersonSelectViewController*>(top());
    }
    // A wheel of the period editor on top, turned by the owner.
    void spin(int wheel, int rows) {
        ui::UITestSupport::spinWheel(periodEditor()->datePicker(), wheel, rows);
        ui::UITestSupport::processEvents();
    }
    static std::string periodText(const std::optional<Period>& period) {
        return period ? period->description() : std::string("none");
    }

    // Both stay null until openExclusions runs and are set again at each opening. The fixture does
    // not delete them.
    ExcludedViewController* ev = nullptr;
    ui::UITableView* list = nullptr;
};

}  // namespace tollmeter::test
