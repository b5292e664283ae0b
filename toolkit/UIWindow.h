#pragma once

#include <memory>

#include <QImage>
#include <QString>

class QTimer;

#include "toolkit/UIView.h"

namespace tollmeter::ui {

class UIViewController;

// The phone's screen as a desktop window that opens at 320 by 480 points
// and may be made larger (never smaller), or fills a phone shell's screen:
// a status bar over the top 20 points and the root screen below it. The
// window turns mouse input into touches (dispatchTouch) and can be drawn
// into an image.
class UIWindow : public UIView {
public:
    UIWindow();
    explicit UIWindow(const CGRect& frame);
    ~UIWindow() override;

    void makeKeyAndVisible();
    bool isKeyWindow() const;

    // Puts the controller's view under the status bar, filling the window.
    void setRootViewController(std::shared_ptr<UIViewController> controller);
    UIViewController* rootViewController() const { return m_root.get(); }

    bool isStatusBarHidden() const { return m_statusBarHidden; }
    void setStatusBarHidden(bool hidden);
    // The time the status bar shows: the device's local time (its time zone)
    // in the short time style of its locale (LC_TIME), read from the Clock
    // and brought up to date at every minute boundary.
    QString statusBarTime() const { return m_statusBarTime; }

    // One touch at a point of the window: began, moved and ended go to the
    // view under the point where it began, as on the phone.
    void dispatchTouch(UITouchPhase phase, CGPoint point);
    // A turn of the mouse wheel over a point.
    void dispatchWheel(CGPoint point, double dx, double dy);

    // The window's accessible name says where the user is: "Tollmeter –
    // <title>", the title of the navigation bar on top (plain "Tollmeter"
    // without one); the desktop's title bar keeps the application's name. A
    // change is told to screen readers as a change of the window's name.
    // Navigation bars call it when their title changes or they come or go.
    void updateScreenTitle();
    QString screenTitle() const;

    // The window as it is drawn now, at the screen's scale.
    QImage renderImage();
    bool saveScreenshot(const QString& path);

    void drawRect(QPainter& painter, const CGRect& rect) override;

protected:
    void sizeDidChange() override;
    UIAccessibilityRole ownAccessibilityRole() const override {
        return UIAccessibilityRole::Window;
    }
    QString ownAccessibilityLabel() const override { return m_screenTitle; }

private:
    friend class UIViewHost;

    void hostClosed();
    // The desktop resized the window: the window's frame follows, and with
    // it the views by their autoresizing masks.
    void hostResized();
    // The host window was shown, hidden, minimised or restored.
    void hostStateChanged();
    // Shows the Clock's time and waits for the next minute boundary.
    void tickStatusBarClock();

    std::shared_ptr<UIViewController> m_root;
    std::weak_ptr<UIView> m_touchView;
    CGPoint m_lastTouch;
    bool m_statusBarHidden = false;
    QString m_statusBarTime;
    QString m_screenTitle;
    QTimer* m_statusBarClock = nullptr;  // owned by the window's widget
};

}  // namespace tollmeter::ui
