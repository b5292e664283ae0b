#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QImage>
#include <QMetaObject>
#include <QUrl>

#include "toolkit/UIApplicationDelegate.h"

class QSocketNotifier;

namespace tollmeter::ui {

class SessionWatcher;
class UIWindow;

enum class UIApplicationState { Active, Inactive, Background };

// The running application: its delegate and lifecycle, its windows, the
// icon badge and URL opening. One per process (sharedApplication). Main
// thread only.
class UIApplication {
public:
    static UIApplication* sharedApplication();

    UIApplicationDelegate* delegate() const { return m_delegate; }
    void setDelegate(UIApplicationDelegate* delegate) { m_delegate = delegate; }
    UIWindow* keyWindow() const { return m_keyWindow; }
    const std::vector<UIWindow*>& windows() const { return m_windows; }
    UIApplicationState applicationState() const { return m_state; }
    bool isTerminated() const { return m_terminated; }

    // Starts the life of the application on a running QApplication: runs
    // applicationDidFinishLaunching now and, once control returns to the
    // event loop, applicationDidBecomeActive when the application is in the
    // foreground. From then on the state follows the desktop: the
    // application is in the foreground while its key window is shown and not
    // minimised and the session is neither locked nor about to sleep; it goes
    // to the background when the window is minimised or hidden, or the
    // session is locked or suspended. A focus change between windows is
    // neither.
    void launch(UIApplicationDelegate* delegate);
    // The state changes, each told to the delegate only when it changes
    // something (becomeActive on an active application does nothing). The
    // desktop's events come through these; tests may call them directly.
    void becomeActive();
    void enterBackground();
    void terminate();
    // Where the login manager (systemd-logind) tells of the session's lock
    // and of sleep: std::nullopt (the default) for the system bus, a D-Bus
    // address for another bus, an empty text for none. Takes effect at the
    // next launch.
    static void setLoginBusAddress(std::optional<QString> address);
    // True once the session's lock is followed over D-Bus.
    bool isWatchingSession() const;
    // True while the application holds the login manager's delay lock on
    // sleep (given back after saving for sleep, and at termination).
    bool isHoldingSleepLock() const;
    // SIGTERM and SIGINT end the application through terminate() and quit
    // the event loop.
    void installSignalHandlers();

    // The badge: written to the device's badge store for this application's
    // bundle identifier (as decimal text), painted on the window's icon and
    // shown on the desktop's dock (LauncherBadge; 0 shows no number).
    void setApplicationIconBadgeNumber(int number);
    int applicationIconBadgeNumber() const { return m_badge; }
    // The application's icon as the program sets it (its installed icon),
    // without and with the badge; the windows wear it with the badge. Null,
    // and the windows keep the desktop's default, until it is set.
    QImage applicationIcon() const;
    void setApplicationIcon(const QImage& icon);
    QImage applicationIconWithBadge() const;

    // Hands the URL to the desktop (QDesktopServices), or to the handler
    // set for tests. False when it could not be opened.
    bool openURL(const QUrl& url);
    bool canOpenURL(const QUrl& url) const;
    static void setOpenURLHandler(std::function<bool(const QUrl&)> handler);

    // Forgets the delegate, the lifecycle state and the badge (tests).
    void reset();

private:
    friend class UIWindow;

    UIApplication();
    ~UIApplication();
    void registerWindow(UIWindow* window);
    void unregisterWindow(UIWindow* window);
    void setKeyWindow(UIWindow* window);
    void windowClosed(UIWindow* window);
    // The key window was shown, hidden, minimised or restored.
    void windowStateChanged(UIWindow* window);
    // Puts the application where the desktop says it is.
    void followDesktop();
    bool inForeground() const;
    void updateIcons();
    void disconnectQt();

    UIApplicationDelegate* m_delegate = nullptr;
    UIWindow* m_keyWindow = nullptr;
    std::vector<UIWindow*> m_windows;
    UIApplicationState m_state = UIApplicationState::Inactive;
    bool m_launched = false;
    bool m_terminated = false;
    bool m_wasBackground = false;
    // Set once the first activation (after launch) has had its turn.
    bool m_followingDesktop = false;
    int m_badge = 0;
    QImage m_icon;
    std::vector<QMetaObject::Connection> m_connections;
    QSocketNotifier* m_signalNotifier = nullptr;
    std::unique_ptr<SessionWatcher> m_session;
    static std::function<bool(const QUrl&)> s_urlHandler;
    static std::optional<QString> s_loginBusAddress;
};

// The program's entry: makes the QApplication (unless one exists), starts
// the application with the delegate, runs the event loop and returns its
// result. The mail composer's copies of attachments are removed at the end,
// and those that ended runs left behind at the start.
int UIApplicationMain(int argc, char* argv[], UIApplicationDelegate& delegate);

}  // namespace tollmeter::ui
