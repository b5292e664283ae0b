/*
 * Opens the pie chart through the launched application and checks what a user would see and what
 * the main screen holds behind it. A test puts its calls on the device, launches, and taps the
 * chart button; the chart is built in a delayed call, while a progress display shows. Building
 * fills the main screen's parallel lists of persons and seconds, their total, and the list of
 * calls that the main screen also uses for its own counts. Slices, captions and title are compared
 * with these, for ordinary, zero and huge durations. Touches and mouse events then select slices.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/RootViewController.h"
#include "engine/CallRecord.h"
#include "engine/Person.h"
#include "reports/ChartViewController.h"
#include "reports/FullPieView.h"
#include "reports/PieView.h"
#include "reports/TwoValue.h"
#include "tests/app/LaunchedAppTest.h"
#include "tests/support/TestDevice.h"
#include "toolkit/DelayedCall.h"
#include "toolkit/UIBarButtonItem.h"
#include "toolkit/UIButton.h"
#include "toolkit/UILabel.h"
#include "toolkit/UINavigationController.h"
#include "toolkit/UIProgressHUD.h"
#include "toolkit/UIScreen.h"
#include "toolkit/UITestSupport.h"
#include "toolkit/UIViewAnimation.h"
#include "toolkit/UIWindow.h"

namespace tollmeter {
namespace {

using test::localTime;
using ui::CGPoint;
using ui::UITestSupport;

// The same strings are used for the contacts and for their calls, so a call is matched to its
// contact by an identical number.
constexpr const char* kAnn = "+6561234999";
constexpr const char* kBob = "+6598765432";
constexpr const char* kCarl = "+6581112222";

// The application on a phone with three contacts, the clock on 20 March
// 2026 10:00 in Singapore: the main screen's range runs from 1 March.
class ChartScreenTest : public test::LaunchedAppTest {
protected:
    void SetUp() override {
        // The base goes first, so that the contacts are added to the device it has prepared.
        // Launching is left to the tests, which add their calls before it.
        LaunchedAppTest::SetUp();
        device.addContact("Ann", "Lee", std::nullopt, {kAnn});
        device.addContact("Bob", "Tan", std::nullopt, {kBob});
        device.addContact("Carl", "Ng", std::nullopt, {kCarl});
    }

    // The chart button, and the chart built once the progress display had
    // its moment.
    FullPieView* openChart() {
        // EXPECT is used since the function returns a value. A failure therefore does not stop
        // here, and the null result below is what callers have to assert on.
        EXPECT_TRUE(UITestSupport::tap(rv->btnGenerateChart()));
        UITestSupport::runDelayedCalls();
        EXPECT_NE(rv->cvController(), nullptr);
        EXPECT_EQ(navigation->topViewController(), rv->cvController());
        return rv->cvController() != nullptr ? rv->cvController()->pieView() : nullptr;
    }

    void back() {
        // Popped without animation and followed by the pending events, so the main screen has
        // appeared again, and counted its calls again, when this returns.
        navigation->popToRootViewControllerAnimated(false);
        UITestSupport::processEvents();
    }

    // The chart's lists as name -> seconds.
    std::map<std::string, std::int64_t> chartSeconds() {
        // The loop indexes both lists by the size of the first, so they must be equally long.
        EXPECT_EQ(rv->pArray().size(), rv->cArray().size());
        std::map<std::string, std::int64_t> seconds;
        for (std::size_t i = 0; i < rv->pArray().size(); ++i) {
            // Added up rather than assigned, so two entries of one name would show as their sum.
            // The map is sorted by name, which frees the comparison from the order of the lists.
            seconds[rv->pArray()[i].name()] += rv->cArray()[i];
        }
        return seconds;
    }

    QString titleFor(const QString& kind, int contacts) const {
        // The first arg() call fills markers 1 to 3 at once; the second fills the lowest one left,
        // which is 4. The range is read from the state, so the application must have been launched
        // and both dates set.
        return QStringLiteral("%1\nFrom : %2\nTo : %3\nNum : %4")
            .arg(kind, rv->dates().text(*rv->state().from), rv->dates().text(*rv->state().to))
            .arg(contacts);
    }
};

TEST_F(ChartScreenTest, TheProgressDisplayShowsFirstAndIsGoneBeforeTheChartSlidesIn) {
    device.addCall(kAnn, localTime(2026, 3, 5, 9), 120, false);
    launch();
    // With animations on, the slide of the new screen takes time, and the order of the two steps
    // can be seen: the display gone while the transition still runs.
    ui::UIView::setAnimationsEnabled(true);

    ASSERT_TRUE(UITestSupport::tap(rv->btnGenerateChart()));
    ui::UIProgressHUD* hud = UITestSupport::currentHUD();
    ASSERT_NE(hud, nullptr);
    EXPECT_TRUE(hud->isShowing());
    EXPECT_EQ(hud->text(), QStringLiteral("Generating Chart. Please wait."));
    EXPECT_EQ(rv->aHUD(), hud);
    // The chart waits for the event loop, 0.1 seconds on.
    EXPECT_EQ(ui::DelayedCall::pendingCount(), 1);
    EXPECT_EQ(rv->cvController(), nullptr);
    EXPECT_EQ(navigation->topViewController(), rv);

    UITestSupport::runDelayedCalls();
    // Both views of it are checked: the toolkit has no display showing, and the main screen has
    // dropped its own reference.
    EXPECT_EQ(UITestSupport::currentHUD(), nullptr);
    EXPECT_EQ(rv->aHUD(), nullptr);
    EXPECT_TRUE(navigation->isTransitioning()) << "the chart screen is still sliding in";
    // Ends the slide at once, so the checks on the finished screen do not depend on timing.
    ui::UIViewAnimation::finishAll();
    ASSERT_EQ(navigation->topViewController(), rv->cvController());
    EXPECT_EQ(UITestSupport::navigationTitle(navigation), QStringLiteral("Pie Chart"));
    const auto& button = rv->cvController()->navigationItem()->rightBarButtonItem();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->title(), QStringLiteral("Bar Chart"));
    EXPECT_EQ(button->style(), ui::UIBarButtonItemStyle::Plain);
    EXPECT_EQ(rv->cvController()->view()->backgroundColor(),
              ui::UIColor::groupTableViewBackgroundColor());
}

// The call type of the main screen chooses the chart's direction and title.
struct CallTypeCase {
    // Used as the name of the test, so it has to be unique among the cases.
    const char* name;
    std::int32_t messageType;
    const char* kind;
    // Expected seconds by contact. A contact without a call of the chosen kind is missing here,
    // not present with 0.
    std::map<std::string, std::int64_t> seconds;
    // Despite its name this is the sum over the contacts, not the largest of them: 180 + 300 = 480
    // for both directions.
    std::int64_t max;
    // Flag 4 marks the incoming call and 5 the outgoing ones, as the order 4, 5, 5 of the case
    // with both directions shows.
    std::vector<std::int32_t> recordFlags;  // tmpData, in date order
};

class ChartCallTypeTest : public ChartScreenTest,
                          public ::testing::WithParamInterface<CallTypeCase> {};

TEST_P(ChartCallTypeTest, TitleBlockAndSlicesFollowTheCallType) {
    device.addCall(kAnn, localTime(2026, 3, 5, 9), 120, false);
    device.addCall(kBob, localTime(2026, 3, 6, 9), 300, true);
    device.addCall(kAnn, localTime(2026, 3, 7, 9), 60, true);
    launch();
    // Set after launching and before the tap, because the chart takes the call type from the state
    // when it is built.
    rv->state().messageType = GetParam().messageType;
    FullPieView* pie = openChart();
    ASSERT_NE(pie, nullptr);

    EXPECT_EQ(chartSeconds(), GetParam().seconds);
    EXPECT_EQ(rv->max(), GetParam().max);
    // The title's "Num" counts contacts with time. The number of entries will do here because the
    // contacts in these cases have some.
    const auto contacts = static_cast<int>(GetParam().seconds.size());
    EXPECT_EQ(pie->titleLabel()->text(), titleFor(QString::fromUtf8(GetParam().kind), contacts));
    EXPECT_EQ(pie->pieViews().size(), rv->cArray().size());
    std::vector<std::int32_t> flags;
    for (const CallRecord& record : rv->tmpData()) {
        flags.push_back(record.flags());
    }
    EXPECT_EQ(flags, GetParam().recordFlags);
    // The slices share out the whole circle.
    EXPECT_EQ(pie->pieViewsAngle().front().startAngle(), 0);
    // Start and end are compared exactly: rounding in the shares must not leave a gap before 360
    // degrees or run past it.
    EXPECT_EQ(pie->pieViewsAngle().back().endAngle(), 360);
}

// The three calls are 120 s in and 60 s out for Ann and 300 s out for Bob. Incoming keeps the
// first alone, outgoing the other two with 60 + 300 = 360, and both directions give 480.
INSTANTIATE_TEST_SUITE_P(
    CallTypes, ChartCallTypeTest,
    ::testing::Values(
        CallTypeCase{"Both", 0, "All Calls", {{"Ann Lee", 180}, {"Bob Tan", 300}}, 480, {4, 5, 5}},
        CallTypeCase{"Incoming", 1, "Received Calls", {{"Ann Lee", 120}}, 120, {4}},
        CallTypeCase{
            "Outgoing", 2, "Sent Calls", {{"Ann Lee", 60}, {"Bob Tan", 300}}, 360, {5, 5}}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(ChartScreenTest, AContactWhoseCallsHadNoTimeHasAnEmptySliceAndIsNotCounted) {
    device.addCall(kAnn, localTime(2026, 3, 5, 9), 300, true);
    device.addCall(kBob, localTime(2026, 3, 6, 9), 0, true);
    launch();
    FullPieView* pie = openChart();
    ASSERT_NE(pie, nullptr);
    ASSERT_EQ(rv->pArray().size(), 2u);
    // Fixes the order of the list, since the checks below read Bob at index 1 in four parallel
    // lists.
    ASSERT_EQ(rv->pArray()[1].name(), "Bob Tan");
    EXPECT_EQ(rv->cArray()[1], 0);
    // Ann's 300 s take the full circle, so Bob's slice starts where hers ends and has no width. It
    // exists all the same, which keeps slice i in step with person i, while the title counts one
    // contact.
    EXPECT_EQ(pie->pieViewsAngle()[1], TwoValue(360, 360));
    EXPECT_EQ(pie->pieViews()[1]->caption(), QStringLiteral("Bob Tan \n0m (0.00)%"));
    EXPECT_EQ(pie->pieViews()[0]->caption(), QStringLiteral("Ann Lee \n5m (100.00)%"));
    EXPECT_EQ(pie->titleLabel()->text(), titleFor(QStringLiteral("All Calls"), 1));
}

TEST_F(ChartScreenTest, WhenNoCallHadAnyTimeEverySliceIsEmptyAndReadsZeroPercent) {
    device.addCall(kAnn, localTime(2026, 3, 5, 9), 0, true);
    device.addCall(kBob, localTime(2026, 3, 6, 9), 0, false);
    launch();
    FullPieView* pie = openChart();
    ASSERT_NE(pie, nullptr);
    EXPECT_EQ(rv->max(), 0);
    ASSERT_EQ(pie->pieViews().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // With a total of 0 there is nothing to divide by, so the slices stay at 0 instead of
        // closing the circle at 360 as they do otherwise.
        EXPECT_EQ(pie->pieViewsAngle()[i], TwoValue(0, 0));
        // Only the end of the caption is compared, which leaves open whose slice comes first.
        EXPECT_TRUE(pie->pieViews()[i]->caption().endsWith(QStringLiteral("\n0m (0.00)%")))
            << pie->pieViews()[i]->caption().toStdString();
    }
    EXPECT_EQ(pie->titleLabel()->text(), titleFor(QStringLiteral("All Calls"), 0));
}

TEST_F(ChartScreenTest, TheTotalOfHugeDurationsStopsAtTheLargestValueInsteadOfWrapping) {
    // 100 below the largest value: adding Bob's 1000 s would overflow by 900, so the total has to
    // stop at the limit. The contacts' own seconds are not touched by this.
    constexpr std::int64_t kHuge = std::numeric_limits<std::int64_t>::max() - 100;
    device.addCall(kAnn, localTime(2026, 3, 5, 9), kHuge, false);
    device.addCall(kBob, localTime(2026, 3, 6, 9), 1000, true);
    launch();
    FullPieView* pie = openChart();
    ASSERT_NE(pie, nullptr);
    EXPECT_EQ(rv->max(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(chartSeconds(),
              (std::map<std::string, std::int64_t>{{"Ann Lee", kHuge}, {"Bob Tan", 1000}}));
    for (const TwoValue& range : pie->pieViewsAngle()) {
        EXPECT_GE(range.startAngle(), 0);
        EXPECT_LE(range.endAngle(), 360);
    }
    // Ann's share of the total is so close to one that her slice reaches 360. Bob's 1000 s out of
    // roughly 9.2e18 are too small to leave a visible angle.
    EXPECT_EQ(pie->pieViewsAngle().front(), TwoValue(0, 360));
}

TEST_F(ChartScreenTest, EveryChartIsBuiltAnewForAllContactsOnTheKeptScreen) {
    device.addCall(kAnn, localTime(2026, 3, 5, 9), 120, false);
    device.addCall(kBob, localTime(2026, 3, 6, 9), 300, true);
    launch();
    // The contact filter of the main screen does not apply to the chart.
    for (const Person& person : rv->state().personArray) {
        if (person.name() == "Ann Lee") {
            rv->state().selectedPerson = person;
        }
    }
    // Without this the test could go on with no filter set and would show nothing about the chart
    // ignoring it.
    ASSERT_TRUE(rv->state().selectedPerson.has_value());

    FullPieView* first = openChart();
    ASSERT_NE(first, nullptr);
    ChartViewController* screen = rv->cvController();
    EXPECT_EQ(chartSeconds(),
              (std::map<std::string, std::int64_t>{{"Ann Lee", 120}, {"Bob Tan", 300}}));
    EXPECT_EQ(rv->tmpData().size(), 2u) << "the chart's own calls";
    // Seen from the pie's centre at (90, 140) this point is almost straight to the right and a
    // little below. Angles start there and grow downwards, so about 1 degree falls into the first
    // slice.
    ASSERT_TRUE(UITestSupport::touch(first, {150, 141}, ui::UITouchPhase::Began));
    ASSERT_NE(first->selectedView(), nullptr);
    // Taken before the chart is replaced; afterwards the raw pointer must not be used, and the
    // weak one tells whether the old view is gone.
    const std::weak_ptr<ui::UIView> firstChart = first->weak_from_this();

    back();
    // The chart and the main screen share this list. On return it is filled again under the filter
    // for Ann, who has one call, where the chart had both.
    EXPECT_EQ(rv->tmpData().size(), 1u) << "the main screen counted its own filter again";

    FullPieView* second = openChart();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(rv->cvController(), screen) << "the screen is kept";
    EXPECT_TRUE(firstChart.expired()) << "the previous chart is gone";
    // One subview means that the old chart was taken off the kept screen and not merely covered by
    // the new one.
    EXPECT_EQ(screen->view()->subviews().size(), 1u);
    // The selection belongs to the chart view, so the slice picked on the first one does not carry
    // over, and neither does its caption.
    EXPECT_EQ(second->selectedView(), nullptr);
    EXPECT_TRUE(second->captionLabel()->text().isEmpty());
    EXPECT_EQ(rv->pArray().size(), 2u) << "the lists are filled anew, not added to";
    EXPECT_EQ(chartSeconds(),
              (std::map<std::string, std::int64_t>{{"Ann Lee", 120}, {"Bob Tan", 300}}));
}

// Mouse presses and drags on the window, as on a desktop.
class ChartMouseTest : public ChartScreenTest {
protected:
    // Sends a mouse event at a point of the chart view to the widget under
    // the point where the press began.
    void mouse(QEvent::Type type, FullPieView* pie, CGPoint inChart) {
        ui::UIWindow* window = delegate.window();
        // A null target view stands for window coordinates here. These are in points and are
        // scaled to pixels before the widgets are asked.
        const CGPoint inWindow = pie->convertPointToView(inChart, nullptr);
        const QPointF pixels(inWindow.x * ui::UIScreen::scale(),
                             inWindow.y * ui::UIScreen::scale());
        if (type == QEvent::MouseButtonPress) {
            // Chosen on the press alone and kept for the moves and the release that follow, as Qt
            // sends a drag to the widget where it began. If no child widget lies there the test
            // fails here.
            target = window->widget()->childAt(pixels.toPoint());
            ASSERT_NE(target, nullptr);
        }
        const QPointF local = target->mapFrom(window->widget(), pixels);
        // In Qt a move carries no button of its own and reports the held one separately, while a
        // release names the button but no longer counts it as held.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, local, target->mapToGlobal(local), button, held, Qt::NoModifier);
        // sendEvent() delivers before it returns, so the selection can be checked directly after a
        // call.
        QApplication::sendEvent(target, &event);
    }

    // Not owned, and null until the first press; a move or release sent before that would have no
    // widget to go to.
    QWidget* target = nullptr;
};

TEST_F(ChartMouseTest, PressesAndDragsAnywhereOnThePieSelectTheSliceUnderThePointer) {
    device.addCall(kAnn, localTime(2026, 3, 5, 9), 4500, true);
    device.addCall(kBob, localTime(2026, 3, 6, 9), 1500, true);
    launch();
    FullPieView* pie = openChart();
    ASSERT_NE(pie, nullptr);
    // Settles the layout first, since the widget under the pointer is looked up by its position.
    UITestSupport::processEvents();
    // 4500 of 6000 s make 270 degrees and 1500 s the remaining 90. Angles run clockwise from the
    // right, so Bob has the upper right quarter and Ann the rest.
    ASSERT_EQ(pie->pieViewsAngle(), (std::vector<TwoValue>{{0, 270}, {270, 360}}));
    PieView* ann = pie->pieViews()[0].get();
    PieView* bob = pie->pieViews()[1].get();

    // A press in the lowest 50 points of the pie, below the chart view's
    // own area, reaches the chart.
    mouse(QEvent::MouseButtonPress, pie, {90, 215});
    EXPECT_EQ(pie->selectedView(), ann);
    EXPECT_EQ(pie->captionLabel()->text(), QStringLiteral("Ann Lee \n75m (75.00)%"));
    // Dragging up the right side onto the other slice, and back.
    mouse(QEvent::MouseMove, pie, {150, 120});
    EXPECT_EQ(pie->selectedView(), bob);
    EXPECT_EQ(pie->captionLabel()->text(), QStringLiteral("Bob Tan \n25m (25.00)%"));
    // Selecting Bob must put Ann's slice back to its own size; the selected one is drawn 5 percent
    // larger.
    EXPECT_DOUBLE_EQ(ann->transform().a, 1.0);
    EXPECT_DOUBLE_EQ(bob->transform().a, 1.05);
    // Left of the centre and slightly below it, at about 169 degrees, well inside Ann's slice.
    mouse(QEvent::MouseMove, pie, {40, 150});
    EXPECT_EQ(pie->selectedView(), ann);
    mouse(QEvent::MouseButtonRelease, pie, {40, 150});
    EXPECT_EQ(pie->selectedView(), ann) << "the slice stays lifted";

    // A press outside the circle changes nothing.
    mouse(QEvent::MouseButtonPress, pie, {178, 225});
    mouse(QEvent::MouseButtonRelease, pie, {178, 225});
    EXPECT_EQ(pie->selectedView(), ann);
}

TEST_F(ChartScreenTest, RendersThePieChartWithALiftedSlice) {
    device.addCall(kAnn, localTime(2026, 3, 5, 9), 4530, true);
    device.addCall(kBob, localTime(2026, 3, 6, 9), 1500, false);
    device.addCall(kCarl, localTime(2026, 3, 7, 9), 2405, true);
    device.addCall("5550009", localTime(2026, 3, 8, 9), 900, false);
    launch();
    FullPieView* pie = openChart();
    ASSERT_NE(pie, nullptr);
    // Written as the centre plus an offset, which lies at about 39 degrees. Ann's 4530 of 9335 s
    // make some 175 degrees, so with her slice first, as in the tests above, hers is the one
    // lifted.
    ASSERT_TRUE(UITestSupport::touch(pie, {90 + 50, 140 + 40}, ui::UITouchPhase::Began));
    // Without a selected slice the picture would lack the very thing it is meant to show, so the
    // test stops before saving it.
    ASSERT_NE(pie->selectedView(), nullptr);
    EXPECT_FALSE(pie->captionLabel()->text().isEmpty());
    EXPECT_TRUE(UITestSupport::saveScreenshot(
        delegate.window(),
        QDir(QStringLiteral(TOLLMETER_SCREENS_DIR)).filePath("ChartViewController.png")));
}

}  // namespace
}  // namespace tollmeter
