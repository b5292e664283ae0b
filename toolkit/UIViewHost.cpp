/*
 * Backs a view with a Qt widget: it paints the view and turns Qt's events into calls on the
 * toolkit's window and focus system. Mouse, touch and wheel positions are mapped to the top-level
 * widget and divided by the screen scale, so the window receives points in its own coordinates
 * whichever nested host got the event. Child hosts can be spread over full-size group widgets,
 * whose order in m_groups is their stacking order from back to front. Only a host whose view is
 * itself a UIWindow reports resizing, closing and state changes.
 */
#include "toolkit/UIViewHost.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QTouchEvent>
#include <QWheelEvent>

#include <algorithm>

#include "toolkit/UIFocusSystem.h"
#include "toolkit/UIScreen.h"
#include "toolkit/UIView.h"
#include "toolkit/UIWindow.h"

namespace tollmeter::ui {

// Without the first attribute Qt would fill the background before paintEvent; without the second
// it would deliver no touch events.
UIViewHost::UIViewHost(UIView* view) : m_view(view) {
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_AcceptTouchEvents);
}

bool UIViewHost::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel: {
            auto* touch = static_cast<QTouchEvent*>(event);
            // A touchpad moves the pointer (its clicks come as mouse events);
            // only a touch screen's fingers are touches.
            if (touch->device() == nullptr ||
                touch->device()->type() != QInputDevice::DeviceType::TouchScreen) {
                event->ignore();
                return false;
            }
            forwardTouch(touch);
            return true;
        }
        default:
            return QWidget::event(event);
    }
}

// A child added to a widget that is already visible stays hidden until shown, hence the explicit
// show.
QWidget* UIViewHost::addGroup() {
    auto* group = new QWidget(this);
    group->setGeometry(rect());
    group->show();
    m_groups.push_back(group);
    return group;
}

// setParent hides a widget, so visibility is worked out again from the view. A host already in
// place is left untouched.
void UIViewHost::moveInto(UIViewHost* host, QWidget* parent) {
    if (host->parentWidget() == parent) {
        return;
    }
    host->setParent(parent);
    host->setVisible(host->view() != nullptr && !host->view()->isHidden() &&
                     !host->view()->isDrawnByAnotherView());
}

// Gives the parent for a new topmost child. A full last group is followed by a fresh one, which
// lies above it because Qt stacks new children on top.
QWidget* UIViewHost::topParent() {
    if (!isGrouped()) {
        return this;
    }
    QWidget* last = m_groups.back();
    if (last->children().size() >= kGroupSize) {
        return addGroup();
    }
    return last;
}

QWidget* UIViewHost::bottomParent() {
    return isGrouped() ? m_groups.front() : this;
}

// Takes the hosts from back to front. The division rounds up: if kGroupSize were 50, 120 hosts
// would need (120 + 49) / 50 = 3 groups, and the last host would land in group 2, counting from 0.
// An empty list still gets one group, and surplus groups stay.
void UIViewHost::regroup(const std::vector<UIViewHost*>& hosts) {
    const std::size_t needed =
        std::max<std::size_t>(1, (hosts.size() + kGroupSize - 1) / kGroupSize);
    while (m_groups.size() < needed) {
        addGroup();
    }
    // Raising each in turn leaves them stacked in the order of the vector, whatever it was before.
    for (QWidget* group : m_groups) {
        group->raise();
    }
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        moveInto(hosts[i], m_groups[std::min(i / kGroupSize, m_groups.size() - 1)]);
        // Done for hosts that did not move as well, since their order within the group may have
        // changed.
        hosts[i]->raise();
    }
}

void UIViewHost::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout manages the groups, so they must be stretched by hand or they would clip their
    // hosts.
    for (QWidget* group : m_groups) {
        group->setGeometry(rect());
    }
    if (auto* window = dynamic_cast<UIWindow*>(m_view)) {
        window->hostResized();
    }
    UIFocusSystem::widgetChanged(this);
}

void UIViewHost::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    UIFocusSystem::widgetChanged(this);
}

void UIViewHost::paintEvent(QPaintEvent*) {
    if (m_view == nullptr) {
        return;
    }
    QPainter painter(this);
    m_view->paintHost(painter);
}

namespace {

// Starts from the top-level widget, so every host nested in one window gets the same answer. Null
// if that widget is no host or shows something other than a UIWindow.
UIWindow* windowOf(QWidget* widget) {
    auto* host = dynamic_cast<UIViewHost*>(widget->window());
    if (host == nullptr || host->view() == nullptr) {
        return nullptr;
    }
    return dynamic_cast<UIWindow*>(host->view());
}

}  // namespace

void UIViewHost::forwardMouse(QMouseEvent* event, int phase) {
    UIWindow* window = windowOf(this);
    // Passes on the left button alone. A move reports NoButton as its cause, so that is let
    // through; any other button held down makes the event ignored, even for a left press.
    if (window == nullptr || (event->buttons() & ~Qt::LeftButton) != 0 ||
        (event->button() != Qt::LeftButton && event->button() != Qt::NoButton)) {
        event->ignore();
        return;
    }
    // At a scale of 2, the position (300, 100) in the top-level widget becomes the point (150,
    // 50).
    const QPointF inWindow = mapTo(this->window(), event->position()) / UIScreen::scale();
    window->dispatchTouch(static_cast<UITouchPhase>(phase), {inWindow.x(), inWindow.y()});
    event->accept();
}

// Follows one finger at a time, by its id in m_touchPoint, with -1 for none. Further fingers are
// ignored while it is down.
void UIViewHost::forwardTouch(QTouchEvent* event) {
    UIWindow* window = windowOf(this);
    if (window == nullptr) {
        event->ignore();
        return;
    }
    event->accept();
    // The screen position is the one every sender fills in.
    const auto toWindow = [this](const QEventPoint& point) {
        return this->window()->mapFromGlobal(point.globalPosition()) / UIScreen::scale();
    };
    // A cancelled touch is reported at the last known position, and only if a finger was being
    // followed. The id is cleared before dispatching, as on release, so the host is already idle
    // if the call leads to another event.
    if (event->type() == QEvent::TouchCancel) {
        if (m_touchPoint >= 0) {
            m_touchPoint = -1;
            window->dispatchTouch(UITouchPhase::Cancelled, {m_lastTouch.x(), m_lastTouch.y()});
        }
        return;
    }
    const QList<QEventPoint>& points = event->points();
    // A finger can also be picked up in an update, after the followed one has lifted while others
    // stayed down. Only a new press counts: a finger already resting there is not adopted.
    if (event->type() == QEvent::TouchBegin || m_touchPoint < 0) {
        for (const QEventPoint& point : points) {
            if (point.state() == QEventPoint::State::Pressed) {
                m_touchPoint = point.id();
                m_lastTouch = toWindow(point);
                window->dispatchTouch(UITouchPhase::Began, {m_lastTouch.x(), m_lastTouch.y()});
                break;
            }
        }
        return;
    }
    for (const QEventPoint& point : points) {
        if (point.id() != m_touchPoint) {
            continue;
        }
        m_lastTouch = toWindow(point);
        const CGPoint at{m_lastTouch.x(), m_lastTouch.y()};
        // The end of the whole sequence ends the touch even if the point is not marked released;
        // otherwise the id would stay set. A stationary finger sends nothing.
        if (point.state() == QEventPoint::State::Released || event->type() == QEvent::TouchEnd) {
            m_touchPoint = -1;
            window->dispatchTouch(UITouchPhase::Ended, at);
        } else if (point.state() == QEventPoint::State::Updated) {
            window->dispatchTouch(UITouchPhase::Moved, at);
        }
        return;
    }
}

void UIViewHost::mousePressEvent(QMouseEvent* event) {
    forwardMouse(event, static_cast<int>(UITouchPhase::Began));
}

void UIViewHost::mouseMoveEvent(QMouseEvent* event) {
    // Movement without a button would pass the checks in forwardMouse and look like a dragging
    // finger, so it is stopped here.
    if ((event->buttons() & Qt::LeftButton) == 0) {
        event->ignore();
        return;
    }
    forwardMouse(event, static_cast<int>(UITouchPhase::Moved));
}

void UIViewHost::mouseReleaseEvent(QMouseEvent* event) {
    forwardMouse(event, static_cast<int>(UITouchPhase::Ended));
}

void UIViewHost::wheelEvent(QWheelEvent* event) {
    UIWindow* window = windowOf(this);
    if (window == nullptr) {
        event->ignore();
        return;
    }
    const QPointF inWindow = mapTo(this->window(), event->position()) / UIScreen::scale();
    // One notch of the wheel moves 40 points, about one table row.
    QPointF delta = QPointF(event->pixelDelta()) / UIScreen::scale();
    // Devices without pixel deltas report angles, 120 units to a notch: 120 / 120 * 40 = 40
    // points.
    if (delta.isNull()) {
        delta = QPointF(event->angleDelta()) / 120.0 * 40.0;
    }
    // Qt's deltas are positive for turning up or left; the signs are reversed, so one notch up
    // arrives as -40.
    window->dispatchWheel({inWindow.x(), inWindow.y()}, -delta.x(), -delta.y());
    event->accept();
}

// A key not used here goes on to the widget's parent, which asks the same
// views again and finds nothing either: every use is made at the first.
void UIViewHost::keyPressEvent(QKeyEvent* event) {
    UIWindow* window = windowOf(this);
    if (window != nullptr && m_view != nullptr && UIFocusSystem::handleKey(window, *event)) {
        event->accept();
        return;
    }
    event->ignore();
}

// Inside a toolkit window the focus system decides where Tab goes; elsewhere Qt's own order
// applies.
bool UIViewHost::focusNextPrevChild(bool next) {
    UIWindow* window = windowOf(this);
    if (window == nullptr) {
        return QWidget::focusNextPrevChild(next);
    }
    return UIFocusSystem::moveFocus(window, next);
}

// The window is told, not asked: the event is accepted whatever hostClosed does.
void UIViewHost::closeEvent(QCloseEvent* event) {
    if (auto* window = dynamic_cast<UIWindow*>(m_view)) {
        window->hostClosed();
    }
    event->accept();
}

// A window's showing, hiding, minimising and restoring move the application
// between foreground and background; its activation (focus) does not.
void UIViewHost::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Qt sends many kinds of change through this handler, activation among them, so the type has
    // to be checked.
    if (event->type() == QEvent::WindowStateChange) {
        if (auto* window = dynamic_cast<UIWindow*>(m_view)) {
            window->hostStateChanged();
        }
    }
}

void UIViewHost::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (auto* window = dynamic_cast<UIWindow*>(m_view)) {
        window->hostStateChanged();
    }
}

void UIViewHost::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The same call serves showing and hiding and carries no argument, so the window has to find
    // out its state for itself.
    if (auto* window = dynamic_cast<UIWindow*>(m_view)) {
        window->hostStateChanged();
    }
}

}  // namespace tollmeter::ui
