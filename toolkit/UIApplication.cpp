/*
 * Turns session, window and quit events into the delegate's life cycle calls, and looks after the
 * icon badge and the opening of URLs. launch comes first: it resets the state, may start a
 * SessionWatcher and queues the first look at the desktop. Later changes go through followDesktop,
 * which asks inForeground and calls becomeActive or enterBackground; both return early when the
 * state does not call for a change. Several ways of quitting lead to terminate, which acts once
 * for each launch.
 */
#include "toolkit/UIApplication.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QDesktopServices>
#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "platform/BadgeStore.h"
#include "platform/DesktopMail.h"
#include "toolkit/LauncherBadge.h"
#include "toolkit/SessionWatcher.h"
#include "toolkit/UIFont.h"
#include "toolkit/UIViewHost.h"
#include "toolkit/UIWindow.h"

namespace tollmeter::ui {

std::function<bool(const QUrl&)> UIApplication::s_urlHandler;
std::optional<QString> UIApplication::s_loginBusAddress;

namespace {

int s_signalPipe[2] = {-1, -1};

// A signal handler may call only a few functions, write among them, so it just wakes the event
// loop, where the real work is done. If the pipe is full, the bytes waiting in it already do that.
void onTerminationSignal(int) {
    const char byte = 1;
    if (::write(s_signalPipe[1], &byte, 1) < 0) {
        // Nothing can be done inside a signal handler.
    }
}

}  // namespace

UIApplication* UIApplication::sharedApplication() {
    static UIApplication application;
    return &application;
}

UIApplication::UIApplication() = default;

UIApplication::~UIApplication() = default;

// Without this a second launch would add another aboutToQuit handler to the old one.
void UIApplication::disconnectQt() {
    for (auto& connection : m_connections) {
        QObject::disconnect(connection);
    }
    m_connections.clear();
}

void UIApplication::setLoginBusAddress(std::optional<QString> address) {
    s_loginBusAddress = std::move(address);
}

bool UIApplication::isWatchingSession() const {
    return m_session && m_session->watchingSession();
}

bool UIApplication::isHoldingSleepLock() const {
    return m_session && m_session->holdsSleepLock();
}

void UIApplication::launch(UIApplicationDelegate* delegate) {
    // The old connections and watcher go before the flags are reset, so they cannot act on the new
    // run.
    disconnectQt();
    m_session.reset();
    m_delegate = delegate;
    m_state = UIApplicationState::Inactive;
    m_terminated = false;
    m_wasBackground = false;
    m_followingDesktop = false;
    m_launched = true;
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        m_connections.push_back(
            QObject::connect(gui, &QCoreApplication::aboutToQuit, gui, [this] { terminate(); }));
    }
    // An address never set still starts the watcher, with an empty string; a set one is passed on;
    // one set to an empty string means no watcher.
    const QString loginBus = s_loginBusAddress.value_or(QString());
    if (!s_loginBusAddress || !loginBus.isEmpty()) {
        m_session = std::make_unique<SessionWatcher>(loginBus, [this] { followDesktop(); });
    }
    if (m_delegate != nullptr) {
        // m_followingDesktop is still false here, so windows opened by the delegate do not make
        // the application active before this call has returned.
        m_delegate->applicationDidFinishLaunching(this);
    }
    // Runs once the event loop has control. The flags are checked then because reset may have come
    // in between, or an earlier launch's timer may have done the work already.
    QTimer::singleShot(0, QCoreApplication::instance(), [this] {
        if (m_launched && !m_followingDesktop) {
            m_followingDesktop = true;
            followDesktop();
        }
    });
}

// A locked or sleeping session outweighs the window's state. With no key window the application
// counts as being in front, so it can become active without one.
bool UIApplication::inForeground() const {
    if (m_session && (m_session->locked() || m_session->asleep())) {
        return false;
    }
    if (m_keyWindow == nullptr) {
        return true;
    }
    const QWidget* host = m_keyWindow->widget();
    return host->isVisible() && !host->isMinimized();
}

void UIApplication::followDesktop() {
    if (!m_launched || m_terminated || !m_followingDesktop) {
        return;
    }
    if (inForeground()) {
        becomeActive();
    } else {
        enterBackground();
    }
}

void UIApplication::becomeActive() {
    if (!m_launched || m_terminated || m_state == UIApplicationState::Active) {
        return;
    }
    // The first activation sends only applicationDidBecomeActive; one that follows a spell in the
    // background sends applicationWillEnterForeground before it.
    const bool returning = m_wasBackground;
    // Set before the delegate is called, so a followDesktop set off by its code does not activate
    // twice.
    m_state = UIApplicationState::Active;
    if (m_delegate != nullptr) {
        if (returning) {
            m_delegate->applicationWillEnterForeground(this);
        }
        m_delegate->applicationDidBecomeActive(this);
    }
}

void UIApplication::enterBackground() {
    // Only an active application can go to the background. One launched with its window minimized
    // stays Inactive, and its first showing is not taken for a return.
    if (!m_launched || m_terminated || m_state != UIApplicationState::Active) {
        return;
    }
    if (m_delegate != nullptr) {
        m_delegate->applicationWillResignActive(this);
    }
    m_state = UIApplicationState::Background;
    m_wasBackground = true;
    if (m_delegate != nullptr) {
        m_delegate->applicationDidEnterBackground(this);
    }
}

void UIApplication::terminate() {
    if (!m_launched || m_terminated) {
        return;
    }
    // Set first, because the delegate may quit from its last call and so lead back here.
    m_terminated = true;
    m_session.reset();
    if (m_delegate != nullptr) {
        m_delegate->applicationWillTerminate(this);
    }
}

void UIApplication::installSignalHandlers() {
    if (QCoreApplication::instance() == nullptr) {
        return;
    }
    if (m_signalNotifier == nullptr) {
        // Non-blocking ends keep the signal handler from stalling and let the read loop below stop
        // when the pipe is empty. Close-on-exec keeps the pipe out of programs started from here.
        if (::pipe2(s_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            return;
        }
        m_signalNotifier = new QSocketNotifier(s_signalPipe[0], QSocketNotifier::Read,
                                               QCoreApplication::instance());
        QObject::connect(m_signalNotifier, &QSocketNotifier::activated, m_signalNotifier, [this] {
            char buffer[16];
            // Empties the pipe, since the notifier would go on firing while bytes remain; several
            // signals thus end in one termination.
            while (::read(s_signalPipe[0], buffer, sizeof buffer) > 0) {
            }
            terminate();
            QCoreApplication::quit();
        });
    }
    // The handlers are set after the pipe exists, as they write to it. SA_RESTART lets interrupted
    // system calls resume where the system allows it.
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// The list holds plain pointers that updateIcons follows, so a window must be unregistered before
// it is destroyed.
void UIApplication::registerWindow(UIWindow* window) {
    m_windows.push_back(window);
    const QImage icon = applicationIconWithBadge();
    if (!icon.isNull()) {
        window->widget()->setWindowIcon(QIcon(QPixmap::fromImage(icon)));
    }
}

void UIApplication::unregisterWindow(UIWindow* window) {
    m_windows.erase(std::remove(m_windows.begin(), m_windows.end(), window), m_windows.end());
    if (m_keyWindow == window) {
        // The window registered last among those left takes over: with A, B and C open and C the
        // key window, closing C makes it B.
        m_keyWindow = m_windows.empty() ? nullptr : m_windows.back();
    }
}

void UIApplication::setKeyWindow(UIWindow* window) {
    m_keyWindow = window;
}

// Whichever window closes, the application ends, and the delegate hears of it before the event
// loop is told to quit.
void UIApplication::windowClosed(UIWindow*) {
    terminate();
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::quit();
    }
}

void UIApplication::windowStateChanged(UIWindow* window) {
    if (window == m_keyWindow) {
        followDesktop();
    }
}

void UIApplication::setApplicationIconBadgeNumber(int number) {
    // updateIcons draws from m_badge, so it is set first; 0 gives the plain icon.
    m_badge = number;
    BadgeStore::setBadge(BadgeStore::kBundleIdentifier, std::to_string(number));
    LauncherBadge::show(number);
    updateIcons();
}

QImage UIApplication::applicationIcon() const {
    return m_icon;
}

void UIApplication::setApplicationIcon(const QImage& icon) {
    m_icon = icon;
    updateIcons();
}

QImage UIApplication::applicationIconWithBadge() const {
    // Painting happens on a separate image, so m_icon stays without a badge and numbers do not
    // pile up on it.
    QImage icon = applicationIcon().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (m_badge == 0 || icon.isNull()) {
        return icon;
    }
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    const QString text = QString::number(m_badge);
    const double size = icon.height() * 0.42;
    QFont font = UIFont::boldSystemFontOfSize(size * 0.62).qfont();
    p.setFont(font);
    const double textWidth = p.fontMetrics().horizontalAdvance(text);
    // On an icon 64 high, size is 26.88. Text 10 wide keeps that width and gives a circle; text 20
    // wide needs 20 + 14.78 = 34.78 and gives a pill that grows leftwards from the right edge.
    const double width = std::max(size, textWidth + size * 0.55);
    const QRectF badge(icon.width() - width - 1, 1, width, size);
    QPainterPath shape;
    shape.addRoundedRect(badge, size / 2, size / 2);
    QLinearGradient red(badge.topLeft(), badge.bottomLeft());
    red.setColorAt(0, QColor(244, 86, 86));
    red.setColorAt(1, QColor(196, 16, 16));
    p.fillPath(shape, red);
    p.setPen(QPen(QColor(255, 255, 255), std::max(2.0, size * 0.09)));
    p.drawPath(shape);
    p.setPen(QColor(255, 255, 255));
    p.drawText(badge, Qt::AlignCenter, text);
    return icon;
}

void UIApplication::updateIcons() {
    const QImage image = applicationIconWithBadge();
    // With no icon set, the windows keep what they have.
    if (image.isNull()) {
        return;
    }
    const QIcon icon(QPixmap::fromImage(image));
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        QApplication::setWindowIcon(icon);
    }
    for (UIWindow* window : m_windows) {
        window->widget()->setWindowIcon(icon);
    }
}

bool UIApplication::openURL(const QUrl& url) {
    if (!url.isValid()) {
        return false;
    }
    // A handler takes the place of the desktop entirely, and its result is the answer; invalid
    // URLs do not reach it.
    if (s_urlHandler) {
        return s_urlHandler(url);
    }
    return QDesktopServices::openUrl(url);
}

bool UIApplication::canOpenURL(const QUrl& url) const {
    // A relative URL such as "help/page" can be valid but has no scheme, so it is refused. Neither
    // the handler nor the desktop is asked.
    return url.isValid() && !url.scheme().isEmpty();
}

void UIApplication::setOpenURLHandler(std::function<bool(const QUrl&)> handler) {
    s_urlHandler = std::move(handler);
}

// Forgets the run without telling the delegate. The registered windows, the key window and the URL
// handler stay, and the stored badge is not rewritten.
void UIApplication::reset() {
    disconnectQt();
    m_session.reset();
    m_delegate = nullptr;
    m_state = UIApplicationState::Inactive;
    m_launched = false;
    m_terminated = false;
    m_wasBackground = false;
    m_followingDesktop = false;
    m_badge = 0;
    m_icon = QImage();
}

int UIApplicationMain(int argc, char* argv[], UIApplicationDelegate& delegate) {
    std::unique_ptr<QApplication> owned;
    // An application object made by the caller is used and left to the caller; one made here lives
    // until this function returns.
    if (QCoreApplication::instance() == nullptr) {
        owned = std::make_unique<QApplication>(argc, argv);
    }
    // The copies of mails handed to the desktop's mail program last as long
    // as the application; those of runs that ended without removing theirs
    // go at the start.
    DesktopMail::removeLeftovers();
    UIApplication* application = UIApplication::sharedApplication();
    // Installed before launch, so a signal that arrives during launching waits in the pipe for the
    // event loop.
    application->installSignalHandlers();
    application->launch(&delegate);
    const int result = QApplication::exec();
    // Does nothing if quitting has already terminated the run. It comes before the attachments are
    // removed, so the delegate's last call still finds them.
    application->terminate();
    DesktopMail::removeAttachments();
    return result;
}

}  // namespace tollmeter::ui
