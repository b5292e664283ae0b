#include <QApplication>
#include <QEventPoint>
#include <QPointingDevice>
#include <QTouchEvent>

#include <memory>
#include <utility>
#include <vector>

#include "tests/toolkit/ToolkitTest.h"
#include "toolkit/UIScreen.h"
#include "toolkit/UIWindow.h"

namespace tollmeter::ui::test {

namespace {

// Remembers the touches it gets, in its own coordinates.
class Pad : public UIView {
public:
    using UIView::UIView;
    std::vector<std::pair<UITouchPhase, CGPoint>> touches;
    void touchesBegan(const UITouchSet& set) override { note(set); }
    void touchesMoved(const UITouchSet& set) override { note(set); }
    void touchesEnded(const UITouchSet& set) override { note(set); }
    void touchesCancelled(const UITouchSet& set) override { note(set); }

private:
    // Keeps the first touch of the set alone, so a set must hold at least one. The position is
    // converted on arrival, in this view's coordinates.
    void note(const UITouchSet& set) {
        touches.emplace_back(set.front().phase(), set.front().locationInView(this));
    }
};

// Fingers on a touch screen (or a touchpad), as the window system reports
// them to the widget under the first finger.
class TouchScreenTest : public ToolkitTest {
protected:
    // The base class resets the toolkit before the window is built. Events are processed before
    // childAt() so that the lookup sees the window as shown.
    void SetUp() override {
        ToolkitTest::SetUp();
        window = std::make_shared<UIWindow>();
        window->makeKeyAndVisible();
        pad = std::make_shared<Pad>(CGRect{20, 100, 200, 200});
        window->addSubview(pad);
        UITestSupport::processEvents();
        // The widget under the pad's middle receives the sequence.
        target = window->widget()->childAt(toPixels({120, 200}).toPoint());
        ASSERT_NE(target, nullptr);
    }

    static QPointF toPixels(CGPoint point) { return QPointF(point.x, point.y) * UIScreen::scale(); }

    // One touch event for `target` with the fingers at window points.
    void send(QEvent::Type type, const QPointingDevice* device,
              const std::vector<std::pair<int, std::pair<QEventPoint::State, CGPoint>>>& fingers) {
        // Qt wants each point both relative to the receiving widget and on the global screen. Both
        // come from the same window point, so they agree.
        QList<QEventPoint> points;
        for (const auto& [id, where] : fingers) {
            const QPointF local = target->mapFrom(window->widget(), toPixels(where.second));
            points.append(QEventPoint(id, where.first, local, target->mapToGlobal(local)));
        }
        QTouchEvent event(type, device, Qt::NoModifier, points);
        QApplication::sendEvent(target, &event);
    }

    // The two devices share pointer type and capabilities but differ in kind, which is what the
    // touchpad test turns on. Being members, they outlive the events that point to them.
    QPointingDevice screen{QStringLiteral("test touch screen"),
                           1001,
                           QInputDevice::DeviceType::TouchScreen,
                           QPointingDevice::PointerType::Finger,
                           QInputDevice::Capability::Position,
                           10,
                           0};
    QPointingDevice touchpad{QStringLiteral("test touchpad"),
                             1002,
                             QInputDevice::DeviceType::TouchPad,
                             QPointingDevice::PointerType::Finger,
                             QInputDevice::Capability::Position,
                             10,
                             0};
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<Pad> pad;
    QWidget* target = nullptr;
};

using State = QEventPoint::State;

TEST_F(TouchScreenTest, AFingerBecomesTheTouchesOfTheViewUnderIt) {
    send(QEvent::TouchBegin, &screen, {{7, {State::Pressed, {120, 200}}}});
    send(QEvent::TouchUpdate, &screen, {{7, {State::Updated, {150, 230}}}});
    send(QEvent::TouchEnd, &screen, {{7, {State::Released, {160, 240}}}});

    ASSERT_EQ(pad->touches.size(), 3u);
    EXPECT_EQ(pad->touches[0].first, UITouchPhase::Began);
    EXPECT_EQ(pad->touches[1].first, UITouchPhase::Moved);
    EXPECT_EQ(pad->touches[2].first, UITouchPhase::Ended);
    // The pad starts at (20, 100), so window point (120, 200) is (100, 100) in the pad and (150,
    // 230) is (130, 130).
    EXPECT_NEAR(pad->touches[0].second.x, 100, 0.5);
    EXPECT_NEAR(pad->touches[0].second.y, 100, 0.5);
    EXPECT_NEAR(pad->touches[1].second.x, 130, 0.5);
    EXPECT_NEAR(pad->touches[1].second.y, 130, 0.5);
    EXPECT_NEAR(pad->touches[2].second.x, 140, 0.5);
}

TEST_F(TouchScreenTest, OnlyTheFirstFingerIsFollowed) {
    send(QEvent::TouchBegin, &screen, {{1, {State::Pressed, {120, 200}}}});
    send(QEvent::TouchUpdate, &screen,
         {{1, {State::Stationary, {120, 200}}}, {2, {State::Pressed, {60, 150}}}});
    send(QEvent::TouchUpdate, &screen,
         {{1, {State::Updated, {125, 205}}}, {2, {State::Updated, {70, 160}}}});
    // The first finger lifts while the second is still down, so its release comes inside an update
    // and not in a TouchEnd. It has to end the touch all the same; the later TouchEnd belongs to
    // finger 2 and adds nothing.
    send(QEvent::TouchUpdate, &screen,
         {{1, {State::Released, {125, 205}}}, {2, {State::Updated, {80, 170}}}});
    send(QEvent::TouchEnd, &screen, {{2, {State::Released, {80, 170}}}});

    ASSERT_EQ(pad->touches.size(), 3u);
    EXPECT_EQ(pad->touches[0].first, UITouchPhase::Began);
    EXPECT_EQ(pad->touches[1].first, UITouchPhase::Moved);
    EXPECT_NEAR(pad->touches[1].second.x, 105, 0.5);
    EXPECT_EQ(pad->touches[2].first, UITouchPhase::Ended);
}

TEST_F(TouchScreenTest, ACancelledSequenceCancelsTheTouch) {
    send(QEvent::TouchBegin, &screen, {{3, {State::Pressed, {120, 200}}}});
    // The cancel event carries no points, so the touch to cancel has to be known from the earlier
    // press.
    send(QEvent::TouchCancel, &screen, {});
    ASSERT_EQ(pad->touches.size(), 2u);
    EXPECT_EQ(pad->touches[1].first, UITouchPhase::Cancelled);
}

TEST_F(TouchScreenTest, ATouchpadsFingersAreNoTouches) {
    send(QEvent::TouchBegin, &touchpad, {{4, {State::Pressed, {120, 200}}}});
    send(QEvent::TouchEnd, &touchpad, {{4, {State::Released, {120, 200}}}});
    EXPECT_TRUE(pad->touches.empty());
}

}  // namespace

}  // namespace tollmeter::ui::test
