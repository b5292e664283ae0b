/*
 * Checks a dock that brings pickers up from the bottom of a view and shortens the table above
 * them. One fixture builds the window, the view, an eight-row table and two pickers; the tests
 * then show and hide pickers through the dock and read back frames, scroll offset and subview
 * order. Tests about the slide itself switch animations on and end them with finishAll(). The last
 * part plays scripted steps against the same fixture and compares the focused view after each
 * step.
 */
#include <memory>
#include <string>
#include <vector>

#include "tests/toolkit/DesktopFocus.h"
#include "tests/toolkit/ToolkitTest.h"
#include "toolkit/UIFocusSystem.h"
#include "toolkit/UIPickerDock.h"
#include "toolkit/UIPickerView.h"
#include "toolkit/UITableView.h"
#include "toolkit/UIViewAnimation.h"
#include "toolkit/UIWindow.h"

namespace tollmeter::ui::test {

namespace {

// Eight rows of 44 points, more than fit above a picker.
class EightRows : public UITableViewDataSource, public UITableViewDelegate {
public:
    // Eight rows come to 352 points: they fit the full 416-point table but overflow it once a
    // picker cuts it to 200, which gives the scroll checks something to measure.
    int numberOfRowsInSection(UITableView*, int) override { return 8; }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView*,
                                                           const NSIndexPath& path) override {
        auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, QString());
        cell->textLabel()->setText(QStringLiteral("Row %1").arg(path.row));
        return cell;
    }
};

// The expected frames follow from two heights: the view has 416 points and a picker 216. A picker
// that is down starts at y 416, just past the view's bottom edge; one that is up starts at 416 -
// 216 = 200, which is also the height left for the table.
class PickerDockTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        window = std::make_shared<UIWindow>();
        view = std::make_shared<UIView>(CGRect{0, 64, 320, 416});
        table = std::make_shared<UITableView>(CGRect{0, 0, 320, 416});
        table->setDataSource(&rows);
        table->setDelegate(&rows);
        view->addSubview(table);
        window->addSubview(view);
        window->makeKeyAndVisible();
        dock = std::make_unique<UIPickerDock>(view.get(), table.get());
        // Goes over the addresses of the two members, because the loop fills them as well as
        // reading them.
        for (auto* picker : {&day, &badge}) {
            *picker = std::make_shared<UIPickerView>(CGRect{0, 0, 320, 216});
            dock->addPicker(*picker);
        }
        UITestSupport::processEvents();
    }
    void TearDown() override {
        // The dock was built from raw pointers to the view and the table, so it goes before the
        // window that shows them.
        dock.reset();
        window.reset();
        ToolkitTest::TearDown();
    }

    // Declared ahead of the table, which gets a raw pointer to it: members are destroyed in
    // reverse order, so the rows outlast the table.
    EightRows rows;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIView> view;
    std::shared_ptr<UITableView> table;
    std::unique_ptr<UIPickerDock> dock;
    std::shared_ptr<UIPickerView> day;
    std::shared_ptr<UIPickerView> badge;
};

TEST_F(PickerDockTest, PickersStartDownAndHiddenBelowTheView) {
    for (auto* picker : {day.get(), badge.get()}) {
        EXPECT_EQ(picker->superview(), view.get());
        EXPECT_TRUE(picker->isHidden());
        EXPECT_FALSE(dock->isShowing(picker));
        EXPECT_EQ(picker->frame(), (CGRect{0, 416, 320, 216}));
    }
    EXPECT_EQ(table->frame(), (CGRect{0, 0, 320, 416}));
}

// Row 6 covers 264 to 308 points. With 200 points of table left, the offset must lie between 108
// and 264 for the row to show from top to bottom; the last two checks are those bounds.
TEST_F(PickerDockTest, APickerUpShortensTheTableAndKeepsTheSelectedRowInSight) {
    table->selectRowAtIndexPath(NSIndexPath{0, 6}, false, UITableViewScrollPosition::None);

    dock->showPicker(day.get(), true);

    EXPECT_FALSE(day->isHidden());
    EXPECT_EQ(day->frame(), (CGRect{0, 200, 320, 216}));
    EXPECT_EQ(table->frame(), (CGRect{0, 0, 320, 200}));
    const CGRect selected = table->rectForRowAtIndexPath({0, 6});
    EXPECT_GE(table->contentOffset().y + table->bounds().height, selected.maxY());
    EXPECT_LE(table->contentOffset().y, selected.y);
}

// One picker replacing another leaves the table as short as it was; the
// row tapped for the new one still comes into sight.
TEST_F(PickerDockTest, APickerReplacingAnotherBringsTheNewSelectedRowIntoSight) {
    // Row 1 ends at 88 points, inside the 200 that remain, so this picker comes up without a
    // scroll and the test goes on from offset 0.
    table->selectRowAtIndexPath(NSIndexPath{0, 1}, false, UITableViewScrollPosition::None);
    dock->showPicker(badge.get(), false);
    ASSERT_EQ(table->frame().height, 200);
    ASSERT_EQ(table->contentOffset().y, 0);

    // Row 4 covers 176 to 220 points, so at offset 0 its last 20 points are cut off.
    table->selectRowAtIndexPath(NSIndexPath{0, 4}, false, UITableViewScrollPosition::None);
    const CGRect selected = table->rectForRowAtIndexPath({0, 4});
    ASSERT_GT(selected.maxY(), table->bounds().height) << "partly under the picker";
    // The new picker goes up before the old one goes down. The table's height is 200 throughout,
    // so a scroll tied to a change of height would not be enough here.
    dock->showPicker(day.get(), false);
    dock->hidePicker(badge.get(), false);

    EXPECT_EQ(table->frame().height, 200);
    EXPECT_GE(table->contentOffset().y + table->bounds().height, selected.maxY());
    EXPECT_LE(table->contentOffset().y, selected.y);
}

// Hiding one of two pickers must leave the table at 200 points. The repeated hide of the day
// picker would upset a plain count of calls, which would reach zero with the badge picker still
// up.
TEST_F(PickerDockTest, TheTableStaysShortWhileAnyPickerIsUp) {
    dock->showPicker(day.get(), false);
    dock->showPicker(badge.get(), false);
    dock->hidePicker(day.get(), false);
    EXPECT_TRUE(day->isHidden());
    EXPECT_FALSE(badge->isHidden());
    EXPECT_EQ(table->frame().height, 200);

    dock->hidePicker(day.get(), false);  // down already: nothing happens
    EXPECT_EQ(table->frame().height, 200);

    dock->hidePicker(badge.get(), false);
    EXPECT_TRUE(badge->isHidden());
    EXPECT_EQ(table->frame(), dock->tableFrame());
    // Back at 416 points the table holds its 352 points of rows, so no scroll offset may remain.
    EXPECT_EQ(table->contentOffset().y, 0);
}

TEST_F(PickerDockTest, PickerShownLastIsInFront) {
    dock->showPicker(badge.get(), false);
    dock->showPicker(day.get(), false);
    const auto subviews = view->subviews();
    // Subviews are listed from back to front: the last one is drawn over the others.
    EXPECT_EQ(subviews.back().get(), day.get());
}

TEST_F(PickerDockTest, ASlideDownHidesThePickerOnlyWhenItEnds) {
    UIView::setAnimationsEnabled(true);
    dock->showPicker(day.get(), true);
    // Ends the slide up first, so that the slide down starts from a picker at rest.
    UIViewAnimation::finishAll();
    dock->hidePicker(day.get(), true);
    EXPECT_FALSE(day->isHidden()) << "still sliding";
    // The frame already reads as its final value while the slide runs; only the hiding waits for
    // the end.
    EXPECT_EQ(day->frame().y, 416);

    // Shown again before the slide down ended: it stays.
    dock->showPicker(day.get(), true);
    // Runs the slides out. The end of the interrupted slide down must not hide a picker that has
    // been shown again since.
    UIViewAnimation::finishAll();
    UITestSupport::processEvents();
    EXPECT_FALSE(day->isHidden());
    EXPECT_TRUE(dock->isShowing(day.get()));
    EXPECT_EQ(day->frame().y, 200);

    dock->hidePicker(day.get(), true);
    UIViewAnimation::finishAll();
    EXPECT_TRUE(day->isHidden());
}

TEST_F(PickerDockTest, ASlideEndingAfterTheDockIsGoneDoesNothing) {
    UIView::setAnimationsEnabled(true);
    dock->showPicker(day.get(), false);
    dock->hidePicker(day.get(), true);
    // The dock goes in the middle of the slide down. The end of that slide is what hides a picker,
    // so one that stays unhidden shows that the ending did nothing without its dock.
    dock.reset();
    UIViewAnimation::finishAll();
    EXPECT_FALSE(day->isHidden());
}

// --- The keyboard focus -----------------------------------------------------------------------

// Two wheels of ten rows.
class TenRows : public UIPickerViewDataSource, public UIPickerViewDelegate {
public:
    int numberOfComponentsInPickerView(UIPickerView*) override { return 2; }
    int numberOfRowsInComponent(UIPickerView*, int) override { return 10; }
    std::optional<QString> titleForRow(UIPickerView*, int row, int) override {
        return QString::number(row);
    }
};

enum class Step { ShowDay, ShowBadge, HideDay, HideBadge, FocusRow };
// The place the focus should be in; for a picker that is the first of its two wheels.
enum class Focus { Nothing, Row, DayWheel, BadgeWheel };

struct FocusStep {
    Step step;
    Focus after;
};

struct DockFocusCase {
    const char* name;
    bool keyboard;  // the keyboard is on row 2 before the first step
    // The steps run on one dock in this order, so a step starts from the state the one before it
    // left.
    std::vector<FocusStep> steps;
};

class PickerDockFocusTest : public PickerDockTest,
                            public ::testing::WithParamInterface<DockFocusCase> {};

TEST_P(PickerDockFocusTest, APickerTakesTheFocusOnItsWheelAndGivesItBack) {
    const DockFocusCase& c = GetParam();
    TenRows wheels;
    for (UIPickerView* picker : {day.get(), badge.get()}) {
        picker->setDataSource(&wheels);
        picker->setDelegate(&wheels);
    }
    // A fatal failure inside a helper returns from the helper alone; the macro makes it end the
    // test as well.
    ASSERT_NO_FATAL_FAILURE(focus(*window->widget()));
    // Row 2 covers 88 to 132 points, above a picker's top edge at 200, so it stays in sight and
    // its cell can be compared by pointer through the steps.
    UITableViewCell* row = table->cellForRowAtIndexPath({0, 2});
    ASSERT_NE(row, nullptr);
    if (c.keyboard) {
        ASSERT_TRUE(UIFocusSystem::focus(row));
    }
    // Looks the view up at the time of the check, after the step has run, rather than once at the
    // start.
    auto expected = [&](Focus f) -> UIView* {
        switch (f) {
            case Focus::Nothing:
                return nullptr;
            case Focus::Row:
                return row;
            case Focus::DayWheel:
                return day->wheelView(0);
            case Focus::BadgeWheel:
                return badge->wheelView(0);
        }
        return nullptr;
    };
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        SCOPED_TRACE(i);
        switch (c.steps[i].step) {
            case Step::ShowDay:
                dock->showPicker(day.get(), false);
                break;
            case Step::ShowBadge:
                dock->showPicker(badge.get(), false);
                break;
            case Step::HideDay:
                dock->hidePicker(day.get(), false);
                break;
            case Step::HideBadge:
                dock->hidePicker(badge.get(), false);
                break;
            case Step::FocusRow:
                UIFocusSystem::focus(row);
                break;
        }
        // Lets queued events run before the focus is read.
        UITestSupport::processEvents();
        EXPECT_EQ(UIFocusSystem::focusedView(), expected(c.steps[i].after));
    }
}

// In the replacing case the badge picker opens while the day wheel has the focus, yet hiding it
// must lead back to the row, not to a wheel that is down by then. The third case checks that
// hiding a picker leaves alone a focus that has already moved on, and the last that a picker takes
// no focus when there was none.
INSTANTIATE_TEST_SUITE_P(Ways, PickerDockFocusTest,
                         ::testing::Values(DockFocusCase{"ARowOpensAPicker",
                                                         true,
                                                         {{Step::ShowDay, Focus::DayWheel},
                                                          {Step::HideDay, Focus::Row}}},
                                           DockFocusCase{"APickerReplacesAnother",
                                                         true,
                                                         {{Step::ShowDay, Focus::DayWheel},
                                                          {Step::ShowBadge, Focus::BadgeWheel},
                                                          {Step::HideDay, Focus::BadgeWheel},
                                                          {Step::HideBadge, Focus::Row}}},
                                           DockFocusCase{"TheFocusLeftThePickerBeforeItWent",
                                                         true,
                                                         {{Step::ShowDay, Focus::DayWheel},
                                                          {Step::FocusRow, Focus::Row},
                                                          {Step::HideDay, Focus::Row}}},
                                           DockFocusCase{"TheMouseAloneShowsNoFocus",
                                                         false,
                                                         {{Step::ShowDay, Focus::Nothing},
                                                          {Step::HideDay, Focus::Nothing}}}),
                         [](const ::testing::TestParamInfo<DockFocusCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace

}  // namespace tollmeter::ui::test
