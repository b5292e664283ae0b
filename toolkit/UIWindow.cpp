/*
 * Keeps one top-level widget and the view tree inside it looking like a phone's screen. The frame
 * is held in points and the widget's size in pixels; each follows the other through
 * UIScreen::scale(), rounded to whole pixels. Input arrives from the host as a phase and a point,
 * and the view hit when a touch begins is remembered, without being kept alive, to get the rest of
 * that touch. The root controller's view is laid out below the 20-point status bar, which drawRect
 * paints with the time left by a timer that rearms itself at each tick.
 */
#include "toolkit/UIWindow.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <unicode/datefmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/Clock.h"
#include "platform/DeviceLocale.h"
#include "toolkit/LocalizedString.h"
#include "toolkit/UIAccessibility.h"
#include "toolkit/UIApplication.h"
#include "toolkit/UIDrawing.h"
#include "toolkit/UIModalStack.h"
#include "toolkit/UINavigationBar.h"
#include "toolkit/UIPickerView.h"
#include "toolkit/UIScreen.h"
#include "toolkit/UITextField.h"
#include "toolkit/UIViewController.h"
#include "toolkit/UIViewHost.h"

namespace tollmeter::ui {

namespace {

constexpr std::int64_t kMillisPerMinute = 60 * 1000;
// Screens up to this many points wide are a phone's.
constexpr double kPhoneShellWidth = 480;

// The short time of the device's locale in its time zone: "14:05" in
// Germany, "2:05 pm" in Singapore.
QString shortLocalTime(std::int64_t millis) {
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, DeviceLocale::dates()));
    // ICU gives null when it cannot make a format for the locale; the caller then gets an empty
    // text.
    if (!format) {
        return {};
    }
    // The format takes ownership of the zone, so nothing here deletes it.
    format->adoptTimeZone(icu::TimeZone::createDefault());
    icu::UnicodeString text;
    format->format(static_cast<UDate>(millis), text);
    // Both classes hold UTF-16 units, and QString copies them, so the result outlives the ICU
    // string.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

}  // namespace

UIWindow::UIWindow() : UIWindow(UIScreen::bounds()) {}

UIWindow::UIWindow(const CGRect& frame) : UIView(frame) {
    setClipsToBounds(true);
    setBackgroundColor(UIColor::blackColor());
    QString title = QGuiApplication::applicationDisplayName();
    if (title.isEmpty()) {
        title = QStringLiteral("Tollmeter");
    }
    m_host->setWindowTitle(title);
    m_screenTitle = screenTitle();
    // Called here because a virtual call made while the base class is being constructed does not
    // reach this class's override.
    sizeDidChange();
    m_statusBarClock = new QTimer(m_host);
    m_statusBarClock->setSingleShot(true);
    m_statusBarClock->setTimerType(Qt::PreciseTimer);
    // The timer has to exist before the first tick, which starts it. The widget is its parent and
    // also the context of the connection, so the callback cannot run once the widget is gone.
    QObject::connect(m_statusBarClock, &QTimer::timeout, m_host, [this] { tickStatusBarClock(); });
    tickStatusBarClock();
    UIApplication::sharedApplication()->registerWindow(this);
}

UIWindow::~UIWindow() {
    UIApplication::sharedApplication()->unregisterWindow(this);
}

namespace {

// Walks the shown views depth first, bottom to top, and overwrites the result at each bar found,
// so the topmost bar wins and a bar nested in another view beats one in a sibling below. A hidden
// view is skipped with everything inside it.
void lastNavigationBar(UIView* view, UINavigationBar*& last) {
    for (const auto& child : view->subviews()) {
        if (!UIAccessibility::isShown(child.get())) {
            continue;
        }
        if (auto* bar = dynamic_cast<UINavigationBar*>(child.get())) {
            last = bar;
        }
        lastNavigationBar(child.get(), last);
    }
}

}  // namespace

QString UIWindow::screenTitle() const {
    UINavigationBar* bar = nullptr;
    lastNavigationBar(const_cast<UIWindow*>(this), bar);
    // A bar with a blank title counts the same as no bar, since simplified() strips the white
    // space before the check for emptiness.
    const QString title = bar != nullptr ? bar->shownTitle().simplified() : QString();
    return title.isEmpty() ? QStringLiteral("Tollmeter") : tr_("Tollmeter – %1").arg(title);
}

void UIWindow::updateScreenTitle() {
    QString title = screenTitle();
    if (title == m_screenTitle) {
        return;
    }
    // Stored before the check for a screen reader, because ownAccessibilityLabel() returns this
    // field and must be current for a reader that starts later.
    m_screenTitle = std::move(title);
    if (!UIAccessibility::isActive()) {
        return;
    }
    QAccessibleEvent changed(m_host, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

// Carries the frame over to the widget. At scale 2, a frame of 320 by 480 points becomes 640 by
// 960 pixels. The minimum is the smaller of this size and the phone's in each direction, so a
// window made 200 points wide may stay at 400 pixels.
void UIWindow::sizeDidChange() {
    const double s = UIScreen::scale();
    const QSize pixels(static_cast<int>(std::lround(frame().width * s)),
                       static_cast<int>(std::lround(frame().height * s)));
    // The phone's screen is the smallest the window goes (a smaller window
    // made on purpose keeps its own size); the desktop may make it larger.
    const CGRect phone = UIScreen::bounds();
    m_host->setMinimumSize(
        std::min(pixels.width(), static_cast<int>(std::lround(phone.width * s))),
        std::min(pixels.height(), static_cast<int>(std::lround(phone.height * s))));
    m_host->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // A widget that already has the size is left alone, as after hostResized() has taken the frame
    // from it.
    if (m_host->size() != pixels) {
        m_host->resize(pixels);
    }
}

// The opposite way of sizeDidChange(): the widget's pixels become the frame's size in points,
// while its origin stays. At scale 2, a width of 701 pixels gives 350.5 points, which rounds back
// to 701.
void UIWindow::hostResized() {
    if (!m_host->isWindow()) {
        return;
    }
    const double s = UIScreen::scale();
    const QSize pixels = m_host->size();
    // Compared in rounded pixels, so a resize that came from the frame itself ends here and does
    // not set the frame again.
    if (pixels.width() == static_cast<int>(std::lround(frame().width * s)) &&
        pixels.height() == static_cast<int>(std::lround(frame().height * s))) {
        return;
    }
    const CGRect f = frame();
    setFrame({f.x, f.y, pixels.width() / s, pixels.height() / s});
    layoutIfNeeded();
}

void UIWindow::tickStatusBarClock() {
    const std::int64_t now = Clock::nowMilliseconds();
    const QString time = shortLocalTime(now);
    // Redraws only when the text changes, as an early timer or makeKeyAndVisible() can tick twice
    // within a minute.
    if (time != m_statusBarTime) {
        m_statusBarTime = time;
        setNeedsDisplay();
    }
    // Time zones in use are whole minutes away from UTC, so the local minute
    // turns with the UTC one. A timer that fires a little early finds the
    // same minute and waits again for the rest.
    const std::int64_t intoMinute =
        ((now % kMillisPerMinute) + kMillisPerMinute) % kMillisPerMinute;
    // The wait is between 1 and 60,000 ms, never 0: a time of 125,000 ms is 5,000 into its minute
    // and waits 55,000, and an exact boundary waits a whole minute. Adding the minute before the
    // second remainder keeps times before 1970 in range: -1 gives 59,999 and a wait of 1 ms.
    m_statusBarClock->start(static_cast<int>(kMillisPerMinute - intoMinute));
}

void UIWindow::makeKeyAndVisible() {
    tickStatusBarClock();
    // The key window must be set before the modal stack is told, so that a waiting alert finds it.
    UIApplication::sharedApplication()->setKeyWindow(this);
    // An alert given before there was a window shows now, in its context.
    UIModalStack::keyWindowChanged();
    layoutIfNeeded();
    // On a phone shell (a screen no wider than a phone's) the window fills
    // the screen, as every application does there; on a desktop it opens at
    // the phone's size.
    const QScreen* screen = m_host->screen();
    // The limit is scaled because the screen is measured here in the widget's pixels: at scale 2 a
    // screen up to 960 wide is filled. Qt's offscreen platform has no real screen to fill, so it
    // takes the plain path.
    if (QGuiApplication::platformName() != QStringLiteral("offscreen") && screen != nullptr &&
        screen->availableGeometry().width() <= std::lround(kPhoneShellWidth * UIScreen::scale())) {
        m_host->setGeometry(screen->availableGeometry());
        m_host->showMaximized();
    } else {
        m_host->show();
    }
    if (QGuiApplication::platformName() != QStringLiteral("offscreen")) {
        m_host->raise();
        m_host->activateWindow();
    }
}

bool UIWindow::isKeyWindow() const {
    return UIApplication::sharedApplication()->keyWindow() == this;
}

// Swaps the root view. A null controller just removes the old one and leaves the window without a
// root.
void UIWindow::setRootViewController(std::shared_ptr<UIViewController> controller) {
    if (m_root == controller) {
        return;
    }
    if (m_root && m_root->isViewLoaded()) {
        m_root->view()->removeFromSuperview();
    }
    m_root = std::move(controller);
    if (m_root) {
        UIView* view = m_root->view();
        const CGRect b = bounds();
        const double top = m_statusBarHidden ? 0 : 20;
        // In a window of 320 by 480 points the view gets 320 by 460 at y 20, or the full height
        // when the bar is hidden. setStatusBarHidden() uses the same arithmetic, so the two must
        // change together.
        view->setFrame({0, top, b.width, b.height - top});
        view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                  UIViewAutoresizingFlexibleHeight);
        // Index 0 puts it below the window's other subviews, so those stay on top when the root
        // changes.
        insertSubviewAtIndex(m_root->viewPointer(), 0);
    }
}

void UIWindow::setStatusBarHidden(bool hidden) {
    if (hidden == m_statusBarHidden) {
        return;
    }
    m_statusBarHidden = hidden;
    if (m_root && m_root->isViewLoaded()) {
        const CGRect b = bounds();
        const double top = hidden ? 0 : 20;
        m_root->view()->setFrame({0, top, b.width, b.height - top});
    }
    setNeedsDisplay();
}

// Follows one touch at a time. Only Began looks for a view; later phases go to that view wherever
// the point is, and are dropped when there is none or it has been destroyed.
void UIWindow::dispatchTouch(UITouchPhase phase, CGPoint point) {
    if (phase == UITouchPhase::Began) {
        // Whatever the touch does, it sees the wheels at rest.
        UIPickerView::finishSettling();
        if (auto previous = m_touchView.lock()) {
            // A touch that never ended (the mouse left the window): close it.
            previous->touchesCancelled(
                {UITouch(this, previous.get(), m_lastTouch, m_lastTouch, UITouchPhase::Cancelled)});
        }
        // Cleared before the search, so that a touch which hits nothing does not send its moves to
        // the previous view.
        m_touchView.reset();
        UIView* hit = hitTest(point);
        // The strong reference keeps the view alive through the end of editing and its own
        // handler, either of which may take it out of the tree.
        const auto view = hit != nullptr ? hit->weak_from_this().lock() : nullptr;
        // A touch anywhere but on the field being edited finishes its editing
        // first, as a click elsewhere does on the desktop.
        if (UITextField* field = UITextField::currentFirstResponder();
            field != nullptr && field->window() == this &&
            (hit == nullptr || (hit != field && !hit->isDescendantOfView(field)))) {
            field->resignFirstResponder();
        }
        if (!view) {
            return;
        }
        m_touchView = view;
        m_lastTouch = point;
        view->touchesBegan({UITouch(this, view.get(), point, point, UITouchPhase::Began)});
        return;
    }
    auto view = m_touchView.lock();
    if (!view) {
        return;
    }
    // Built before m_lastTouch moves on, as it carries both points: after a start at (10, 10), a
    // move to (14, 10) has (10, 10) as its previous point.
    const UITouch touch(this, view.get(), point, m_lastTouch, phase);
    m_lastTouch = point;
    if (phase == UITouchPhase::Moved || phase == UITouchPhase::Stationary) {
        view->touchesMoved({touch});
        return;
    }
    // Forgotten before the handler runs, so that a new touch started from inside it does not
    // cancel this finished one.
    m_touchView.reset();
    if (phase == UITouchPhase::Ended) {
        view->touchesEnded({touch});
    } else {
        view->touchesCancelled({touch});
    }
}

void UIWindow::dispatchWheel(CGPoint point, double dx, double dy) {
    // Starts at the innermost view and climbs until one takes the turn, so a list inside a
    // scrolling page comes first. Each view gets the point in its own coordinates.
    for (UIView* view = hitTest(point); view != nullptr; view = view->superview()) {
        if (view->scrollWheel(view->convertPointFromView(point, this), dx, dy)) {
            return;
        }
    }
}

QImage UIWindow::renderImage() {
    // Pending layout is done first, or the picture would show the old positions.
    layoutIfNeeded();
    return m_host->grab().toImage();
}

bool UIWindow::saveScreenshot(const QString& path) {
    // Qt picks the image format from the path's suffix; false means that nothing usable was
    // written.
    return renderImage().save(path);
}

void UIWindow::drawRect(QPainter& painter, const CGRect& rect) {
    if (m_statusBarHidden) {
        return;
    }
    // The status bar: carrier and signal on the left, the time in the middle,
    // the battery on the right.
    const QRectF bar(rect.x, rect.y, rect.width, 20);
    QPainterPath path;
    path.addRect(bar);
    UIDrawing::fillGradient(painter, path, QColor(196, 196, 196), QColor(151, 151, 151));
    painter.fillRect(QRectF(bar.left(), bar.bottom() - 1, bar.width(), 1), QColor(90, 90, 90));
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 5; ++i) {
        // The five bars grow from 3 to 10.2 points and share a foot at y 14; the last ends at x
        // 22.5, just before the text at 26.
        const double h = 3.0 + 1.8 * i;
        painter.fillRect(QRectF(6 + i * 3.5, 14 - h, 2.5, h), QColor(30, 30, 30));
    }
    const UIFont small = UIFont::boldSystemFontOfSize(12);
    UIDrawing::drawText(painter, QStringLiteral("Tollmeter"), small, QRectF(26, 0, 90, 20),
                        Qt::AlignLeft | Qt::AlignVCenter, QColor(30, 30, 30), 1,
                        QColor(255, 255, 255, 110), QPointF(0, 1));
    UIDrawing::drawText(painter, m_statusBarTime, UIFont::boldSystemFontOfSize(14), bar,
                        Qt::AlignHCenter | Qt::AlignVCenter, QColor(20, 20, 20), 1,
                        QColor(255, 255, 255, 110), QPointF(0, 1));
    const QRectF battery(bar.right() - 32, 5, 24, 10);
    painter.setPen(QPen(QColor(30, 30, 30), 1.2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(battery, 2, 2);
    painter.fillRect(QRectF(battery.right() + 0.6, 8, 2, 4), QColor(30, 30, 30));
    // The filling is fixed at 16 of the 24 points and does not follow a real charge.
    painter.fillRect(battery.adjusted(2, 2, -6, -2), QColor(30, 30, 30));
}

void UIWindow::hostClosed() {
    UIApplication::sharedApplication()->windowClosed(this);
}

void UIWindow::hostStateChanged() {
    UIApplication::sharedApplication()->windowStateChanged(this);
}

}  // namespace tollmeter::ui
