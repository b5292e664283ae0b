#include <gtest/gtest.h>

#include <stdlib.h>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "engine/Person.h"
#include "platform/Clock.h"
#include "reports/FullPieView.h"
#include "reports/PieView.h"
#include "reports/TwoValue.h"
#include "tests/support/AccessibleTree.h"
#include "toolkit/UILabel.h"
#include "toolkit/UIScreen.h"
#include "toolkit/UITestSupport.h"
#include "toolkit/UIWindow.h"

namespace tollmeter {

inline void PrintTo(const TwoValue& range, std::ostream* os) {
    *os << '[' << range.startAngle() << ", " << range.endAngle() << ']';
}

namespace {

using ui::CGPoint;
using ui::UITestSupport;
using ui::UITouchPhase;

constexpr int kNone = -1;

// The point of the pie at an angle (degrees, 0 right, growing clockwise on
// the screen) and a distance from its centre, in the chart view's
// coordinates.
CGPoint onPie(double degrees, double distance = 60) {
    const double a = degrees * std::numbers::pi / 180;
    return {FullPieView::kCenter.x + distance * std::cos(a),
            FullPieView::kCenter.y + distance * std::sin(a)};
}

// A pie chart placed as on the chart screen (at (50, 50) of a screen under
// the navigation bar) in a window, so that touches go through the window's
// hit testing as a finger's would.
class PieTest : public ::testing::Test {
protected:
    void SetUp() override {
        UITestSupport::reset();
        window = std::make_shared<ui::UIWindow>();
        window->makeKeyAndVisible();
        screen = std::make_shared<ui::UIView>(ui::CGRect{0, 64, 320, 416});
        window->addSubview(screen);
    }
    void TearDown() override {
        UITestSupport::reset();
        Clock::reset();
    }

    FullPieView& show(const std::vector<std::int64_t>& counts, std::int64_t max) {
        persons.clear();
        for (std::size_t i = 0; i < counts.size(); ++i) {
            Person person;
            person.setName("Contact " + std::to_string(i + 1));
            person.addNumber("555000" + std::to_string(i + 1));
            persons.push_back(person);
        }
        if (pie) {
            pie->removeFromSuperview();
        }
        pie = std::make_shared<FullPieView>(counts, persons, ui::CGRect{50, 50, 180, 180}, max);
        screen->addSubview(pie);
        UITestSupport::processEvents();
        return *pie;
    }

    void touch(CGPoint inChart, UITouchPhase phase) {
        UITestSupport::touch(pie.get(), inChart, phase);
    }
    void tapAt(CGPoint inChart) {
        touch(inChart, UITouchPhase::Began);
        touch(inChart, UITouchPhase::Ended);
    }

    int selected() const {
        const auto& slices = pie->pieViews();
        for (std::size_t i = 0; i < slices.size(); ++i) {
            if (slices[i].get() == pie->selectedView()) {
                return static_cast<int>(i);
            }
        }
        return kNone;
    }
    PieView& slice(int i) const { return *pie->pieViews().at(static_cast<std::size_t>(i)); }
    double scaleOf(int i) const { return slice(i).transform().a; }
    QString caption() const { return pie->captionLabel()->text(); }

    std::shared_ptr<ui::UIWindow> window;
    std::shared_ptr<ui::UIView> screen;
    std::vector<Person> persons;
    std::shared_ptr<FullPieView> pie;
};

TEST(PieAngleTest, FromTheRightClockwiseOnTheScreen) {
    struct Case {
        float x, y, degrees;
    };
    const std::vector<Case> cases = {
        {1, 0, 0},    {1, 1, 45},   {0, 1, 90},   {-1, 1, 135},   {-1, 0, 180},    {-1, -1, 225},
        {0, -1, 270}, {1, -1, 315}, {0.5f, 0, 0}, {0, 0.25f, 90}, {0, -0.5f, 270}, {-0.5f, 0, 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_NEAR(angleWithRefOrigin(c.x, c.y), c.degrees, 1e-4);
    }
    EXPECT_TRUE(std::isnan(angleWithRefOrigin(0, 0))) << "the centre has no angle";
    EXPECT_DOUBLE_EQ(radians(180), std::numbers::pi);
    EXPECT_DOUBLE_EQ(radiansToDegrees(std::numbers::pi / 2), 90);
}

TEST_F(PieTest, SlicesAndLabelsLieWhereTheChartScreenShowsThem) {
    show({300, 100}, 400);
    ASSERT_EQ(pie->pieViews().size(), 2u);
    for (const auto& each : pie->pieViews()) {
        EXPECT_EQ(each->frame(), (ui::CGRect{0, 50, 180, 180}));
        EXPECT_EQ(each->parentView(), pie.get());
        EXPECT_TRUE(each->backgroundColor().isClear());
    }
    ui::UILabel* title = pie->titleLabel();
    EXPECT_EQ(title->frame(), (ui::CGRect{0, -50, 200, 100}));
    EXPECT_EQ(title->textAlignment(), ui::UITextAlignment::Center);
    EXPECT_EQ(title->numberOfLines(), 5);
    ui::UILabel* label = pie->captionLabel();
    EXPECT_EQ(label->frame(), (ui::CGRect{-50, 210, 320, 150}));
    EXPECT_EQ(label->textAlignment(), ui::UITextAlignment::Center);
    EXPECT_EQ(label->numberOfLines(), 7);
    EXPECT_TRUE(label->text().isEmpty());
    EXPECT_EQ(pie->selectedView(), nullptr);
    // The labels lie over the slices.
    const auto children = pie->subviews();
    ASSERT_EQ(children.size(), 4u);
    EXPECT_NE(dynamic_cast<ui::UILabel*>(children[2].get()), nullptr);
    EXPECT_NE(dynamic_cast<ui::UILabel*>(children[3].get()), nullptr);

    pie->updateTitle(QStringLiteral("All Calls"));
    EXPECT_EQ(title->text(), QStringLiteral("All Calls"));
}

TEST_F(PieTest, OneContactIsTheWholeCircleAndASecondTouchChangesNothing) {
    show({300}, 300);
    EXPECT_EQ(pie->pieViewsAngle(), (std::vector<TwoValue>{{0, 360}}));
    EXPECT_EQ(slice(0).sAngle(), 0);
    EXPECT_EQ(slice(0).eAngle(), 360);

    tapAt(onPie(200));
    EXPECT_EQ(selected(), 0);
    EXPECT_EQ(caption(), QStringLiteral("Contact 1 \n5m (100.00)%"));
    EXPECT_DOUBLE_EQ(scaleOf(0), 1.05);

    tapAt(onPie(20, 85));
    EXPECT_EQ(selected(), 0);
    EXPECT_DOUBLE_EQ(scaleOf(0), 1.05);
    EXPECT_EQ(caption(), QStringLiteral("Contact 1 \n5m (100.00)%"));
}

TEST_F(PieTest, ThreeQuartersAndAQuarter) {
    show({4500, 1500}, 6000);
    EXPECT_EQ(pie->pieViewsAngle(), (std::vector<TwoValue>{{0, 270}, {270, 360}}));
    EXPECT_EQ(slice(0).eAngle(), 270);
    EXPECT_EQ(slice(1).sAngle(), 270);
    EXPECT_EQ(slice(1).eAngle(), 360);
    EXPECT_EQ(slice(0).caption(), QStringLiteral("Contact 1 \n75m (75.00)%"));
    EXPECT_EQ(slice(1).caption(), QStringLiteral("Contact 2 \n25m (25.00)%"));
}

// One touch on a fresh pie of 75 and 25 percent: slice 0 runs from the
// right through the bottom and the left up to the top (0 to 270 degrees),
// slice 1 on to the right again (270 to 360).
struct TouchCase {
    const char* name;
    CGPoint point;  // in the chart view
    int slice;
};

class PieTouchTest : public PieTest, public ::testing::WithParamInterface<TouchCase> {};

TEST_P(PieTouchTest, SelectsTheSliceUnderTheTouch) {
    show({4500, 1500}, 6000);
    tapAt(GetParam().point);
    EXPECT_EQ(selected(), GetParam().slice);
    for (int i = 0; i < 2; ++i) {
        EXPECT_DOUBLE_EQ(scaleOf(i), i == GetParam().slice ? 1.05 : 1.0) << i;
    }
    EXPECT_EQ(caption(), GetParam().slice == kNone ? QString() : slice(GetParam().slice).caption());
}

INSTANTIATE_TEST_SUITE_P(
    SeventyFiveTwentyFive, PieTouchTest,
    ::testing::Values(TouchCase{"RightOfTheCentre", {150, 140}, 0},
                      TouchCase{"StraightBelowInTheLowestFiftyPoints", {90, 200}, 0},
                      TouchCase{"LowerLeftBelowTheChartView", {40, 190}, 0},
                      TouchCase{"StraightLeft", {30, 140}, 0},
                      TouchCase{"StraightUpOnTheBoundaryTheLaterSliceWins", {90, 80}, 1},
                      TouchCase{"UpperRight", {130, 100}, 1},
                      TouchCase{"OnTheRimAtTheRight", {180, 140}, 0},
                      TouchCase{"OnTheRimAtTheBottom", {90, 230}, 0},
                      TouchCase{"OnTheRimAtTheTop", {90, 50}, 1},
                      TouchCase{"OutsideTheCircleInTheChartViewsCorner", {175, 60}, kNone},
                      TouchCase{"JustBelowTheCircle", {90, 231}, kNone},
                      TouchCase{"OutsideTheCircleBesideItsLowerPart", {175, 225}, kNone},
                      TouchCase{"TheCentreItself", {90, 140}, kNone}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// Where a reader shows each slice: the smallest rectangle round its wedge,
// in the chart view's points (the pie's square is (0, 50, 180, 180)).
struct ExtentCase {
    const char* name;
    std::vector<std::int64_t> counts;
    std::int64_t max;
    std::vector<ui::CGRect> wedges;
};

class PieExtentTest : public PieTest, public ::testing::WithParamInterface<ExtentCase> {};

TEST_P(PieExtentTest, EachSliceIsShownWhereItsWedgeIsDrawn) {
    show(GetParam().counts, GetParam().max);
    const double scale = ui::UIScreen::scale();
    const QRect chart = test::accessibleOf(pie.get())->rect();
    const QPoint origin = chart.topLeft();
    for (std::size_t i = 0; i < GetParam().wedges.size(); ++i) {
        const ui::CGRect& wedge = GetParam().wedges[i];
        const QRect shown = test::accessibleOf(&slice(static_cast<int>(i)))->rect();
        EXPECT_NEAR(shown.x() - origin.x(), wedge.x * scale, 1) << i;
        EXPECT_NEAR(shown.y() - origin.y(), wedge.y * scale, 1) << i;
        EXPECT_NEAR(shown.width(), wedge.width * scale, 1) << i;
        EXPECT_NEAR(shown.height(), wedge.height * scale, 1) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shares, PieExtentTest,
    ::testing::Values(
        ExtentCase{"AQuarterAndThreeQuarters", {1, 3}, 4, {{90, 140, 90, 90}, {0, 50, 180, 180}}},
        ExtentCase{"TwoHalves", {1, 1}, 2, {{0, 140, 180, 90}, {0, 50, 180, 90}}},
        // 60 degrees reach 90 * sin 60 = 77.94 points below the centre.
        ExtentCase{"ASixthThenTheRest", {1, 5}, 6, {{90, 140, 90, 77.94}, {0, 50, 180, 180}}},
        // 135 to 225 degrees: from the lower left over the left to the upper
        // left, 90 * cos 45 = 63.64 points each way from the centre.
        ExtentCase{"AQuarterAcrossTheLeft",
                   {3, 2, 3},
                   8,
                   {{26.36, 140, 153.64, 90}, {0, 76.36, 90, 127.28}, {26.36, 50, 153.64, 90}}},
        ExtentCase{"NothingAtAllIsALineToTheRight", {0}, 0, {{90, 140, 90, 0}}}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(PieTest, ABoundaryTouchKeepsAnEarlierSliceThatIsAlreadyLifted) {
    show({4500, 1500}, 6000);
    tapAt(onPie(90));
    ASSERT_EQ(selected(), 0);
    // Straight up is 270 degrees: the end of slice 0 and the start of
    // slice 1. Slice 0 is met first and is the lifted one: nothing changes.
    tapAt({90, 80});
    EXPECT_EQ(selected(), 0);
    EXPECT_DOUBLE_EQ(scaleOf(0), 1.05);

    tapAt(onPie(315));
    ASSERT_EQ(selected(), 1);
    tapAt({90, 80});
    EXPECT_EQ(selected(), 1);
    EXPECT_EQ(caption(), slice(1).caption());
}

TEST_F(PieTest, ATouchOutsideTheCircleLeavesTheSelectionAsItWas) {
    show({4500, 1500}, 6000);
    tapAt(onPie(315));
    ASSERT_EQ(selected(), 1);
    for (const CGPoint outside : {CGPoint{175, 60}, CGPoint{90, 235}, CGPoint{2, 52}}) {
        SCOPED_TRACE(testing::Message() << outside.x << ", " << outside.y);
        tapAt(outside);
        EXPECT_EQ(selected(), 1);
        EXPECT_DOUBLE_EQ(scaleOf(1), 1.05);
        EXPECT_EQ(caption(), slice(1).caption());
    }
}

TEST_F(PieTest, DraggingAFingerAroundThePieSelectsEachSliceInTurn) {
    // Slices from 0 to 180, 180 to 288 and 288 to 360 degrees.
    show({50, 30, 20}, 100);
    touch(onPie(90), UITouchPhase::Began);
    EXPECT_EQ(selected(), 0);
    const std::vector<std::pair<double, int>> path = {{150, 0}, {200, 1}, {250, 1},
                                                      {300, 2}, {350, 2}, {10, 0}};
    for (const auto& [degrees, expected] : path) {
        SCOPED_TRACE(degrees);
        touch(onPie(degrees), UITouchPhase::Moved);
        EXPECT_EQ(selected(), expected);
        EXPECT_EQ(caption(), slice(expected).caption());
        for (int i = 0; i < 3; ++i) {
            EXPECT_DOUBLE_EQ(scaleOf(i), i == expected ? 1.05 : 1.0) << i;
        }
    }
    // Off the pie and lifted: the last slice stays.
    touch({175, 60}, UITouchPhase::Moved);
    touch({175, 60}, UITouchPhase::Ended);
    EXPECT_EQ(selected(), 0);
}

TEST_F(PieTest, BetweenTheLastSlicesTruncatedEndAndAFullTurnNothingIsSelected) {
    // Thirteen equal shares add up to a little less than 360 degrees.
    show(std::vector<std::int64_t>(13, 1), 13);
    ASSERT_EQ(pie->pieViewsAngle().size(), 13u);
    EXPECT_LT(slice(12).eAngle(), 360);
    EXPECT_EQ(pie->pieViewsAngle().back(), TwoValue(332, 359));
    tapAt(onPie(359.5));
    EXPECT_EQ(selected(), kNone);
    tapAt(onPie(358.5));
    EXPECT_EQ(selected(), 12);
}

TEST_F(PieTest, AContactWithoutTimeHasAZeroWidthSlice) {
    show({300, 0, 100}, 400);
    EXPECT_EQ(pie->pieViewsAngle(), (std::vector<TwoValue>{{0, 270}, {270, 270}, {270, 360}}));
    EXPECT_EQ(slice(1).sAngle(), slice(1).eAngle());
    EXPECT_EQ(slice(1).caption(), QStringLiteral("Contact 2 \n0m (0.00)%"));
    // Straight up meets all three: the last one wins.
    tapAt({90, 80});
    EXPECT_EQ(selected(), 2);
}

TEST_F(PieTest, WithoutAnyTimeEverySliceIsEmptyAndReadsZeroPercent) {
    show({0, 0, 0}, 0);
    EXPECT_EQ(pie->pieViewsAngle(), (std::vector<TwoValue>{{0, 0}, {0, 0}, {0, 0}}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(slice(i).sAngle(), 0) << i;
        EXPECT_EQ(slice(i).eAngle(), 0) << i;
        EXPECT_EQ(slice(i).caption(), QStringLiteral("Contact %1 \n0m (0.00)%").arg(i + 1));
    }
    // A touch straight to the right lies on all of them: the last wins.
    tapAt({150, 140});
    EXPECT_EQ(selected(), 2);
    tapAt(onPie(90));
    EXPECT_EQ(selected(), 2);
}

TEST_F(PieTest, LiftingAndLoweringScaleTheSlicesAboutThePiesCentreOverAThirdOfASecond) {
    show({4500, 1500}, 6000);
    ui::UIView::setAnimationsEnabled(true);
    tapAt(onPie(90));
    ASSERT_EQ(selected(), 0);
    EXPECT_DOUBLE_EQ(scaleOf(0), 1.05) << "the new value holds at once";
    EXPECT_DOUBLE_EQ(slice(0).presentationTransform().a, 1.0) << "the display follows";
    UITestSupport::advanceAnimations(0.15);
    EXPECT_NEAR(slice(0).presentationTransform().a, 1.025, 1e-9);
    UITestSupport::advanceAnimations(0.15);
    EXPECT_DOUBLE_EQ(slice(0).presentationTransform().a, 1.05);
    EXPECT_DOUBLE_EQ(slice(0).presentationTransform().d, 1.05);
    // The slice grows outward from the pie's centre: the centre stays, the
    // rim moves out by 5 percent.
    EXPECT_EQ(slice(0).frame(), (ui::CGRect{0, 50, 180, 180}));
    const CGPoint middle = slice(0).convertPointToView({90, 90}, pie.get());
    EXPECT_NEAR(middle.x, 90, 1e-9);
    EXPECT_NEAR(middle.y, 140, 1e-9);
    const CGPoint rim = slice(0).convertPointToView({90, 180}, pie.get());
    EXPECT_NEAR(rim.x, 90, 1e-9);
    EXPECT_NEAR(rim.y, 140 + 94.5, 1e-9);

    // The first slice shrinks back while the second grows.
    tapAt(onPie(315));
    ASSERT_EQ(selected(), 1);
    EXPECT_EQ(caption(), slice(1).caption());
    UITestSupport::advanceAnimations(0.15);
    EXPECT_NEAR(slice(0).presentationTransform().a, 1.025, 1e-9);
    EXPECT_NEAR(slice(1).presentationTransform().a, 1.025, 1e-9);
    UITestSupport::advanceAnimations(0.15);
    EXPECT_DOUBLE_EQ(slice(0).presentationTransform().a, 1.0);
    EXPECT_DOUBLE_EQ(slice(1).presentationTransform().a, 1.05);
}

TEST_F(PieTest, ColoursAreDrawnFromRandomSeededWithTheTime) {
    const TimePoint now = 1'773'980'000;
    Clock::setNow(now);
    show({10, 20, 30}, 60);
    srandom(static_cast<unsigned>(now));
    auto channel = [] {
        const float value = static_cast<float>(random()) / 2147483648.0f;
        return static_cast<int>(std::clamp(static_cast<double>(value), 0.0, 1.0) * 255.0 + 0.5);
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const int red = channel();
        const int blue = channel();
        const int green = channel();
        EXPECT_EQ(slice(i).c().color(), QColor(red, green, blue));
    }
}

// The pie as drawn: wedges filled with their colours and outlined in white.
class PieDrawingTest : public PieTest {
protected:
    QColor pixel(CGPoint inChart) {
        const QImage image = UITestSupport::render(window.get());
        const CGPoint p = pie->convertPointToView(inChart, nullptr);
        const double s = ui::UIScreen::scale();
        return image.pixelColor(static_cast<int>(p.x * s), static_cast<int>(p.y * s));
    }
    static bool whitish(const QColor& color) {
        return color.red() > 110 && color.green() > 110 && color.blue() > 110;
    }
};

TEST_F(PieDrawingTest, SlicesAreFilledWedgesWithAWhiteOutline) {
    show({4500, 1500}, 6000);
    slice(0).setC(QColor(200, 0, 0));
    slice(1).setC(QColor(0, 0, 200));
    screen->setBackgroundColor(QColor(0, 0, 0));
    EXPECT_EQ(pixel(onPie(135)), QColor(200, 0, 0));
    EXPECT_EQ(pixel(onPie(45, 80)), QColor(200, 0, 0)) << "down to below the chart view";
    EXPECT_EQ(pixel(onPie(315)), QColor(0, 0, 200));
    EXPECT_TRUE(whitish(pixel(onPie(0, 45)))) << "the edge between the two";
    EXPECT_TRUE(whitish(pixel(onPie(150, 90)))) << "the rim";
    EXPECT_EQ(pixel(onPie(150, 93)), QColor(0, 0, 0)) << "outside the circle";
}

TEST_F(PieDrawingTest, AZeroWidthSliceShowsOnlyAsAWhiteLineFromTheRimToTheCentre) {
    show({0}, 100);
    screen->setBackgroundColor(QColor(0, 0, 0));
    for (const double distance : {10.0, 45.0, 85.0}) {
        SCOPED_TRACE(distance);
        EXPECT_TRUE(whitish(pixel(onPie(0, distance))));
    }
    EXPECT_EQ(pixel(onPie(90, 45)), QColor(0, 0, 0));
    EXPECT_EQ(pixel(onPie(180, 45)), QColor(0, 0, 0));
}

}  // namespace
}  // namespace tollmeter
