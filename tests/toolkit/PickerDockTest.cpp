#include <memory>

#include "ToolkitTest.h"
#include "UIPickerDock.h"
#include "UIPickerView.h"
#include "UITableView.h"
#include "UIViewAnimation.h"
#include "UIWindow.h"

namespace tollmeter::ui::test {

namespace {

// Eight rows of 44 points, more than fit above a picker.
class EightRows : public UITableViewDataSource, public UITableViewDelegate {
public:
    int numberOfRowsInSection(UITableView*, int) override { return 8; }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView*,
                                                           const NSIndexPath& path) override {
        auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, QString());
        cell->textLabel()->setText(QStringLiteral("Row %1").arg(path.row));
        return cell;
    }
};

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
        for (auto* picker : {&day, &badge}) {
            *picker = std::make_shared<UIPickerView>(CGRect{0, 0, 320, 216});
            dock->addPicker(*picker);
        }
        UITestSupport::processEvents();
    }
    void TearDown() override {
        dock.reset();
        window.reset();
        ToolkitTest::TearDown();
    }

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
    table->selectRowAtIndexPath(NSIndexPath{0, 1}, false, UITableViewScrollPosition::None);
    dock->showPicker(badge.get(), false);
    ASSERT_EQ(table->frame().height, 200);
    ASSERT_EQ(table->contentOffset().y, 0);

    table->selectRowAtIndexPath(NSIndexPath{0, 4}, false, UITableViewScrollPosition::None);
    const CGRect selected = table->rectForRowAtIndexPath({0, 4});
    ASSERT_GT(selected.maxY(), table->bounds().height) << "partly under the picker";
    dock->showPicker(day.get(), false);
    dock->hidePicker(badge.get(), false);

    EXPECT_EQ(table->frame().height, 200);
    EXPECT_GE(table->contentOffset().y + table->bounds().height, selected.maxY());
    EXPECT_LE(table->contentOffset().y, selected.y);
}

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
    EXPECT_EQ(table->contentOffset().y, 0);
}

TEST_F(PickerDockTest, PickerShownLastIsInFront) {
    dock->showPicker(badge.get(), false);
    dock->showPicker(day.get(), false);
    const auto subviews = view->subviews();
    EXPECT_EQ(subviews.back().get(), day.get());
}

TEST_F(PickerDockTest, ASlideDownHidesThePickerOnlyWhenItEnds) {
    UIView::setAnimationsEnabled(true);
    dock->showPicker(day.get(), true);
    UIViewAnimation::finishAll();
    dock->hidePicker(day.get(), true);
    EXPECT_FALSE(day->isHidden()) << "still sliding";
    EXPECT_EQ(day->frame().y, 416);

    // Shown again before the slide down ended: it stays.
    dock->showPicker(day.get(), true);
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
    dock.reset();
    UIViewAnimation::finishAll();
    EXPECT_FALSE(day->isHidden());
}

}  // namespace

}  // namespace tollmeter::ui::test
