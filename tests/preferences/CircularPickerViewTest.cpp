/*
 * Checks a picker whose wheels seem to turn without end: the platform's wheel has 2 * kBase
 * physical rows, and the picker shows the few logical rows of its data source over and over in
 * them. A test builds a Wheels object, which answers as both data source and delegate and records
 * what it is asked and told, and passes it to show(). It then turns a wheel by selectRow, by a
 * simulated spin or through the accessibility interface, and compares both kinds of row. The
 * picker's own methods speak in logical rows, while calls qualified with ui::UIPickerView reach
 * the physical ones. After each stop the wheel must be back in the central block, which starts at
 * physical row kBase.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "preferences/CircularPickerView.h"
#include "tests/preferences/PreferencesTest.h"
#include "tests/support/AccessibleTree.h"
#include "toolkit/UILabel.h"
#include "toolkit/UITestSupport.h"
#include "toolkit/UIWindow.h"

namespace tollmeter::test {

namespace {

using ui::UITestSupport;
// Half the platform's rows and also the physical place of logical row 0, so a wheel at rest has
// about kBase rows to turn in either direction.
constexpr int kBase = CircularPickerView::kBase;

// Wheels of given sizes whose rows read "component:row", counting what the
// picker asks and hears.
class Wheels : public ui::UIPickerViewDataSource, public ui::UIPickerViewDelegate {
public:
    // One entry for each wheel, holding its number of rows: {7, 24, 60} makes weekdays, hours and
    // minutes.
    explicit Wheels(std::vector<int> rows) : m_rows(std::move(rows)) {}

    std::vector<std::pair<int, int>> selections;  // (logical row, component)
    // Filled by title questions and by selections alike, so a test that cares about one kind
    // clears it first or looks at the last entry.
    std::vector<ui::UIPickerView*> callers;
    int rowCountQuestions = 0;
    int titleQuestions = 0;
    // Starts above any row in use, and its counterpart below zero, so the first question sets
    // both.
    int lowestTitleRow = 1 << 30;
    int highestTitleRow = -1;
    // Zero, here and for the width, counts as no answer and leaves the platform's own size in
    // force.
    double rowHeight = 0;
    double wheelWidth = 0;
    bool rowViews = false;
    int firstValue = 0;  // what a screen reader calls row 0

    int numberOfComponentsInPickerView(ui::UIPickerView*) override {
        return static_cast<int>(m_rows.size());
    }
    int numberOfRowsInComponent(ui::UIPickerView*, int component) override {
        ++rowCountQuestions;
        return m_rows[static_cast<std::size_t>(component)];
    }
    std::optional<QString> titleForRow(ui::UIPickerView* picker, int row, int component) override {
        ++titleQuestions;
        // The address shows which picker the delegate hears from; it has to be the one the test
        // set it on.
        callers.push_back(picker);
        lowestTitleRow = std::min(lowestTitleRow, row);
        highestTitleRow = std::max(highestTitleRow, row);
        return QStringLiteral("%1:%2").arg(component).arg(row);
    }
    std::shared_ptr<ui::UIView> viewForRow(ui::UIPickerView*, int row, int component,
                                           std::shared_ptr<ui::UIView> reusing) override {
        // Null makes the picker fall back to the titles, so one class serves tests of both kinds.
        if (!rowViews) {
            return nullptr;
        }
        auto label = std::dynamic_pointer_cast<ui::UILabel>(reusing);
        if (!label) {
            label = std::make_shared<ui::UILabel>();
        }
        // Set on a reused label as well, which would otherwise still show the row it was used for
        // before.
        label->setText(QStringLiteral("view %1:%2").arg(component).arg(row));
        return label;
    }
    double rowHeightForComponent(ui::UIPickerView*, int) override { return rowHeight; }
    double widthForComponent(ui::UIPickerView*, int) override { return wheelWidth; }
    int accessibilityFirstValueForComponent(ui::UIPickerView*, int) override { return firstValue; }
    void didSelectRow(ui::UIPickerView* picker, int row, int component) override {
        callers.push_back(picker);
        selections.emplace_back(row, component);
    }

private:
    std::vector<int> m_rows;
};

class CircularPickerTest : public ::testing::Test {
protected:
    void SetUp() override { UITestSupport::reset(); }
    void TearDown() override {
        // The fixture's window is let go before the toolkit is reset, so the reset does not meet a
        // window of the finished test.
        window.reset();
        UITestSupport::reset();
    }

    std::shared_ptr<CircularPickerView> show(Wheels& wheels) {
        // Replaces the window of an earlier call, so a test that shows a second picker is done
        // with the first one's window.
        window = std::make_shared<ui::UIWindow>();
        auto picker = std::make_shared<CircularPickerView>(ui::CGRect{0, 264, 320, 216});
        // Both are set before the picker gets into a window, so it has its rows by the time it is
        // first shown.
        picker->setDataSource(&wheels);
        picker->setDelegate(&wheels);
        window->addSubview(picker);
        window->makeKeyAndVisible();
        UITestSupport::processEvents();
        return picker;
    }
    // The platform wheel's own row.
    static int physical(const CircularPickerView& picker, int component) {
        // The qualified name goes past the picker's override, which would give the logical row.
        return picker.ui::UIPickerView::selectedRowInComponent(component);
    }

    std::shared_ptr<ui::UIWindow> window;
};

// --- Row conversion ------------------------------------------------------------------------

struct ConversionCase {
    const char* name;
    int rows;      // n
    int physical;  // a physical row
    int logical;   // the logical row it shows
};

class PhysicalToLogicalTest : public CircularPickerTest,
                              public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(PhysicalToLogicalTest, EveryPhysicalRowContinuesTheCentralBlocksCycle) {
    Wheels wheels({GetParam().rows});
    auto picker = show(wheels);
    // Asks for the conversion alone; the wheel is not turned to that row, so rows it never rests
    // on can be tried.
    EXPECT_EQ(picker->convertPhysicalRowToLogicalRow(GetParam().physical, 0), GetParam().logical);
}

// Each expected row is the distance from kBase modulo n, brought into 0 to n - 1. With a kBase of
// 10000, physical row 0 of a week is -10000, whose remainder -4 becomes 3; for minutes the
// remainder -40 becomes 20. The last row is 9999 past the base, which gives 15 on the hour wheel.
// Another kBase would need other numbers here.
INSTANTIATE_TEST_SUITE_P(
    Rows, PhysicalToLogicalTest,
    ::testing::Values(ConversionCase{"WeekdayFirstPhysicalRow", 7, 0, 3},
                      ConversionCase{"WeekdayLastPhysicalRow", 7, 2 * kBase - 1, 3},
                      ConversionCase{"WeekdayJustBeforeTheBlock", 7, kBase - 1, 6},
                      ConversionCase{"WeekdayBlockStart", 7, kBase, 0},
                      ConversionCase{"WeekdayBlockEnd", 7, kBase + 6, 6},
                      ConversionCase{"WeekdayJustAfterTheBlock", 7, kBase + 7, 0},
                      ConversionCase{"WeekdaySevenBeforeTheBlock", 7, kBase - 7, 0},
                      ConversionCase{"MinuteJustBeforeTheBlock", 60, kBase - 1, 59},
                      ConversionCase{"MinuteJustAfterTheBlock", 60, kBase + 60, 0},
                      ConversionCase{"MinuteFirstPhysicalRow", 60, 0, 20},
                      ConversionCase{"HourLastPhysicalRow", 24, 2 * kBase - 1, 15},
                      ConversionCase{"HourFirstPhysicalRow", 24, 0, 8},
                      ConversionCase{"OneRowWheel", 1, 12345, 0}),
    [](const ::testing::TestParamInfo<ConversionCase>& param) {
        return std::string(param.param.name);
    });

TEST_F(CircularPickerTest, LogicalRowsGoToTheCentralBlock) {
    Wheels wheels({7, 24, 60});
    auto picker = show(wheels);
    EXPECT_EQ(picker->convertLogicalRowToPhysicalRow(0, 0), kBase);
    EXPECT_EQ(picker->convertLogicalRowToPhysicalRow(6, 0), kBase + 6);
    // A row past the end wraps inside the block: 7 becomes 0 in a week, and 61 becomes 1 on the
    // minute wheel below.
    EXPECT_EQ(picker->convertLogicalRowToPhysicalRow(7, 0), kBase);
    EXPECT_EQ(picker->convertLogicalRowToPhysicalRow(23, 1), kBase + 23);
    EXPECT_EQ(picker->convertLogicalRowToPhysicalRow(61, 2), kBase + 1);
    // The remainder takes the sign of the dividend.
    EXPECT_EQ(picker->convertLogicalRowToPhysicalRow(-1, 0), kBase - 1);
    // Going there and back must return every minute unchanged, which a shift in just one of the
    // two conversions would break.
    for (int logical = 0; logical < 60; ++logical) {
        const int row = picker->convertLogicalRowToPhysicalRow(logical, 2);
        EXPECT_EQ(picker->convertPhysicalRowToLogicalRow(row, 2), logical);
    }
}

// --- The platform's wheels -----------------------------------------------------------------

TEST_F(CircularPickerTest, ThePlatformSeesTwentyThousandRowsAndOnlyTheVisibleOnesAreAsked) {
    Wheels wheels({7, 24, 60});
    auto picker = show(wheels);
    for (int c = 0; c < 3; ++c) {
        // The same question has two answers: 2 * kBase from the platform's method here, and the
        // data source's own count from the picker's method below.
        EXPECT_EQ(picker->ui::UIPickerView::numberOfRowsInComponent(c), 2 * kBase);
    }
    EXPECT_EQ(picker->numberOfRowsInComponent(0), 7);
    EXPECT_EQ(picker->numberOfRowsInComponent(2), 60);
    // Forgets what showing the picker asked, so that the count covers one rendering.
    wheels.titleQuestions = 0;
    wheels.callers.clear();
    UITestSupport::render(window.get());
    EXPECT_GT(wheels.titleQuestions, 0);
    // Sixty is a loose bound, at most 20 rows for each of three wheels, yet far below the tens of
    // thousands the platform believes in.
    EXPECT_LT(wheels.titleQuestions, 3 * 20) << "only the rows in sight";
    for (ui::UIPickerView* caller : wheels.callers) {
        EXPECT_EQ(caller, picker.get()) << "the delegate is asked by the picker its users know";
    }
    // The lowest and highest rows were not cleared above, so they cover the first showing as well.
    EXPECT_GE(wheels.lowestTitleRow, 0);
    EXPECT_LT(wheels.highestTitleRow, 60) << "in logical rows";
}

TEST_F(CircularPickerTest, RowCountsAreAskedOnceAndForgottenByAReload) {
    Wheels wheels({7, 24, 60});
    auto picker = show(wheels);
    EXPECT_EQ(picker->rowCounts()[0], 7);
    EXPECT_EQ(picker->rowCounts()[2], 60);
    // A place without a wheel holds 0, so the counts can be read past the last component.
    EXPECT_EQ(picker->rowCounts()[3], 0);
    // The calls in the loop both depend on a row count, so an unchanged number proves that they
    // took it from the cache.
    const int asked = wheels.rowCountQuestions;
    for (int i = 0; i < 5; ++i) {
        picker->numberOfRowsInComponent(1);
        picker->selectedRowInComponent(2);
    }
    EXPECT_EQ(wheels.rowCountQuestions, asked) << "cached";
    // Drops the cached count; 24 can only be there again because the data source was asked, as the
    // higher number of questions confirms.
    picker->reloadComponent(1);
    EXPECT_EQ(picker->rowCounts()[1], 24) << "asked again by the wheel's reload";
    EXPECT_GT(wheels.rowCountQuestions, asked);
    picker->reloadAllComponents();
    EXPECT_EQ(picker->rowCounts()[0], 7);
}

TEST_F(CircularPickerTest, SelectRowAndSelectedRowWorkInLogicalRows) {
    Wheels wheels({7, 24, 60});
    auto picker = show(wheels);
    picker->selectRow(4, 0, false);
    picker->selectRow(17, 1, false);
    picker->selectRow(59, 2, false);
    EXPECT_EQ(picker->selectedRowInComponent(0), 4);
    // The logical row alone would not tell in which repetition of the cycle the wheel lies.
    EXPECT_EQ(physical(*picker, 0), kBase + 4);
    EXPECT_EQ(picker->selectedRowInComponent(1), 17);
    EXPECT_EQ(picker->selectedRowInComponent(2), 59);
    EXPECT_EQ(physical(*picker, 2), kBase + 59);
    EXPECT_TRUE(wheels.selections.empty()) << "selectRow tells nobody";
}

struct StopCase {
    const char* name;
    int component;
    int from;   // logical
    int spin;   // rows the owner turns the wheel by
    int shown;  // logical row after the stop
};

class WheelStopTest : public CircularPickerTest, public ::testing::WithParamInterface<StopCase> {};

// After every stop the wheel lies in its central block again, showing the
// row it stopped on, and the delegate hears of the logical row.
TEST_P(WheelStopTest, TheWheelReturnsToItsCentralBlock) {
    const StopCase& c = GetParam();
    Wheels wheels({7, 24, 60});
    auto picker = show(wheels);
    // Placing the wheel this way is not reported, so the one selection expected below belongs to
    // the spin.
    picker->selectRow(c.from, c.component, false);

    UITestSupport::spinWheel(picker.get(), c.component, c.spin);

    const int n = picker->numberOfRowsInComponent(c.component);
    EXPECT_EQ(picker->selectedRowInComponent(c.component), c.shown);
    EXPECT_EQ(physical(*picker, c.component), kBase + c.shown);
    EXPECT_GE(physical(*picker, c.component), kBase);
    EXPECT_LT(physical(*picker, c.component), kBase + n);
    // Exactly one: the jump back to the central block must not reach the delegate as a second
    // selection.
    ASSERT_EQ(wheels.selections.size(), 1u);
    EXPECT_EQ(wheels.selections[0], std::make_pair(c.shown, c.component));
    EXPECT_EQ(wheels.callers.back(), picker.get());
}

// The row shown is from + spin modulo the wheel's rows. 30 + 1000 = 1030 is 17 turns of 60 and 10
// more; 5 - 500 = -495 plus 21 turns of 24 is 9. A whole turn of the week ends on the row it began
// with, and the delegate still hears of it.
INSTANTIATE_TEST_SUITE_P(Stops, WheelStopTest,
                         ::testing::Values(StopCase{"MinutePast59", 2, 59, 1, 0},
                                           StopCase{"MinuteBackFrom00", 2, 0, -1, 59},
                                           StopCase{"SundayToMonday", 0, 6, 1, 0},
                                           StopCase{"MondayBackToSunday", 0, 0, -1, 6},
                                           StopCase{"HourPast23", 1, 23, 3, 2},
                                           StopCase{"AWholeTurnOfTheWeek", 0, 2, 7, 2},
                                           StopCase{"ManyTurnsForward", 2, 30, 1000, 10},
                                           StopCase{"ManyTurnsBackward", 1, 5, -500, 9}),
                         [](const ::testing::TestParamInfo<StopCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(CircularPickerTest, AFreshPickerStandsOnRowZeroOfItsCentralBlock) {
    Wheels wheels({7, 24});
    auto picker = show(wheels);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(picker->selectedRowInComponent(c), 0);
        EXPECT_EQ(physical(*picker, c), kBase);
    }
}

TEST_F(CircularPickerTest, WheelsNeverReachTheirEnd) {
    Wheels wheels({7});
    auto picker = show(wheels);
    for (int i = 0; i < 50; ++i) {
        // One such spin from the central block ends at physical row 7 to 13, just short of the
        // beginning. A second one without a return to the block in between would run off the
        // wheel.
        UITestSupport::spinWheel(picker.get(), 0, -(kBase - 7));
        ASSERT_GE(physical(*picker, 0), kBase);
        ASSERT_LT(physical(*picker, 0), kBase + 7);
    }
    EXPECT_EQ(wheels.selections.size(), 50u);
}

TEST_F(CircularPickerTest, TheDelegatesOwnAnswersReachThePlatform) {
    Wheels wheels({7, 60});
    wheels.rowHeight = 30;
    wheels.wheelWidth = 100;
    wheels.rowViews = true;
    auto picker = show(wheels);
    picker->selectRow(5, 0, false);
    // Width and height come from two separate delegate methods and are joined into one size.
    EXPECT_EQ(picker->rowSizeForComponent(0), (ui::CGSize{100, 30}));
    // Asked for by logical row. The chosen row and its neighbour each need a view of their own, so
    // their texts must differ.
    auto* label = dynamic_cast<ui::UILabel*>(picker->viewForRow(5, 0));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("view 0:5"));
    auto* next = dynamic_cast<ui::UILabel*>(picker->viewForRow(6, 0));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->text(), QStringLiteral("view 0:6"));
    wheels.titleQuestions = 0;
    UITestSupport::render(window.get());
    EXPECT_EQ(wheels.titleQuestions, 0) << "row views stand in for titles";

    // A delegate that answers none of them: the platform's own answers.
    Wheels plain({7});
    auto other = show(plain);
    // The zeros and the null that Wheels gives by default end in the platform's height of 44 and
    // in no row view.
    EXPECT_EQ(other->rowSizeForComponent(0).height, 44);
    EXPECT_EQ(other->viewForRow(0, 0), nullptr);
}

TEST_F(CircularPickerTest, TheUsersSeeTheirOwnDataSourceAndDelegate) {
    Wheels wheels({7});
    auto picker = show(wheels);
    EXPECT_EQ(picker->dataSource(), &wheels);
    EXPECT_EQ(picker->delegate(), &wheels);
    // The platform is given another data source than the users' one, since that one would tell it
    // 7 rows instead of 2 * kBase.
    EXPECT_NE(picker->ui::UIPickerView::dataSource(), &wheels);
}

// --- What a screen reader reads and sets -------------------------------------------------------

struct ReaderCase {
    const char* name;
    int rows;
    int firstValue;      // what the delegate calls row 0
    int from;            // logical
    const char* action;  // "Increase", "Decrease", or empty: the value is set
    int value;           // the value set
    int shown;           // logical row after it; from: the wheel did not turn
};

class ReaderTest : public CircularPickerTest, public ::testing::WithParamInterface<ReaderCase> {};

// A reader sees the wheel's logical rows only: its value, range and text
// are those of the rows the users gave, and the wheel goes round past its
// ends as it does for the owner's turns.
TEST_P(ReaderTest, AWheelIsReadAndSetInItsLogicalRows) {
    const ReaderCase& c = GetParam();
    Wheels wheels({c.rows});
    wheels.firstValue = c.firstValue;
    auto picker = show(wheels);
    picker->selectRow(c.from, 0, false);
    QAccessibleInterface* wheel = accessibleOf(picker->wheelView(0));
    // These have to end the test when they fail, because the lines below use all three pointers.
    ASSERT_NE(wheel, nullptr);
    ASSERT_NE(wheel->valueInterface(), nullptr);
    ASSERT_NE(wheel->textInterface(), nullptr);
    EXPECT_EQ(wheel->valueInterface()->minimumValue().toInt(), c.firstValue);
    // The range includes both ends: seven rows counted from 1 run from 1 to 7.
    EXPECT_EQ(wheel->valueInterface()->maximumValue().toInt(), c.firstValue + c.rows - 1);
    EXPECT_EQ(wheel->valueInterface()->currentValue().toInt(), c.firstValue + c.from);
    EXPECT_EQ(wheel->textInterface()->text(0, -1), QStringLiteral("0:%1").arg(c.from));

    if (*c.action != '\0') {
        wheel->actionInterface()->doAction(QString::fromUtf8(c.action));
    } else {
        wheel->valueInterface()->setCurrentValue(c.value);
    }
    // Lets the wheel come to rest; the checks below look at it after its return to the central
    // block.
    UITestSupport::processEvents();

    EXPECT_EQ(picker->selectedRowInComponent(0), c.shown);
    EXPECT_EQ(physical(*picker, 0), kBase + c.shown) << "back in the central block";
    // Asked of the interface fetched before the turn, which must follow the wheel and not keep its
    // old value.
    EXPECT_EQ(wheel->valueInterface()->currentValue().toInt(), c.firstValue + c.shown);
    EXPECT_EQ(wheel->textInterface()->text(0, -1), QStringLiteral("0:%1").arg(c.shown));
    EXPECT_EQ(wheel->text(QAccessible::Value), QStringLiteral("0:%1").arg(c.shown));
    // A value that is refused leaves the wheel alone, so the delegate must hear nothing either.
    if (c.shown == c.from) {
        EXPECT_TRUE(wheels.selections.empty());
    } else {
        EXPECT_EQ(wheels.selections, (std::vector<std::pair<int, int>>{{c.shown, 0}}))
            << "the delegate hears the owner's turn, in logical rows";
    }
}

// The value minus the first value is the row: 7 on a week counted from 1 is row 6, while 8 and 0
// lie outside 1 to 7 and change nothing. kBase + 20 is the physical place of minute 20 and must be
// refused as a value, not taken for that row. With an action, the value field is not used.
INSTANTIATE_TEST_SUITE_P(
    Wheels, ReaderTest,
    ::testing::Values(ReaderCase{"MinuteSetTo59", 60, 0, 0, "", 59, 59},
                      ReaderCase{"MinuteSetBackTo5", 60, 0, 50, "", 5, 5},
                      ReaderCase{"HourSetTo0From23", 24, 0, 23, "", 0, 0},
                      ReaderCase{"WeekdayCountedFrom1", 7, 1, 0, "", 7, 6},
                      ReaderCase{"IncreasePastTheLastRow", 60, 0, 59, "Increase", 0, 0},
                      ReaderCase{"DecreasePastTheFirstRow", 24, 0, 0, "Decrease", 0, 23},
                      ReaderCase{"ThePlatformsRowIsNoValue", 60, 0, 5, "", kBase + 20, 5},
                      ReaderCase{"OnePastTheLastValue", 7, 1, 3, "", 8, 3},
                      ReaderCase{"BelowTheFirstValue", 7, 1, 3, "", 0, 3}),
    [](const ::testing::TestParamInfo<ReaderCase>& param) {
        return std::string(param.param.name);
    });

}  // namespace

}  // namespace tollmeter::test
