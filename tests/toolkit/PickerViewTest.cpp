/*
 * Checks picker views, the date picker built on them and what a screen reader gets from their
 * wheels. A recording data source and delegate supplies the rows and notes which turns were
 * reported; the tests move wheels by code, touch, mouse wheel or accessibility value and compare
 * the selected rows with those notes. Moves made in code are expected to stay silent, while the
 * owner's turns are reported once. Tests about settling switch animations on and hold them part
 * way, so that something else can act while a wheel is still turning.
 */
#include <QAccessible>
#include <QFontMetricsF>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/AccessibleTree.h"
#include "tests/support/TestDevice.h"
#include "tests/toolkit/ToolkitTest.h"
#include "toolkit/UIButton.h"
#include "toolkit/UIDatePicker.h"
#include "toolkit/UILabel.h"
#include "toolkit/UIPickerView.h"
#include "toolkit/UITableView.h"
#include "toolkit/UIViewAnimation.h"
#include "toolkit/UIWindow.h"

namespace tollmeter::ui::test {

namespace {

using tollmeter::test::localTime;
using tollmeter::test::ScopedTimeZone;

// Wheels of given sizes whose rows read "component-row".
class Wheels : public UIPickerViewDataSource, public UIPickerViewDelegate {
public:
    // Takes one row count per wheel: {32, 7} makes two wheels, the first with 32 rows.
    explicit Wheels(std::vector<int> rows) : m_rows(std::move(rows)) {}

    // Turns in the order they were reported. The row comes first here, while titles put the
    // component first.
    std::vector<std::pair<int, int>> notices;  // (row, component)
    // Tests set this back to zero just before the action whose requests they want to count.
    int titleRequests = 0;
    // While false, viewForRow() returns null and the picker falls back on titles.
    bool rowViews = false;

    int numberOfComponentsInPickerView(UIPickerView*) override {
        return static_cast<int>(m_rows.size());
    }
    int numberOfRowsInComponent(UIPickerView*, int component) override {
        return m_rows[static_cast<std::size_t>(component)];
    }
    std::optional<QString> titleForRow(UIPickerView*, int row, int component) override {
        ++titleRequests;
        return QStringLiteral("%1-%2").arg(component).arg(row);
    }
    std::shared_ptr<UIView> viewForRow(UIPickerView*, int row, int component,
                                       std::shared_ptr<UIView> reusing) override {
        if (!rowViews) {
            return nullptr;
        }
        // The cast gives null both when there is nothing to reuse and when the view is no label,
        // so one check covers the two cases.
        auto label = std::dynamic_pointer_cast<UILabel>(reusing);
        if (!label) {
            label = std::make_shared<UILabel>();
        }
        label->setText(QStringLiteral("view %1-%2").arg(component).arg(row));
        return label;
    }
    void didSelectRow(UIPickerView*, int row, int component) override {
        notices.emplace_back(row, component);
    }

private:
    std::vector<int> m_rows;
};

class PickerViewTest : public ToolkitTest {
protected:
    // The wheels' data sources live in the tests: the window goes first.
    void TearDown() override {
        window.reset();
        ToolkitTest::TearDown();
    }

    // Puts the picker in a visible window and lets queued events run, so a test starts with a
    // picker that has been laid out. The window stays in the fixture because touches and rendering
    // need it after this returns.
    std::shared_ptr<UIPickerView> makePicker(Wheels& wheels) {
        window = std::make_shared<UIWindow>();
        auto picker = std::make_shared<UIPickerView>(CGRect{0, 264, 320, 216});
        picker->setDataSource(&wheels);
        picker->setDelegate(&wheels);
        window->addSubview(picker);
        window->makeKeyAndVisible();
        UITestSupport::processEvents();
        return picker;
    }
    std::shared_ptr<UIWindow> window;
};

// Rows out of range are pulled to the nearest end: 99 becomes 31 on a wheel of 32 rows, and -4
// becomes 0. The selected row reads as the new one at once, for an animated move too.
TEST_F(PickerViewTest, SelectRowMovesTheWheelWithoutANotice) {
    Wheels wheels({32, 7});
    auto picker = makePicker(wheels);
    ASSERT_EQ(picker->numberOfComponents(), 2);
    EXPECT_EQ(picker->numberOfRowsInComponent(0), 32);

    picker->selectRow(22, 0, false);
    picker->selectRow(3, 1, true);
    EXPECT_EQ(picker->selectedRowInComponent(0), 22);
    EXPECT_EQ(picker->selectedRowInComponent(1), 3);
    picker->selectRow(99, 0, false);
    EXPECT_EQ(picker->selectedRowInComponent(0), 31);
    picker->selectRow(-4, 1, false);
    EXPECT_EQ(picker->selectedRowInComponent(1), 0);
    EXPECT_TRUE(wheels.notices.empty());
}

// pickRow() takes the row and then the component, spinWheel() the component and then the number of
// rows to turn. Spinning wheel 0 by 3 from row 0 therefore reports (3, 0).
TEST_F(PickerViewTest, TurningAWheelTellsTheDelegateWhereItStopped) {
    Wheels wheels({32, 7});
    auto picker = makePicker(wheels);

    UITestSupport::pickRow(picker.get(), 5, 1);
    UITestSupport::spinWheel(picker.get(), 0, 3);
    UITestSupport::pickRow(picker.get(), 5, 1);  // already there: the wheel does not move

    const std::vector<std::pair<int, int>> expected = {{5, 1}, {3, 0}};
    EXPECT_EQ(wheels.notices, expected);
    EXPECT_EQ(picker->selectedRowInComponent(1), 5);
}

TEST_F(PickerViewTest, TapBelowTheBarAndTheMouseWheelTurnOneRow) {
    Wheels wheels({24});
    auto picker = makePicker(wheels);
    picker->selectRow(10, 0, false);
    const double rowHeight = picker->rowSizeForComponent(0).height;
    // One row height under the middle of the bar is the middle of the next row, so a tap there
    // turns the wheel from 10 to 11.
    const CGPoint below{160, picker->bounds().midY() + rowHeight};

    UITestSupport::touch(picker.get(), below, UITouchPhase::Began);
    UITestSupport::touch(picker.get(), below, UITouchPhase::Ended);
    ASSERT_EQ(picker->selectedRowInComponent(0), 11);

    // Two notches of the mouse wheel, scrolling up.
    window->dispatchWheel(picker->convertPointToView({160, 100}, nullptr), 0, -80);
    const std::vector<std::pair<int, int>> expected = {{11, 0}, {9, 0}};
    EXPECT_EQ(wheels.notices, expected);
}

// The finger moves up by two row heights and 4 points. The wheel settles on the nearest whole row,
// 30 + 2 = 32, and the delegate hears of it once, not at each move.
TEST_F(PickerViewTest, DragTurnsTheWheelByTheDistance) {
    Wheels wheels({60});
    auto picker = makePicker(wheels);
    picker->selectRow(30, 0, false);
    const double rowHeight = picker->rowSizeForComponent(0).height;
    const double y = picker->bounds().midY();

    UITestSupport::touch(picker.get(), {160, y}, UITouchPhase::Began);
    UITestSupport::touch(picker.get(), {160, y - rowHeight}, UITouchPhase::Moved);
    UITestSupport::touch(picker.get(), {160, y - 2 * rowHeight - 4}, UITouchPhase::Moved);
    UITestSupport::touch(picker.get(), {160, y - 2 * rowHeight - 4}, UITouchPhase::Ended);

    EXPECT_EQ(picker->selectedRowInComponent(0), 32);
    ASSERT_EQ(wheels.notices.size(), 1u);
    EXPECT_EQ(wheels.notices[0], std::make_pair(32, 0));
}

// The wheel has 20000 rows, but drawing it may ask for fewer than 40 titles: the cost must follow
// the rows in sight, not the size of the wheel.
TEST_F(PickerViewTest, OnlyTheRowsInSightAreAskedFor) {
    Wheels wheels({20000});
    auto picker = makePicker(wheels);
    picker->selectRow(10005, 0, false);
    // Drops the requests made while the picker was set up and moved, so that the drawing below is
    // counted alone.
    wheels.titleRequests = 0;

    UITestSupport::render(window.get());

    EXPECT_GT(wheels.titleRequests, 0);
    EXPECT_LT(wheels.titleRequests, 40);
}

// titleFont() can be asked without a picker, so this needs no fixture. The font starts at 20
// points bold and shrinks until the title fits the wheel's width less 16 points, here 300 - 16 =
// 284, but stops at 12.
TEST(PickerTitleTest, ATitleTooLongForItsWheelShrinksToFit) {
    const UIFont normal = UIPickerView::titleFont(QStringLiteral("22nd"), 300);
    EXPECT_EQ(normal, UIFont::boldSystemFontOfSize(20));
    const QString longTitle = QStringLiteral("Not Used (Fixed initial date)");
    const UIFont shrunk = UIPickerView::titleFont(longTitle, 300);
    EXPECT_LT(shrunk.pointSize(), 20);
    EXPECT_GE(shrunk.pointSize(), 12);
    EXPECT_LE(QFontMetricsF(shrunk.qfont()).horizontalAdvance(longTitle), 300 - 16);
    EXPECT_EQ(UIPickerView::titleFont(longTitle + longTitle + longTitle, 300).pointSize(), 12)
        << "no smaller than 12 points: the rest is cut off";
}

TEST_F(PickerViewTest, RowViewsStandInForTitles) {
    Wheels wheels({12});
    wheels.rowViews = true;
    auto picker = makePicker(wheels);
    picker->selectRow(6, 0, false);

    // The cast also proves that the picker hands back the delegate's own label and not a wrapper
    // around it.
    auto* shown = dynamic_cast<UILabel*>(picker->viewForRow(6, 0));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), QStringLiteral("view 0-6"));
    EXPECT_EQ(picker->viewForRow(0, 0), nullptr) << "a row far out of sight has no view";
    wheels.titleRequests = 0;
    UITestSupport::render(window.get());
    // With row views supplied, drawing must not ask for titles as well.
    EXPECT_EQ(wheels.titleRequests, 0);
}

// A picker that repeats each wheel's rows around a central block and keeps
// the wheel there, standing between its users and the wheels the way an
// endless picker does.
class RepeatingPicker : public UIPickerView, UIPickerViewDataSource, UIPickerViewDelegate {
public:
    // The physical row at which the user's row 0 stands; physical rows are those of the underlying
    // wheel.
    static constexpr int kBase = 100;

    // Keeps the user's data source and puts the picker itself in its place, so the base class asks
    // this object and the answers can be translated. setDelegate() does the same for the delegate.
    void setDataSource(UIPickerViewDataSource* dataSource) override {
        m_source = dataSource;
        UIPickerView::setDataSource(this);
    }
    void setDelegate(UIPickerViewDelegate* delegate) override {
        m_delegate = delegate;
        UIPickerView::setDelegate(this);
    }
    // Users are told the count of their own data source. The overload with two arguments below
    // answers the base class instead, with the repeated rows.
    int numberOfRowsInComponent(int component) const override {
        return m_source->numberOfRowsInComponent(const_cast<RepeatingPicker*>(this), component);
    }
    int selectedRowInComponent(int component) const override {
        return logical(UIPickerView::selectedRowInComponent(component), component);
    }
    // Users count from 0 and the wheel from kBase, so row 6 goes to physical row 106.
    void selectRow(int row, int component, bool animated) override {
        UIPickerView::selectRow(kBase + row, component, animated);
    }

    int numberOfComponentsInPickerView(UIPickerView*) override {
        return m_source->numberOfComponentsInPickerView(this);
    }
    // 200 physical rows put kBase in the middle, with as much room to turn one way as the other.
    int numberOfRowsInComponent(UIPickerView*, int) override { return 2 * kBase; }
    std::optional<QString> titleForRow(UIPickerView*, int row, int component) override {
        return m_delegate->titleForRow(this, logical(row, component), component);
    }
    // Moves the wheel back to the central block before passing the notice on, so a delegate that
    // asks for the selection finds it in place. The base class's selectRow() is named outright
    // because the override would add kBase a second time. It sends no notice, so this does not
    // call itself again.
    void didSelectRow(UIPickerView*, int row, int component) override {
        const int shown = logical(row, component);
        UIPickerView::selectRow(kBase + shown, component, false);
        m_delegate->didSelectRow(this, shown, component);
    }

private:
    // Turns a physical row into the user's row. The remainder is negative for rows before kBase,
    // hence the added n: with 7 rows, physical 99 gives (-1 + 7) % 7 = 6, and 107 gives 0. The
    // wheel must have at least one row.
    int logical(int physical, int component) const {
        const int n = numberOfRowsInComponent(component);
        return ((physical - kBase) % n + n) % n;
    }

    UIPickerViewDataSource* m_source = nullptr;
    UIPickerViewDelegate* m_delegate = nullptr;
};

TEST_F(PickerViewTest, ASpecialisedPickerCanStandBetweenUsersAndWheels) {
    Wheels wheels({7});
    window = std::make_shared<UIWindow>();
    auto picker = std::make_shared<RepeatingPicker>();
    picker->setDataSource(&wheels);
    picker->setDelegate(&wheels);
    window->addSubview(picker);
    window->makeKeyAndVisible();
    // Stands at physical row 106. The spin below takes it to 107, which is the user's row 0, and
    // the notice brings the wheel back to 100.
    picker->selectRow(6, 0, false);

    UITestSupport::spinWheel(picker.get(), 0, 1);  // one row on from the last

    EXPECT_EQ(picker->selectedRowInComponent(0), 0);
    // The qualified call goes past the override and reads the physical row, which shows that the
    // wheel was really brought back.
    EXPECT_EQ(picker->UIPickerView::selectedRowInComponent(0), RepeatingPicker::kBase);
    ASSERT_EQ(wheels.notices.size(), 1u);
    EXPECT_EQ(wheels.notices[0], std::make_pair(0, 0));

    // Picking a row counts rows as the picker's users do.
    UITestSupport::pickRow(picker.get(), 4, 0);
    EXPECT_EQ(picker->selectedRowInComponent(0), 4);
    ASSERT_EQ(wheels.notices.size(), 2u);
    EXPECT_EQ(wheels.notices[1], std::make_pair(4, 0));
}

// A settle that is stopped (the owner grabs the wheel) or superseded (the
// wheel is sent elsewhere) still reports the row it was turning to.
TEST_F(PickerViewTest, ASettleStoppedOrSupersededReportsItsRow) {
    Wheels wheels({60});
    auto picker = makePicker(wheels);
    // Without animations a turn would have no middle to interrupt.
    UIView::setAnimationsEnabled(true);

    picker->turnWheelToRow(5, 0, true);
    UITestSupport::advanceAnimations(0);  // held in the middle of its settle
    EXPECT_TRUE(wheels.notices.empty()) << "still turning";
    // Replaces the settle towards row 5. That turn is reported with its target, but the move to
    // row 8 is made in code and adds no notice.
    picker->selectRow(8, 0, false);
    EXPECT_EQ(wheels.notices, (std::vector<std::pair<int, int>>{{5, 0}}));
    EXPECT_EQ(picker->selectedRowInComponent(0), 8);

    picker->turnWheelToRow(12, 0, true);
    UITestSupport::advanceAnimations(0);
    const CGPoint bar{160, picker->bounds().midY()};
    // Touching the bar stops the wheel, so the report comes on Began, before the finger lifts.
    // Lifting it on the same spot turns nothing and must not report again.
    UITestSupport::touch(picker.get(), bar, UITouchPhase::Began);
    ASSERT_EQ(wheels.notices.size(), 2u) << "grabbed while it settled";
    EXPECT_EQ(wheels.notices.back(), std::make_pair(12, 0));
    UITestSupport::touch(picker.get(), bar, UITouchPhase::Ended);
    EXPECT_EQ(wheels.notices.size(), 2u);
    EXPECT_EQ(picker->selectedRowInComponent(0), 12);

    UIViewAnimation::finishAll();
    EXPECT_EQ(wheels.notices.size(), 2u) << "each settle reports once";
}

enum class Press { Tap, ScreenReader, Row };

struct PressCase {
    const char* name;
    Press how;
};

// Runs the same check for the different ways of setting off an action.
class SettleBeforeActionTest : public PickerViewTest,
                               public ::testing::WithParamInterface<PressCase> {};

// Whatever acts next (a button tapped or pressed by a screen reader, a row
// tapped) sees every wheel at rest and every turn reported.
TEST_P(SettleBeforeActionTest, EveryWheelComesToRestBeforeAButtonActs) {
    class OneRow : public UITableViewDataSource, public UITableViewDelegate {
    public:
        // Called without a check, so it must be set before a row is tapped.
        std::function<void()> tapped;
        int numberOfRowsInSection(UITableView*, int) override { return 1; }
        std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView*,
                                                               const NSIndexPath&) override {
            return std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, QString());
        }
        void didSelectRowAtIndexPath(UITableView*, const NSIndexPath&) override { tapped(); }
    } rows;
    Wheels wheels({7, 24, 60});
    auto picker = makePicker(wheels);
    std::vector<std::pair<int, int>> seen;
    // Copies the notices at the moment of the action. A turn reported later would be missing from
    // the copy, which is how the test tells before from after.
    const auto act = [&] { seen = wheels.notices; };
    // The button, the table at 80 to 180 and the picker from 264 down do not overlap, so a tap
    // reaches the view it is meant for.
    auto done = std::make_shared<UIButton>(UIButtonType::RoundedRect, CGRect{220, 30, 90, 30});
    done->addTarget(act, UIControlEventTouchUpInside);
    window->addSubview(done);
    rows.tapped = act;
    auto table = std::make_shared<UITableView>(CGRect{0, 80, 320, 100});
    table->setDataSource(&rows);
    table->setDelegate(&rows);
    window->addSubview(table);
    UITestSupport::processEvents();
    UIView::setAnimationsEnabled(true);

    // Leaves two of the three wheels turning at once: settling just one of them would not pass.
    picker->turnWheelToRow(1, 2, true);
    picker->turnWheelToRow(3, 1, true);
    UITestSupport::advanceAnimations(0);
    ASSERT_TRUE(wheels.notices.empty());
    switch (GetParam().how) {
        case Press::Tap:
            ASSERT_TRUE(UITestSupport::tap(done.get()));
            break;
        case Press::ScreenReader:
            ASSERT_TRUE(done->accessibilityActivate());
            break;
        case Press::Row:
            ASSERT_TRUE(UITestSupport::tapRow(table.get(), 0, 0));
            break;
    }
    // The order in which the two wheels come to rest does not matter, so the copy is sorted before
    // the comparison.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 2}, {3, 1}}));
    // The rows are local to this test while the window keeps the table until TearDown(), so the
    // table must let go of them here.
    table->setDataSource(nullptr);
    table->setDelegate(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Ways, SettleBeforeActionTest,
                         ::testing::Values(PressCase{"Tap", Press::Tap},
                                           PressCase{"ScreenReader", Press::ScreenReader},
                                           PressCase{"Row", Press::Row}),
                         [](const ::testing::TestParamInfo<PressCase>& param) {
                             // The name becomes part of the test's name, so it has to be unique
                             // and made of letters, digits or underscores.
                             return std::string(param.param.name);
                         });

class DatePickerTest : public ToolkitTest {
protected:
    // Value-changed events since the test began, counted by the target that makePicker() adds.
    int changes = 0;
    std::shared_ptr<UIDatePicker> makePicker() {
        auto picker = std::make_shared<UIDatePicker>();
        picker->addTarget([this] { ++changes; }, UIControlEventValueChanged);
        return picker;
    }
    // Finds a wheel by its number of rows, 12 for the month, 31 for the day and 68 for the year,
    // so tests need not know the order of the wheels. Returns -1 when none matches; callers check
    // for that before using the result.
    static int componentWithRows(UIPickerView* wheels, int rows) {
        for (int c = 0; c < wheels->numberOfComponents(); ++c) {
            if (wheels->numberOfRowsInComponent(c) == rows) {
                return c;
            }
        }
        return -1;
    }
};

// Month and day both change here, yet one pick counts as one change, and the time 14:30:05 carries
// over to the new day.
TEST_F(DatePickerTest, ChoosingADayReportsTheChangeAndKeepsTheTimeOfDay) {
    ScopedTimeZone zone("Asia/Singapore");
    auto picker = makePicker();
    picker->setDate(localTime(2024, 3, 25, 14, 30, 5));
    EXPECT_EQ(changes, 0) << "setting the date in code is not a change by the owner";

    UITestSupport::pickDay(picker.get(), 2024, 1, 15);

    EXPECT_EQ(changes, 1);
    EXPECT_EQ(picker->date(), localTime(2024, 1, 15, 14, 30, 5));
}

// The day wheel offers 31 rows in February too. A day past the end falls back to the last one: 31
// February 2023 gives the 28th, and 30 February 2024 the 29th, as that is a leap year. The
// correction is not counted as a further change.
TEST_F(DatePickerTest, ADayPastTheEndOfTheMonthIsTakenBack) {
    ScopedTimeZone zone("Europe/London");
    auto picker = makePicker();
    picker->setDate(localTime(2024, 3, 31, 9, 0, 0));

    UITestSupport::pickDay(picker.get(), 2023, 2, 31);
    EXPECT_EQ(picker->date(), localTime(2023, 2, 28, 9, 0, 0));
    UITestSupport::pickDay(picker.get(), 2024, 2, 30);
    EXPECT_EQ(picker->date(), localTime(2024, 2, 29, 9, 0, 0));
    EXPECT_EQ(changes, 2);
}

// Rows count from 0 and days from 1: the 25th is row 24, and row 9 is the 10th.
TEST_F(DatePickerTest, TurningTheDayWheelChangesTheDate) {
    ScopedTimeZone zone("Asia/Singapore");
    auto picker = makePicker();
    picker->setDate(localTime(2024, 3, 25, 8, 0, 0));
    UIPickerView* wheels = picker->pickerView();
    const int day = componentWithRows(wheels, 31);
    ASSERT_GE(day, 0);
    EXPECT_EQ(wheels->selectedRowInComponent(day), 24);

    UITestSupport::pickRow(wheels, 9, day);

    EXPECT_EQ(changes, 1);
    EXPECT_EQ(picker->date(), localTime(2024, 3, 10, 8, 0, 0));
}

TEST_F(DatePickerTest, WheelsShowTheDayInTheLocalZone) {
    // At this moment it is 22:00 on the 24th in New York and 11:00 on the 25th in Tokyo, so a
    // picker working in UTC would fail for New York.
    const TimePoint moment = 1711332000;  // 2024-03-25 02:00 UTC
    const int expectedDay[] = {24, 25};   // New York is still on the 24th
    const char* zones[] = {"America/New_York", "Asia/Tokyo"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(zones[i]);
        // Lives for one pass of the loop and is set before the picker is made, so the picker works
        // in this zone from the start.
        ScopedTimeZone zone(zones[i]);
        auto picker = makePicker();
        picker->setDate(moment);
        UIPickerView* wheels = picker->pickerView();
        const int day = componentWithRows(wheels, 31);
        ASSERT_GE(day, 0);
        EXPECT_EQ(wheels->selectedRowInComponent(day) + 1, expectedDay[i]);
    }
}

// A screen reader reads and sets a date wheel by the number its rows stand
// for: the month from 1, the day from 1, the year itself.
struct DateWheelCase {
    // The name a screen reader should give the wheel; it also names the test case.
    const char* wheel;
    int rows;   // tells the wheel apart
    int first;  // its value range
    int last;
    int shown;         // its value on 25 March 2024
    int wanted;        // the value set
    const char* text;  // what it then reads; null: the locale's month name
    // The whole date expected after the value is set, which shows that the other two wheels kept
    // theirs.
    int year, month, day;
};

class DateWheelValueTest : public DatePickerTest,
                           public ::testing::WithParamInterface<DateWheelCase> {};

// Goes through the accessible interface alone, as a reader would: it checks the name, the range
// and the current value, sets a new value, and then compares the date, the change count and the
// spoken text.
TEST_P(DateWheelValueTest, ReadsAndTakesTheNumberItsRowStandsFor) {
    const DateWheelCase& row = GetParam();
    ScopedTimeZone zone("Asia/Singapore");
    UIWindow window;
    auto picker = makePicker();
    picker->setFrame({0, 264, 320, 216});
    window.addSubview(picker);
    window.makeKeyAndVisible();
    picker->setDate(localTime(2024, 3, 25, 8, 0, 0));
    UITestSupport::processEvents();
    const int component = componentWithRows(picker->pickerView(), row.rows);
    ASSERT_GE(component, 0);
    QAccessibleInterface* wheel =
        tollmeter::test::accessibleOf(picker->pickerView()->wheelView(component));
    ASSERT_NE(wheel, nullptr);
    ASSERT_NE(wheel->valueInterface(), nullptr);
    ASSERT_NE(wheel->textInterface(), nullptr) << "a reader speaks the row's text";
    EXPECT_EQ(wheel->text(QAccessible::Name), QString::fromUtf8(row.wheel));
    EXPECT_EQ(wheel->valueInterface()->minimumValue().toInt(), row.first);
    EXPECT_EQ(wheel->valueInterface()->maximumValue().toInt(), row.last);
    EXPECT_EQ(wheel->valueInterface()->currentValue().toInt(), row.shown);

    // Takes the number the row stands for, not its index: 7 means July, which is row 6, and 2031
    // is row 61 of the year wheel.
    wheel->valueInterface()->setCurrentValue(row.wanted);
    UITestSupport::processEvents();

    EXPECT_EQ(picker->date(), localTime(row.year, row.month, row.day, 8, 0, 0));
    EXPECT_EQ(changes, 1) << "setting the value is the owner's turn of the wheel";
    EXPECT_EQ(wheel->valueInterface()->currentValue().toInt(), row.wanted);
    const QString text = wheel->textInterface()->text(0, -1);
    EXPECT_EQ(wheel->text(QAccessible::Value), text);
    EXPECT_TRUE(wheel->text(QAccessible::Description).isEmpty()) << "read once, as the text";
    EXPECT_EQ(wheel->textInterface()->characterCount(), text.size());
    if (row.text != nullptr) {
        EXPECT_EQ(text, QString::fromUtf8(row.text));
    } else {
        EXPECT_FALSE(text.isEmpty());
        // The month's name depends on the locale, so the test asks only for a text that is there
        // and is not the bare number.
        EXPECT_NE(text, QString::number(row.wanted)) << "a month reads as its name";
    }
}

// The year wheel runs from 1970 to 2037 with both ends included, hence the + 1: 68 rows.
INSTANTIATE_TEST_SUITE_P(Wheels, DateWheelValueTest,
                         ::testing::Values(DateWheelCase{"Month", 12, 1, 12, 3, 7, nullptr, 2024, 7,
                                                         25},
                                           DateWheelCase{"Day", 31, 1, 31, 25, 9, "9", 2024, 3, 9},
                                           DateWheelCase{"Year", 2037 - 1970 + 1, 1970, 2037, 2024,
                                                         2031, "2031", 2031, 3, 25}),
                         [](const ::testing::TestParamInfo<DateWheelCase>& param) {
                             return std::string(param.param.wheel);
                         });

// Setting a value must either match one of the wheel's numbers or leave everything as it was; it
// is not pulled to the nearest end the way selectRow() does with a row.
TEST_F(DatePickerTest, AValueOutsideAWheelsNumbersTurnsNothing) {
    ScopedTimeZone zone("Asia/Singapore");
    UIWindow window;
    auto picker = makePicker();
    window.addSubview(picker);
    window.makeKeyAndVisible();
    picker->setDate(localTime(2024, 3, 25, 8, 0, 0));
    UITestSupport::processEvents();
    const int year = componentWithRows(picker->pickerView(), 2037 - 1970 + 1);
    ASSERT_GE(year, 0);
    QAccessibleInterface* wheel =
        tollmeter::test::accessibleOf(picker->pickerView()->wheelView(year));
    ASSERT_NE(wheel, nullptr);
    // The rows' indexes, which a reader was once given, and what is no number.
    for (const QVariant& value : {QVariant(54), QVariant(0), QVariant(2038), QVariant(qQNaN()),
                                  QVariant(QStringLiteral("soon"))}) {
        wheel->valueInterface()->setCurrentValue(value);
    }
    UITestSupport::processEvents();
    // Checked once after the whole list, so a single value that got through would show up here.
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(picker->date(), localTime(2024, 3, 25, 8, 0, 0));
}

}  // namespace

}  // namespace tollmeter::ui::test
