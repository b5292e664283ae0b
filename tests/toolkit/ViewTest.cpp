#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <memory>
#include <vector>

#include "tests/toolkit/ToolkitTest.h"
#include "toolkit/UIButton.h"
#include "toolkit/UILabel.h"
#include "toolkit/UIScreen.h"
#include "toolkit/UIScrollView.h"
#include "toolkit/UIViewAnimation.h"
#include "toolkit/UIWindow.h"

namespace tollmeter::ui::test {

namespace {

// Remembers where touches arrive, in its own coordinates.
class TouchPad : public UIView {
public:
    using UIView::UIView;
    std::vector<std::pair<UITouchPhase, CGPoint>> touches;
    void touchesBegan(const UITouchSet& set) override { note(set); }
    void touchesMoved(const UITouchSet& set) override { note(set); }
    void touchesEnded(const UITouchSet& set) override { note(set); }

private:
    void note(const UITouchSet& set) {
        touches.emplace_back(set.front().phase(), set.front().locationInView(this));
    }
};

class ViewTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        window = std::make_shared<UIWindow>();
        window->makeKeyAndVisible();
    }
    // Renders the whole window anew on each call, so a change made just before is seen. At a scale
    // of 2, point (5, 295) reads pixel (10, 590).
    QColor pixel(double x, double y) {
        const QImage image = UITestSupport::render(window.get());
        const double s = UIScreen::scale();
        return image.pixelColor(static_cast<int>(x * s), static_cast<int>(y * s));
    }
    std::shared_ptr<UIView> solid(const CGRect& frame, const QColor& color) {
        auto view = std::make_shared<UIView>(frame);
        view->setBackgroundColor(color);
        return view;
    }

    std::shared_ptr<UIWindow> window;
};

TEST_F(ViewTest, SubviewsReachingPastTheirSuperviewShowUnlessClipped) {
    // The chart's caption: a label wider than the chart and below it.
    auto chart = std::make_shared<UIView>(CGRect{50, 70, 180, 180});
    // With the chart's origin added, the caption covers x 0 to 320 and y 280 to 310 of the window.
    // Both samples at y 295 lie below the chart, which ends at y 250.
    auto caption = solid({-50, 210, 320, 30}, QColor(255, 0, 0));
    chart->addSubview(caption);
    window->addSubview(chart);

    EXPECT_EQ(pixel(5, 70 + 225), QColor(255, 0, 0));
    EXPECT_EQ(pixel(315, 70 + 225), QColor(255, 0, 0));

    chart->setClipsToBounds(true);
    EXPECT_NE(pixel(5, 70 + 225), QColor(255, 0, 0));
}

TEST_F(ViewTest, ScaleTransformGrowsTheDrawingAboutTheCentre) {
    auto slice = solid({100, 100, 100, 100}, QColor(0, 0, 255));
    window->addSubview(slice);
    EXPECT_NE(pixel(95, 150), QColor(0, 0, 255));

    // Scaled by 1.2 about its centre (150, 150), the 100 point square covers 90 to 210 both ways.
    // So 95 and 205 turn blue and 85 stays outside.
    slice->setTransform(CGAffineTransformMakeScale(1.2, 1.2));

    EXPECT_EQ(pixel(95, 150), QColor(0, 0, 255));
    EXPECT_EQ(pixel(150, 205), QColor(0, 0, 255));
    EXPECT_NE(pixel(85, 150), QColor(0, 0, 255));
    EXPECT_EQ(slice->frame(), (CGRect{100, 100, 100, 100})) << "the layout frame stays";
}

TEST_F(ViewTest, ChangesInAnAnimationAreImmediateWhileAnimationsAreOff) {
    auto view = solid({0, 0, 50, 50}, QColor(0, 128, 0));
    window->addSubview(view);
    bool completed = false;

    // With animations off, the changes and the completion both run before this call returns. The
    // completion stores its argument, so the check below also needs it to be told true.
    UIView::animateWithDuration(
        0.3,
        [&view] {
            view->setFrame({10, 20, 60, 70});
            view->setAlpha(0.5);
        },
        [&completed](bool finished) { completed = finished; });

    EXPECT_TRUE(completed);
    EXPECT_EQ(view->presentationFrame(), (CGRect{10, 20, 60, 70}));
    EXPECT_EQ(view->presentationAlpha(), 0.5);
}

TEST_F(ViewTest, WhileAnimatingTheNewValueHoldsAndTheDisplayFollows) {
    UIView::setAnimationsEnabled(true);
    auto view = solid({0, 0, 50, 50}, QColor(0, 128, 0));
    window->addSubview(view);
    bool completed = false;

    UIView::animateWithDuration(
        0.3, [&view] { view->setTransform(CGAffineTransformMakeScale(1.05, 1.05)); },
        [&completed](bool) { completed = true; });

    // The view's own value is the new one at once; the presentation value is the one that lags
    // behind.
    EXPECT_EQ(view->transform(), CGAffineTransformMakeScale(1.05, 1.05));
    EXPECT_TRUE(view->presentationTransform().isIdentity()) << "the display starts where it was";
    EXPECT_FALSE(completed);
    UIViewAnimation::finishAll();
    EXPECT_EQ(view->presentationTransform(), CGAffineTransformMakeScale(1.05, 1.05));
    EXPECT_TRUE(completed);
}

TEST_F(ViewTest, ATestCanHoldAnAnimationAtChosenMoments) {
    UIView::setAnimationsEnabled(true);
    auto view = solid({0, 0, 50, 50}, QColor(0, 128, 0));
    window->addSubview(view);
    bool completed = false;
    UIView::animateWithDuration(
        0.3, [&view] { view->setTransform(CGAffineTransformMakeScale(1.05, 1.05)); },
        [&completed](bool) { completed = true; });

    // Half way through its time the eased scale is half way, too.
    UITestSupport::advanceAnimations(0.15);
    // Half of the way from 1 to 1.05 is 1.025. An easing curve that is symmetric about its middle
    // meets the straight line there.
    EXPECT_NEAR(view->presentationTransform().a, 1.025, 1e-9);
    UITestSupport::processEvents();
    EXPECT_NEAR(view->presentationTransform().a, 1.025, 1e-9) << "held while the test looks";
    // This brings the total to 0.299 of 0.3 seconds, just short of the end; the last 0.001
    // completes it.
    UITestSupport::advanceAnimations(0.149);
    EXPECT_FALSE(completed);
    UITestSupport::advanceAnimations(0.001);
    EXPECT_TRUE(completed);
    EXPECT_EQ(view->presentationTransform(), CGAffineTransformMakeScale(1.05, 1.05));
}

TEST_F(ViewTest, SubviewsAddedOneByOneWidenWhatTheSuperviewShows) {
    auto chart = std::make_shared<UIView>(CGRect{100, 100, 50, 50});
    window->addSubview(chart);
    // In window points green starts at (110, 110), red at (40, 100), blue at (100, 220) and yellow
    // at (105, 105). Red and blue lie outside the chart on different sides, so the area drawn for
    // it has to grow with each.
    chart->addSubview(solid({10, 10, 20, 20}, QColor(0, 255, 0)));
    chart->addSubview(solid({-60, 0, 20, 20}, QColor(255, 0, 0)));
    chart->addSubview(solid({0, 120, 20, 20}, QColor(0, 0, 255)));
    chart->addSubview(solid({5, 5, 10, 10}, QColor(255, 255, 0)));

    EXPECT_EQ(pixel(115, 115), QColor(0, 255, 0));
    EXPECT_EQ(pixel(50, 110), QColor(255, 0, 0));
    EXPECT_EQ(pixel(110, 230), QColor(0, 0, 255));
    EXPECT_EQ(pixel(107, 107), QColor(255, 255, 0));

    // Taking the outermost away and adding it again.
    auto last = chart->subviews()[2];
    last->removeFromSuperview();
    EXPECT_NE(pixel(110, 230), QColor(0, 0, 255));
    chart->addSubview(last);
    EXPECT_EQ(pixel(110, 230), QColor(0, 0, 255));
}

TEST_F(ViewTest, TensOfThousandsOfOverlappingSubviewsAreDrawn) {
    // A pie chart of many slices: every one of them covers the same square.
    auto chart = std::make_shared<UIView>(CGRect{100, 100, 100, 100});
    window->addSubview(chart);
    constexpr int kViews = 40000;
    for (int i = 0; i < kViews; ++i) {
        // The colours repeat after 200 views but neighbours differ, so a wrong view on top shows.
        // The last one has i = 39999, which gives blue 200; the one under it has 199.
        chart->addSubview(solid({0, 0, 100, 100}, QColor(0, 0, (i % 200) + 1)));
    }
    EXPECT_EQ(pixel(150, 150), QColor(0, 0, ((kViews - 1) % 200) + 1)) << "the last one on top";
}

TEST_F(ViewTest, ManySubviewsKeepTheirOrder) {
    // The holder sits at x 0, so topmostAt() can compare window x with the frames directly. Window
    // y 45 is y 25 in the holder, inside the views' 0 to 50.
    auto holder = std::make_shared<UIView>(CGRect{0, 20, 320, 460});
    window->addSubview(holder);
    constexpr int kViews = 2000;
    for (int i = 0; i < kViews; ++i) {
        // A view starts at i % 100 and is 50 wide, so it covers x 45 when i % 100 is at most 45.
        // The last such view is i = 1945, with green 13615 % 256 = 47.
        holder->addSubview(
            solid({static_cast<double>(i % 100), 0, 50, 50}, QColor(0, (i * 7) % 256, 0)));
    }
    auto red = solid({40, 0, 50, 50}, QColor(255, 0, 0));
    auto blue = solid({40, 0, 50, 50}, QColor(0, 0, 255));
    // The topmost of the 2,000 at x 45 is the last one that covers it.
    auto topmostAt = [&](double x) {
        // Subviews are listed from back to front, so the walk goes backwards and stops at the
        // first visible one over x.
        const auto children = holder->subviews();
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if (!(*it)->isHidden() && (*it)->frame().x <= x && x < (*it)->frame().maxX()) {
                return (*it)->backgroundColor().color();
            }
        }
        return QColor();
    };
    EXPECT_EQ(pixel(45, 45), topmostAt(45));

    // Inserted in the middle: below the views that follow it.
    holder->insertSubviewAtIndex(red, 1000);
    EXPECT_EQ(pixel(45, 45), topmostAt(45));
    // Views after index 1000, such as the one that began as 1945, still cover the red one.
    EXPECT_NE(pixel(45, 45), QColor(255, 0, 0));
    holder->bringSubviewToFront(red.get());
    EXPECT_EQ(pixel(45, 45), QColor(255, 0, 0));
    holder->addSubview(blue);
    EXPECT_EQ(pixel(45, 45), QColor(0, 0, 255));
    holder->sendSubviewToBack(blue.get());
    EXPECT_EQ(pixel(45, 45), QColor(255, 0, 0));
    // A hidden view keeps its place in the list, which is why topmostAt() has to skip it.
    red->setHidden(true);
    EXPECT_EQ(pixel(45, 45), topmostAt(45));
    // Shown again first, so that its absence afterwards is due to the removal alone.
    red->setHidden(false);
    red->removeFromSuperview();
    EXPECT_EQ(pixel(45, 45), topmostAt(45));
    EXPECT_NE(pixel(45, 45), QColor(255, 0, 0));
}

TEST_F(ViewTest, AutoresizingFollowsTheSuperviewsSize) {
    auto parent = std::make_shared<UIView>(CGRect{0, 0, 100, 100});
    auto stretching = std::make_shared<UIView>(CGRect{10, 10, 80, 80});
    stretching->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                    UIViewAutoresizingFlexibleHeight);
    auto pinnedRight = std::make_shared<UIView>(CGRect{70, 0, 20, 20});
    pinnedRight->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    parent->addSubview(stretching);
    parent->addSubview(pinnedRight);

    // The parent grows by 100 across and 50 down. Flexible width and height take all of it, giving
    // 180 and 130, while the flexible left margin moves the other view from x 70 to 170 and keeps
    // its 10 points to the right edge.
    parent->setFrame({0, 0, 200, 150});

    EXPECT_EQ(stretching->frame(), (CGRect{10, 10, 180, 130}));
    EXPECT_EQ(pinnedRight->frame(), (CGRect{170, 0, 20, 20}));
}

TEST_F(ViewTest, RemovedViewLivesOnlyWhileSomeoneHoldsIt) {
    std::weak_ptr<UIView> weak;
    auto kept = std::make_shared<UILabel>();
    {
        // The inner scope drops the test's own pointer to the label, leaving the window to keep it
        // alive. For kept the test holds on to one as well.
        auto label = std::make_shared<UILabel>();
        weak = label;
        window->addSubview(label);
        window->addSubview(kept);
    }
    ASSERT_FALSE(weak.expired());
    for (const auto& view : window->subviews()) {
        view->removeFromSuperview();
    }
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(kept->superview(), nullptr);
    window->addSubview(kept);
    EXPECT_EQ(kept->superview(), window.get());
}

TEST_F(ViewTest, MouseOnTheWindowBecomesTouchesOfTheViewUnderIt) {
    auto holder = std::make_shared<UIScrollView>(CGRect{0, 20, 320, 460});
    holder->setContentSize({320, 1000});
    auto pad = std::make_shared<TouchPad>(CGRect{20, 300, 100, 100});
    holder->addSubview(pad);
    window->addSubview(holder);
    // The content is 1000 high in a view of 460, so 200 is within the range of 0 to 540. It moves
    // the pad from content y 300 to 100 in the holder, which is 120 in the window, and its middle
    // to (70, 170).
    holder->setContentOffset({0, 200});
    UITestSupport::processEvents();

    // A press and release at window point (70, 170): the pad's middle.
    const double s = UIScreen::scale();
    const QPointF at(70 * s, 170 * s);
    QWidget* target = window->widget()->childAt(at.toPoint());
    ASSERT_NE(target, nullptr);
    const QPointF local = target->mapFrom(window->widget(), at);
    QMouseEvent press(QEvent::MouseButtonPress, local, target->mapToGlobal(local), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    // The second button argument tells what is still held after the event: left on the press, none
    // on the release.
    QMouseEvent release(QEvent::MouseButtonRelease, local, target->mapToGlobal(local),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);

    ASSERT_EQ(pad->touches.size(), 2u);
    EXPECT_EQ(pad->touches[0].first, UITouchPhase::Began);
    EXPECT_EQ(pad->touches[1].first, UITouchPhase::Ended);
    EXPECT_NEAR(pad->touches[0].second.x, 50, 0.5);
    EXPECT_NEAR(pad->touches[0].second.y, 50, 0.5);
}

TEST_F(ViewTest, TapsGoPastLabelsAndHiddenViewsToTheButton) {
    int presses = 0;
    auto button = std::make_shared<UIButton>(UIButtonType::RoundedRect, CGRect{20, 300, 130, 44});
    button->setTitle(QStringLiteral("Report"));
    button->addTarget([&presses] { ++presses; }, UIControlEventTouchUpInside);
    auto label = std::make_shared<UILabel>(CGRect{20, 300, 130, 44});
    label->setText(QStringLiteral("over the button"));
    auto hidden = std::make_shared<TouchPad>(CGRect{0, 0, 320, 480});
    hidden->setHidden(true);
    // Added in this order, the label lies over the button and the hidden pad over both, so the tap
    // reaches the button only if hit testing passes over the two.
    window->addSubview(button);
    window->addSubview(label);
    window->addSubview(hidden);

    UITestSupport::tap(label.get());
    EXPECT_EQ(presses, 1);
    EXPECT_TRUE(hidden->touches.empty());

    button->setEnabled(false);
    UITestSupport::tap(button.get());
    EXPECT_EQ(presses, 1);
}

TEST_F(ViewTest, ButtonTitleFallsBackToTheNormalState) {
    auto button = std::make_shared<UIButton>(UIButtonType::RoundedRect, CGRect{0, 0, 100, 40});
    button->setTitle(QStringLiteral("Chart"));
    EXPECT_EQ(button->titleForState(UIControlStateHighlighted), QStringLiteral("Chart"));
    // A title set for one state replaces the fallback for that state alone. The button is not
    // highlighted, so its current title stays the normal one.
    button->setTitle(QStringLiteral("Chart!"), UIControlStateHighlighted);
    EXPECT_EQ(button->titleForState(UIControlStateHighlighted), QStringLiteral("Chart!"));
    EXPECT_EQ(button->currentTitle(), QStringLiteral("Chart"));
}

TEST_F(ViewTest, ScrollViewMovesWithinItsContent) {
    auto scroll = std::make_shared<UIScrollView>(CGRect{0, 20, 320, 460});
    scroll->setContentSize({320, 800});
    window->addSubview(scroll);
    auto row = std::make_shared<UILabel>(CGRect{10, 400, 75, 30});
    scroll->addSubview(row);

    window->dispatchWheel({160, 200}, 0, 120);
    EXPECT_EQ(scroll->contentOffset().y, 120);
    // A null view asks for window coordinates: the scroll view's y 20 plus the row's 400, less the
    // 120 scrolled, is 300.
    EXPECT_EQ(row->convertPointToView({0, 0}, nullptr).y, 20 + 400 - 120);

    // A drag of the finger upwards by 400 points runs into the end.
    window->dispatchTouch(UITouchPhase::Began, {160, 450});
    // The finger goes up by 200, so the offset goes from 120 to 320. The next 200 would make it
    // 520, but it stops at 800 - 460 = 340.
    window->dispatchTouch(UITouchPhase::Moved, {160, 250});
    EXPECT_EQ(scroll->contentOffset().y, 120 + 200);
    window->dispatchTouch(UITouchPhase::Moved, {160, 50});
    window->dispatchTouch(UITouchPhase::Ended, {160, 50});
    EXPECT_EQ(scroll->contentOffset().y, 800 - 460);
    // An offset set directly is held to the same range, here at its start.
    scroll->setContentOffset({0, -50});
    EXPECT_EQ(scroll->contentOffset().y, 0);
}

TEST_F(ViewTest, LabelTextsReadTopToBottom) {
    auto panel = std::make_shared<UIView>(CGRect{0, 20, 320, 200});
    // The labels go in out of reading order. Sorted by y and then x, the row at 10 gives From and
    // the row at 40 gives those at x 10, 85 and 195.
    for (auto [x, y, text] :
         {std::tuple{195.0, 40.0, "Outgoing (count)"}, std::tuple{10.0, 10.0, "From"},
          std::tuple{85.0, 40.0, "Incoming (count)"}, std::tuple{10.0, 40.0, "Month"}}) {
        auto label = std::make_shared<UILabel>(CGRect{x, y, 100, 30});
        label->setText(QString::fromUtf8(text));
        panel->addSubview(label);
    }
    EXPECT_EQ(UITestSupport::labelTexts(panel.get()),
              QStringList({"From", "Month", "Incoming (count)", "Outgoing (count)"}));
}

}  // namespace

}  // namespace tollmeter::ui::test
