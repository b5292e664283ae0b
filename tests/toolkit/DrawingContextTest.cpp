#include <QImage>
#include <QPainter>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>

#include "tests/toolkit/ToolkitTest.h"
#include "toolkit/CGContext.h"
#include "toolkit/UIScreen.h"
#include "toolkit/UIWindow.h"

namespace tollmeter::ui::test {

namespace {

constexpr double kPi = std::numbers::pi;
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kNothing(0, 0, 0, 0);

// What a drawing leaves on a clear 100 by 100 point canvas, one pixel a point.
QImage drawn(const std::function<void(CGContext&)>& draw) {
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    {
        CGContext context(painter);
        draw(context);
    }
    painter.end();
    return image;
}

QColor at(const QImage& image, double x, double y) {
    return image.pixelColor(static_cast<int>(x), static_cast<int>(y));
}

// A point of the circle of radius r around (50, 50) at an angle in degrees
// (0 right, growing clockwise on the screen).
QColor onCircle(const QImage& image, double degrees, double r) {
    const double a = degrees * kPi / 180;
    return at(image, 50 + r * std::cos(a), 50 + r * std::sin(a));
}

// A wedge of radius 40 around (50, 50), as a pie slice is drawn.
void wedge(CGContext& context, double from, double to, int clockwise) {
    context.setFillColor(kRed);
    context.addArc(50, 50, 40, from, to, clockwise);
    context.addLineToPoint(50, 50);
    context.closePath();
    context.fillPath();
}

using DrawingContextTest = ToolkitTest;

TEST_F(DrawingContextTest, ArcsRunThroughGrowingAnglesClockwiseOnTheScreen) {
    // From the right (0) to straight down (π/2): the lower right quarter.
    const QImage quarter = drawn([](CGContext& c) { wedge(c, 0, kPi / 2, 0); });
    EXPECT_EQ(onCircle(quarter, 45, 30), kRed);
    for (const double outside : {135.0, 225.0, 315.0}) {
        EXPECT_EQ(onCircle(quarter, outside, 30), kNothing) << outside;
    }

    // The other way round: the three other quarters.
    const QImage rest = drawn([](CGContext& c) { wedge(c, 0, kPi / 2, 1); });
    EXPECT_EQ(onCircle(rest, 45, 30), kNothing);
    for (const double inside : {135.0, 225.0, 315.0}) {
        EXPECT_EQ(onCircle(rest, inside, 30), kRed) << inside;
    }
}

TEST_F(DrawingContextTest, AWholeTurnIsTheWholeCircleAndNoTurnNoArc) {
    const QImage whole = drawn([](CGContext& c) { wedge(c, 0, 2 * kPi, 0); });
    for (const double angle : {10.0, 100.0, 190.0, 280.0, 350.0}) {
        EXPECT_EQ(onCircle(whole, angle, 30), kRed) << angle;
    }
    EXPECT_EQ(at(whole, 95, 95), kNothing);

    // An end below the start, growing: round through 2π.
    const QImage wrapped = drawn([](CGContext& c) { wedge(c, 3 * kPi / 2, 0, 0); });
    EXPECT_EQ(onCircle(wrapped, 315, 30), kRed);
    EXPECT_EQ(onCircle(wrapped, 90, 30), kNothing);

    // Equal angles: a line from the rim to the centre and back, no area.
    const QImage none = drawn([](CGContext& c) { wedge(c, kPi / 4, kPi / 4, 0); });
    for (const double angle : {0.0, 45.0, 90.0, 180.0}) {
        EXPECT_EQ(onCircle(none, angle + 20, 30), kNothing) << angle;
    }
}

TEST_F(DrawingContextTest, FillAndStrokeUseTheirColoursAndTheLineWidth) {
    // A wedge filled red and outlined in blue, 3 points wide.
    const QImage slice = drawn([](CGContext& c) {
        c.setLineWidth(3);
        c.setStrokeColor(kBlue);
        c.setFillColor(kRed);
        c.addArc(50, 50, 40, 0, kPi / 2, 0);
        c.addLineToPoint(50, 50);
        c.closePath();
        c.drawPath(CGPathDrawingMode::FillStroke);
        EXPECT_TRUE(c.isPathEmpty()) << "drawing empties the path";
    });
    EXPECT_EQ(onCircle(slice, 45, 25), kRed);
    EXPECT_EQ(onCircle(slice, 45, 40), kBlue) << "the rim";
    EXPECT_EQ(onCircle(slice, 45, 41), kBlue) << "half the line lies outside";
    EXPECT_EQ(onCircle(slice, 45, 43), kNothing);
    EXPECT_EQ(at(slice, 70, 50), kBlue) << "the edge along the start angle";

    // A horizontal line 10 wide: 5 above and 5 below, cut off square at its
    // ends.
    const QImage line = drawn([](CGContext& c) {
        c.setLineWidth(10);
        c.setStrokeColor(kBlue);
        c.moveToPoint(20, 30);
        c.addLineToPoint(80, 30);
        c.strokePath();
    });
    EXPECT_EQ(at(line, 50, 25.5), kBlue);
    EXPECT_EQ(at(line, 50, 34.5), kBlue);
    EXPECT_EQ(at(line, 50, 24), kNothing);
    EXPECT_EQ(at(line, 50, 36), kNothing);
    EXPECT_EQ(at(line, 18, 30), kNothing) << "butt caps end at the end points";
}

TEST_F(DrawingContextTest, ALineNeedsACurrentPoint) {
    const QImage image = drawn([](CGContext& c) {
        c.setLineWidth(10);
        c.setStrokeColor(kBlue);
        c.addLineToPoint(80, 30);
        EXPECT_TRUE(c.isPathEmpty());
        c.addLineToPoint(20, 30);
        c.strokePath();
    });
    EXPECT_EQ(at(image, 50, 30), kNothing);
}

TEST_F(DrawingContextTest, ClipsAndLineWidthsComeBackWithTheSavedState) {
    const QImage image = drawn([](CGContext& c) {
        c.setStrokeColor(kBlue);
        c.setLineWidth(4);
        c.saveGState();
        c.clipToRect({0, 0, 50, 100});
        c.setLineWidth(20);
        c.moveToPoint(10, 20);
        c.addLineToPoint(90, 20);
        c.strokePath();
        c.restoreGState();
        EXPECT_EQ(c.lineWidth(), 4);
        c.moveToPoint(10, 70);
        c.addLineToPoint(90, 70);
        c.strokePath();
    });
    EXPECT_EQ(at(image, 40, 12), kBlue);
    EXPECT_EQ(at(image, 60, 20), kNothing) << "clipped";
    EXPECT_EQ(at(image, 60, 70), kBlue) << "the clip is gone again";
    EXPECT_EQ(at(image, 40, 66), kNothing) << "the line width is 4 again";
}

// What a view draws stays within its bounds: a line longer than the view,
// along its top edge, shows as a band of half its width.
class TopEdgeLine : public UIView {
public:
    using UIView::UIView;
    void drawRect(QPainter& painter, const CGRect&) override {
        CGContext context(painter);
        context.setLineWidth(15);
        context.setStrokeColor(kBlue);
        context.moveToPoint(0, 0);
        context.addLineToPoint(320, 0);
        context.strokePath();
    }
};

TEST_F(DrawingContextTest, AViewsDrawingIsCutOffAtItsBounds) {
    auto window = std::make_shared<UIWindow>();
    window->makeKeyAndVisible();
    auto band = std::make_shared<TopEdgeLine>(CGRect{110, 100, 50, 10});
    window->addSubview(band);
    const QImage image = UITestSupport::render(window.get());
    const double s = UIScreen::scale();
    auto pixel = [&](double x, double y) {
        return image.pixelColor(static_cast<int>(x * s), static_cast<int>(y * s));
    };
    EXPECT_EQ(pixel(111, 100.5), kBlue);
    EXPECT_EQ(pixel(159, 106.5), kBlue);
    EXPECT_NE(pixel(130, 108.5), kBlue) << "below the band";
    EXPECT_NE(pixel(130, 96), kBlue) << "above the view";
    EXPECT_NE(pixel(165, 103), kBlue) << "past the view's end";
}

}  // namespace

}  // namespace tollmeter::ui::test
