/*
 * Drives the pie chart by keyboard inside the launched application and checks selection,
 * accessibility state and the drawn focus ring. SetUp stores the contacts and calls, then
 * openWithTheChartFocused launches, opens the chart from the main screen and tabs to the pie,
 * filling the window and pie pointers that everything later uses. From there the tests send keys
 * and read the result from the view, from its accessible nodes or from rendered images. A test
 * must therefore call the helper first, under ASSERT_NO_FATAL_FAILURE, so that it stops if the
 * chart was not reached.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

#include <cmath>
#include <optional>
#include <vector>

#include "app/RootViewController.h"
#include "reports/ChartViewController.h"
#include "reports/FullPieView.h"
#include "reports/PieView.h"
#include "tests/app/LaunchedAppTest.h"
#include "tests/support/AccessibleTree.h"
#include "tests/toolkit/DesktopFocus.h"
#include "toolkit/UIAccessibility.h"
#include "toolkit/UIButton.h"
#include "toolkit/UIFocusSystem.h"
#include "toolkit/UILabel.h"
#include "toolkit/UINavigationController.h"
#include "toolkit/UIScreen.h"
#include "toolkit/UITestSupport.h"
#include "toolkit/UIWindow.h"

namespace tollmeter {
namespace {

using test::accessibleNodes;
using test::accessibleOf;
using test::localTime;
using test::pressKey;
using ui::UITestSupport;

// The pie chart of three contacts (one, two and three minutes) opened from
// the main screen, worked from the keyboard and read as a screen reader
// reads it.
class PieChartKeyboardTest : public test::LaunchedAppTest {
protected:
    void SetUp() override {
        LaunchedAppTest::SetUp();
        const char* numbers[] = {"+65 9123 4567", "+65 9234 5678", "+65 9345 6789"};
        const char* names[] = {"Ann", "Bob", "Cai"};
        for (int i = 0; i < 3; ++i) {
            device.addContact(names[i], "Lee", std::nullopt, {numbers[i]});
            // The calls fall on 5, 6 and 7 March at nine and last 60, 120 and 180 seconds, one for
            // each contact. They must be on the device before launch() runs.
            device.addCall(numbers[i], localTime(2026, 3, 5 + i, 9), 60 * (i + 1), true);
        }
    }

    // The chart screen with the keyboard focus on the chart.
    void openWithTheChartFocused() {
        ASSERT_NO_FATAL_FAILURE(launch());
        window = delegate.window();
        ASSERT_NE(window, nullptr);
        // The window needs the desktop's focus before key presses can be expected to reach the
        // view that holds the keyboard focus.
        ASSERT_NO_FATAL_FAILURE(ui::test::focus(*window->widget()));
        ASSERT_TRUE(UITestSupport::tap(rv->btnGenerateChart()));
        UITestSupport::runDelayedCalls();
        ASSERT_EQ(UITestSupport::navigationTitle(navigation), QStringLiteral("Pie Chart"));
        pie = rv->cvController()->pieView();
        ASSERT_NE(pie, nullptr);
        // The number of Tab stops before the chart is left open. Ten presses is the limit, so a
        // chart that cannot be reached fails the assertion below instead of looping for ever.
        for (int i = 0; i < 10 && ui::UIFocusSystem::focusedView() != pie; ++i) {
            pressKey(window, Qt::Key_Tab);
        }
        ASSERT_EQ(ui::UIFocusSystem::focusedView(), pie) << "Tab reaches the chart";
    }

    QAccessibleInterface* chart() const { return accessibleOf(pie); }
    QAccessibleInterface* slice(std::size_t i) const {
        return accessibleOf(pie->pieViews().at(i).get());
    }

    // Neither pointer owns its object. Both stay null until openWithTheChartFocused has run, and
    // chart() and slice() depend on pie.
    ui::UIWindow* window = nullptr;
    FullPieView* pie = nullptr;
};

TEST_F(PieChartKeyboardTest, TheChartIsNamedOnceAndArrowsMoveTheSelectedAndFocusedSlice) {
    ASSERT_NO_FATAL_FAILURE(openWithTheChartFocused());
    EXPECT_EQ(chart()->text(QAccessible::Name), QStringLiteral("All Calls"));
    EXPECT_TRUE(chart()->text(QAccessible::Description).endsWith(QStringLiteral("Num : 3")))
        << chart()->text(QAccessible::Description).toStdString();
    for (QAccessibleInterface* node : accessibleNodes(chart())) {
        if (node != chart()) {
            EXPECT_FALSE(node->text(QAccessible::Name).startsWith(QStringLiteral("All Calls")))
                << "read again inside the chart: " << node->text(QAccessible::Name).toStdString();
        }
    }
    EXPECT_EQ(chart()->focusChild(), nullptr) << "nothing lifted yet";

    // Four presses over three slices lift 0, 1, 2 and then 0 again, so the last step covers the
    // wrap at the end. The Left press after the loop covers the wrap the other way, from 0 to 2.
    for (std::size_t step = 0; step < 4; ++step) {
        pressKey(window, Qt::Key_Right);
        const std::size_t lifted = step % 3;
        ASSERT_EQ(pie->selectedView(), pie->pieViews()[lifted].get());
        EXPECT_EQ(chart()->focusChild(), slice(lifted));
        // The chart stays focused while its lifted slice reports focus too; focusChild() then
        // tells a screen reader which slice is meant.
        EXPECT_TRUE(chart()->state().focused);
        for (std::size_t i = 0; i < 3; ++i) {
            const QAccessible::State state = slice(i)->state();
            EXPECT_TRUE(state.selectable) << i;
            EXPECT_EQ(state.selected, i == lifted) << i;
            EXPECT_EQ(state.focused, i == lifted) << i;
        }
    }
    pressKey(window, Qt::Key_Left);
    EXPECT_EQ(pie->selectedView(), pie->pieViews()[2].get());
}

TEST_F(PieChartKeyboardTest, ArrowsWithAltOrCtrlAreNotTakenForPlainOnes) {
    ASSERT_NO_FATAL_FAILURE(openWithTheChartFocused());
    // A slice is lifted first so that a wrongly accepted arrow would show as a change of
    // selection.
    pressKey(window, Qt::Key_Right);
    PieView* const lifted = pie->selectedView();
    ASSERT_NE(lifted, nullptr);
    pressKey(window, Qt::Key_Right, Qt::ControlModifier);
    pressKey(window, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(pie->selectedView(), lifted);
    pressKey(window, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(UITestSupport::navigationTitle(navigation), QStringLiteral("Voxtally"))
        << "Alt+Left goes back";
    // The chart screen has been popped by now, so this line relies on the pie view outliving its
    // time on screen.
    EXPECT_EQ(pie->selectedView(), lifted);
}

TEST_F(PieChartKeyboardTest, TheRingGoesRoundThePieNotOverTheTitle) {
    ASSERT_NO_FATAL_FAILURE(openWithTheChartFocused());
    const QImage focused = UITestSupport::render(window);
    UITestSupport::saveScreenshot(window, QStringLiteral(TOLLMETER_SCREENS_DIR "/pie-focus.png"));
    // Only the focus changes between the two renders, so pixels that differ can be put down to the
    // ring.
    ui::UIFocusSystem::clearFocus();
    const QImage unfocused = UITestSupport::render(window);
    ASSERT_EQ(focused.size(), unfocused.size());
    // Pixels per point: views are measured in points and the images in pixels.
    const double scale = focused.width() / window->bounds().width;
    // Where the ring is drawn: the pixels that differ between the two.
    auto ringWithin = [&](const ui::CGRect& inChart) {
        // The rectangle is given in the chart's own points and may lie outside its bounds, as
        // {-20, 130, 20, 20} does. It is converted to window points and then scaled to pixels.
        const ui::CGRect r = pie->convertRectToView(inChart, nullptr);
        for (int y = static_cast<int>(r.y * scale); y < static_cast<int>(r.maxY() * scale); ++y) {
            for (int x = static_cast<int>(r.x * scale); x < static_cast<int>(r.maxX() * scale);
                 ++x) {
                if (focused.pixel(x, y) != unfocused.pixel(x, y)) {
                    return true;
                }
            }
        }
        return false;
    };
    // The title block lies over the pie's square, in the chart view's top
    // 50 points; the ring keeps out of it and goes round the pie instead.
    EXPECT_FALSE(ringWithin({0, 0, 180, 30}));
    EXPECT_TRUE(ringWithin({-20, 130, 20, 20})) << "left of the pie";
    EXPECT_TRUE(ringWithin({180, 130, 20, 20})) << "right of the pie";
    EXPECT_TRUE(ringWithin({80, 230, 20, 20})) << "below the pie";
}

}  // namespace
}  // namespace tollmeter
