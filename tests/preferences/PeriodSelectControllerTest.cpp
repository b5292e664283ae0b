#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

#include "engine/Period.h"
#include "settings/SettingsFile.h"
#include "tests/preferences/ExclusionsTest.h"
#include "tests/support/AccessibleTree.h"
#include "toolkit/UIViewAnimation.h"

namespace tollmeter::test {

namespace {

using ui::UITestSupport;
using Editor = PeriodSelectController;

class PeriodEditorTest : public ExclusionsTest {
protected:
    // Stored periods, then the exclusion list.
    void launchWith(const std::vector<std::string>& windows) {
        device.seed();
        std::vector<std::pair<std::string, std::string>> settings = {
            {"eperiodcount", "<integer>" + std::to_string(windows.size()) + "</integer>"}};
        for (std::size_t i = 0; i < windows.size(); ++i) {
            settings.emplace_back("eperiod" + std::to_string(i),
                                  "<string>" + windows[i] + "</string>");
        }
        device.writeSettings(settings);
        ASSERT_NO_FATAL_FAILURE(launchAndOpen());
    }
    // The new-period row of editing mode.
    void openNewPeriod() {
        ASSERT_NO_FATAL_FAILURE(tapRightButton());
        ASSERT_TRUE(tapList(kPeriods, static_cast<int>(rv->state().periodArray.size())));
        ASSERT_NE(periodEditor(), nullptr);
        editor = periodEditor();
    }
    void openPeriod(int index) {
        ASSERT_TRUE(tapList(kPeriods, index));
        ASSERT_NE(periodEditor(), nullptr);
        editor = periodEditor();
    }
    QStringList rows() {
        return {rowText(editor->tableView(), 0, 0), rowText(editor->tableView(), 0, 1)};
    }
    int selectedRow() const {
        const auto selected = editor->tableView()->indexPathForSelectedRow();
        return selected ? selected->row : -1;
    }
    void save() { ASSERT_NO_FATAL_FAILURE(tapRightButton()); }
    void cancel() { ASSERT_NO_FATAL_FAILURE(tapLeftButton()); }
    std::vector<std::string> stored() const {
        std::vector<std::string> texts;
        for (const Period& period : rv->state().periodArray) {
            texts.push_back(period.description());
        }
        return texts;
    }

    // Set by openNewPeriod and openPeriod. rows() and selectedRow() use it without a null check,
    // so one of those two has to run first.
    PeriodSelectController* editor = nullptr;
};

TEST_F(PeriodEditorTest, ANewPeriodSavedUntouchedIsMondayMidnightToMondayMidnight) {
    ASSERT_NO_FATAL_FAILURE(launchWith({}));
    ASSERT_NO_FATAL_FAILURE(openNewPeriod());
    EXPECT_EQ(UITestSupport::navigationTitle(navigation), QStringLiteral("Call Period"));
    EXPECT_EQ(navigation->navigationBar()->leftItem()->title(), QStringLiteral("Cancel"));
    EXPECT_EQ(navigation->navigationBar()->rightItem()->title(), QStringLiteral("Done"));
    EXPECT_EQ(UITestSupport::headerTitle(editor->tableView(), 0), QStringLiteral("Period"));
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("From | Mon 0000 hrs"),
                                   QStringLiteral("To | Mon 0000 hrs")}));
    // From is selected at opening, so turning a wheel changes the start without a tap first.
    EXPECT_EQ(selectedRow(), Editor::kFromRow);
    for (int wheel = 0; wheel < 3; ++wheel) {
        EXPECT_EQ(editor->datePicker()->selectedRowInComponent(wheel), 0);
    }
    EXPECT_TRUE(saveScreen(QStringLiteral("PeriodSelectController.png")));

    ASSERT_NO_FATAL_FAILURE(save());
    EXPECT_EQ(top(), ev);
    EXPECT_EQ(stored(), std::vector<std::string>{"Mon 0000 hrs - Mon 0000 hrs"});
}

// rowTitle is called on the class, so nothing has to be launched. Minutes are padded and hours are
// not: row 0 reads 00 on the minute wheel but 0 on the hour wheel.
TEST_F(PeriodEditorTest, TheWheelsShowDaysHoursAndTwoDigitMinutes) {
    EXPECT_EQ(Editor::rowTitle(0, Editor::kDayWheel), QStringLiteral("Mon"));
    EXPECT_EQ(Editor::rowTitle(3, Editor::kDayWheel), QStringLiteral("Thur"));
    EXPECT_EQ(Editor::rowTitle(6, Editor::kDayWheel), QStringLiteral("Sun"));
    EXPECT_EQ(Editor::rowTitle(0, Editor::kHourWheel), QStringLiteral("0"));
    EXPECT_EQ(Editor::rowTitle(23, Editor::kHourWheel), QStringLiteral("23"));
    EXPECT_EQ(Editor::rowTitle(0, Editor::kMinuteWheel), QStringLiteral("00"));
    EXPECT_EQ(Editor::rowTitle(9, Editor::kMinuteWheel), QStringLiteral("09"));
    EXPECT_EQ(Editor::rowTitle(59, Editor::kMinuteWheel), QStringLiteral("59"));
}

struct WrapCase {
    // Becomes part of the test's name, so it has to be unique and without spaces.
    const char* name;
    const char* window;  // the stored period
    // 0 is the day, 1 the hour and 2 the minute.
    int wheel;
    // Rows to turn; a negative count goes back to lower values.
    int spin;
    const char* from;  // the From row after the stop
};

class WheelWrapTest : public PeriodEditorTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(WheelWrapTest, WheelsRunOnPastTheirLastRow) {
    const WrapCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(launchWith({c.window}));
    ASSERT_NO_FATAL_FAILURE(openPeriod(0));
    spin(c.wheel, c.spin);
    EXPECT_EQ(rowText(editor->tableView(), 0, 0), QStringLiteral("From | %1").arg(c.from));
    EXPECT_EQ(selectedRow(), Editor::kFromRow);
    // The wheel is back in its central block, showing what is stored.
    const int n = editor->datePicker()->numberOfRowsInComponent(c.wheel);
    const int physical = editor->datePicker()->ui::UIPickerView::selectedRowInComponent(c.wheel);
    EXPECT_GE(physical, CircularPickerView::kBase);
    EXPECT_LT(physical, CircularPickerView::kBase + n);
    ASSERT_NO_FATAL_FAILURE(save());
    ASSERT_EQ(rv->state().periodArray.size(), 1u);
    EXPECT_EQ(rv->state().periodArray[0].start().description(), c.from);
}

// A wheel wraps without carrying into the next one: a minute after 2359 on Sunday gives Sunday
// 2300, and an hour after 2315 on Wednesday gives Wednesday 0015. Days wrap at seven, so Thursday,
// row 3, turned by 15 gives 18, which leaves 4, Friday. Going back one from Monday gives Sunday.
INSTANTIATE_TEST_SUITE_P(
    Wheels, WheelWrapTest,
    ::testing::Values(WrapCase{"Minute59To00", "6 23 59 6 23 59", 2, 1, "Sun 2300 hrs"},
                      WrapCase{"Minute00To59", "0 8 0 0 9 0", 2, -1, "Mon 0859 hrs"},
                      WrapCase{"SundayToMonday", "6 12 30 6 13 0", 0, 1, "Mon 1230 hrs"},
                      WrapCase{"MondayToSunday", "0 12 30 0 13 0", 0, -1, "Sun 1230 hrs"},
                      WrapCase{"Hour23To0", "2 23 15 3 1 0", 1, 1, "Wed 0015 hrs"},
                      WrapCase{"TwoWeeksOn", "3 10 0 3 11 0", 0, 15, "Fri 1000 hrs"}),
    [](const ::testing::TestParamInfo<WrapCase>& param) { return std::string(param.param.name); });

TEST_F(PeriodEditorTest, TheSelectedRowSaysWhichEndTheWheelsEdit) {
    ASSERT_NO_FATAL_FAILURE(launchWith({"1 9 0 3 17 30"}));
    ASSERT_NO_FATAL_FAILURE(openPeriod(0));
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("From | Tue 0900 hrs"),
                                   QStringLiteral("To | Thur 1730 hrs")}));
    EXPECT_EQ(editor->datePicker()->selectedRowInComponent(Editor::kHourWheel), 9);

    // Tapping To loads the stored end, 3 17 30, into the wheels. Without that, the next turn would
    // start from the values of the start.
    ASSERT_TRUE(UITestSupport::tapRow(editor->tableView(), 0, Editor::kToRow));
    UITestSupport::processEvents();
    EXPECT_EQ(selectedRow(), Editor::kToRow);
    EXPECT_EQ(editor->datePicker()->selectedRowInComponent(Editor::kDayWheel), 3);
    EXPECT_EQ(editor->datePicker()->selectedRowInComponent(Editor::kHourWheel), 17);
    EXPECT_EQ(editor->datePicker()->selectedRowInComponent(Editor::kMinuteWheel), 30);
    spin(Editor::kHourWheel, 2);
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("From | Tue 0900 hrs"),
                                   QStringLiteral("To | Thur 1930 hrs")}));
    EXPECT_EQ(selectedRow(), Editor::kToRow) << "still the end";
    // The turn changed this row's text, so the cell is checked to have kept its highlight through
    // the update.
    EXPECT_TRUE(cellTexts(editor->tableView(), 0, Editor::kToRow)->selected);
    EXPECT_TRUE(saveScreen(QStringLiteral("PeriodSelectController-to.png")));

    // Back to the start: the wheels follow.
    ASSERT_TRUE(UITestSupport::tapRow(editor->tableView(), 0, Editor::kFromRow));
    UITestSupport::processEvents();
    EXPECT_EQ(editor->datePicker()->selectedRowInComponent(Editor::kHourWheel), 9);
    // The wheels hold 0900 again, so five minutes on gives 0905, while the end keeps the 1930 set
    // before.
    spin(Editor::kMinuteWheel, 5);
    ASSERT_NO_FATAL_FAILURE(save());
    EXPECT_EQ(stored(), std::vector<std::string>{"Tue 0905 hrs - Thur 1930 hrs"});
}

// The owner turns the minute wheel one step and acts at once, while the
// wheel still settles: the step is stored all the same.
enum class AtOnce { AltD, TapDone, ScreenReaderDone, TapTo };

struct AtOnceCase {
    const char* name;
    AtOnce how;
};

class LastStepTest : public PeriodEditorTest, public ::testing::WithParamInterface<AtOnceCase> {};

TEST_P(LastStepTest, TheLastWheelStepCountsWhenTheOwnerActsAtOnce) {
    ASSERT_NO_FATAL_FAILURE(launchWith({"1 9 0 3 17 30"}));
    ASSERT_NO_FATAL_FAILURE(openPeriod(0));
    ui::UIView::setAnimationsEnabled(true);
    UITestSupport::spinWheel(editor->datePicker(), Editor::kMinuteWheel, 1);
    UITestSupport::advanceAnimations(0);  // held while the wheel settles
    EXPECT_EQ(editor->datePicker()->selectedRowInComponent(Editor::kMinuteWheel), 1);

    switch (GetParam().how) {
        case AtOnce::AltD:
            pressKey(delegate.window(), Qt::Key_D, Qt::AltModifier);
            break;
        case AtOnce::TapDone:
            ASSERT_TRUE(UITestSupport::tapRightBarButton(navigation));
            break;
        case AtOnce::ScreenReaderDone:
            ASSERT_TRUE(navigation->navigationBar()->rightButtonView()->accessibilityActivate());
            break;
        case AtOnce::TapTo:
            ASSERT_TRUE(UITestSupport::tapRow(editor->tableView(), 0, Editor::kToRow));
            EXPECT_EQ(rows(), (QStringList{QStringLiteral("From | Tue 0901 hrs"),
                                           QStringLiteral("To | Thur 1730 hrs")}));
            ASSERT_TRUE(UITestSupport::tapRightBarButton(navigation));
            break;
    }
    ui::UIViewAnimation::finishAll();
    UITestSupport::processEvents();
    EXPECT_EQ(top(), ev);
    EXPECT_EQ(stored(), std::vector<std::string>{"Tue 0901 hrs - Thur 1730 hrs"});
}

INSTANTIATE_TEST_SUITE_P(Ways, LastStepTest,
                         ::testing::Values(AtOnceCase{"AltD", AtOnce::AltD},
                                           AtOnceCase{"TapDone", AtOnce::TapDone},
                                           AtOnceCase{"ScreenReaderDone", AtOnce::ScreenReaderDone},
                                           AtOnceCase{"TapTo", AtOnce::TapTo}),
                         [](const ::testing::TestParamInfo<AtOnceCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(PeriodEditorTest, PickedRowsOfTheEndlessWheelsAreTheValuesStored) {
    ASSERT_NO_FATAL_FAILURE(launchWith({}));
    ASSERT_NO_FATAL_FAILURE(openNewPeriod());
    // pickRow takes the wanted row itself and then the wheel, while spin takes the wheel and then
    // a number of rows to move.
    UITestSupport::pickRow(editor->datePicker(), 3, Editor::kDayWheel);
    UITestSupport::pickRow(editor->datePicker(), 8, Editor::kHourWheel);
    UITestSupport::pickRow(editor->datePicker(), 5, Editor::kMinuteWheel);
    ASSERT_TRUE(UITestSupport::tapRow(editor->tableView(), 0, Editor::kToRow));
    UITestSupport::pickRow(editor->datePicker(), 3, Editor::kDayWheel);
    UITestSupport::pickRow(editor->datePicker(), 18, Editor::kHourWheel);
    UITestSupport::processEvents();
    // The wheels took the end's minute (00) when "To" was tapped.
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("From | Thur 0805 hrs"),
                                   QStringLiteral("To | Thur 1800 hrs")}));
    ASSERT_NO_FATAL_FAILURE(save());
    EXPECT_EQ(stored(), std::vector<std::string>{"Thur 0805 hrs - Thur 1800 hrs"});
}

TEST_F(PeriodEditorTest, CancelLeavesTheStoredPeriodExactlyAsItWas) {
    ASSERT_NO_FATAL_FAILURE(launchWith({"1 10 0 3 18 0", "5 0 0 6 23 59"}));
    const Period before = rv->state().periodArray[0];
    ASSERT_NO_FATAL_FAILURE(openPeriod(0));
    spin(Editor::kDayWheel, 2);
    ASSERT_TRUE(UITestSupport::tapRow(editor->tableView(), 0, Editor::kToRow));
    spin(Editor::kMinuteWheel, -7);
    ASSERT_NO_FATAL_FAILURE(cancel());
    EXPECT_EQ(top(), ev);
    ASSERT_EQ(rv->state().periodArray.size(), 2u);
    EXPECT_TRUE(rv->state().periodArray[0].isEqual(before));
    EXPECT_EQ(sectionTexts(list, kPeriods),
              (QStringList{QStringLiteral("Tue 1000 hrs - Thur 1800 hrs"),
                           QStringLiteral("Sat 0000 hrs - Sun 2359 hrs")}));

    // The next opening starts from the stored values again.
    ASSERT_NO_FATAL_FAILURE(openPeriod(0));
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("From | Tue 1000 hrs"),
                                   QStringLiteral("To | Thur 1800 hrs")}));
}

TEST_F(PeriodEditorTest, SaveReplacesThePeriodInItsPlace) {
    ASSERT_NO_FATAL_FAILURE(launchWith({"1 10 0 3 18 0", "5 0 0 6 23 59", "2 8 0 2 9 0"}));
    ASSERT_NO_FATAL_FAILURE(openPeriod(1));
    EXPECT_EQ(editor->editIndex(), 1);
    // Only the middle period changes, from hour 0 to 6. Its unchanged neighbours show that saving
    // replaces entry 1 and neither appends nor reorders.
    spin(Editor::kHourWheel, 6);
    ASSERT_NO_FATAL_FAILURE(save());
    EXPECT_EQ(stored(), (std::vector<std::string>{"Tue 1000 hrs - Thur 1800 hrs",
                                                  "Sat 0600 hrs - Sun 2359 hrs",
                                                  "Wed 0800 hrs - Wed 0900 hrs"}));
    EXPECT_EQ(rowText(list, kPeriods, 1), QStringLiteral("Sat 0600 hrs - Sun 2359 hrs"));
}

// The ends are neither swapped nor refused when the end comes earlier in the week than the start.
TEST_F(PeriodEditorTest, AnEndBeforeTheStartIsStoredAsChosen) {
    ASSERT_NO_FATAL_FAILURE(launchWith({}));
    ASSERT_NO_FATAL_FAILURE(openNewPeriod());
    spin(Editor::kDayWheel, 4);  // Friday
    spin(Editor::kHourWheel, 18);
    ASSERT_TRUE(UITestSupport::tapRow(editor->tableView(), 0, Editor::kToRow));
    // The tap on To loaded the end, still Monday, so this turn counts from 0 and not from Friday:
    // 0 + 2 is Wednesday.
    spin(Editor::kDayWheel, 2);  // Wednesday
    spin(Editor::kHourWheel, 6);
    ASSERT_NO_FATAL_FAILURE(save());
    EXPECT_EQ(stored(), std::vector<std::string>{"Fri 1800 hrs - Wed 0600 hrs"});
    UITestSupport::enterBackground();
    // The file holds the start as 4 18 0 and the end as 2 6 0, in the order chosen, the same
    // six-number form that launchWith writes.
    EXPECT_EQ(SettingsFile::load().textValue("eperiod0"),
              std::optional<std::string>("4 18 0 2 6 0"));
}

}  // namespace

}  // namespace tollmeter::test
