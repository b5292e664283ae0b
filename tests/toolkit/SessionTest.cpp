/*
 * Checks how the application reacts when the login session is locked, unlocked, put to sleep or
 * woken, by running a private D-Bus daemon with a small login manager on it. The fixture starts
 * the daemon, registers the manager, points the application at that bus and launches it with a
 * delegate that records each call. Tests send signals through the manager, handle events until the
 * effect arrives, and compare the recorded calls. Sleep locks are the write ends of pipes, so the
 * manager can tell from its read end whether the application still holds one. A last test runs
 * with no bus at all.
 */
#include <poll.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStandardPaths>
#include <QVariantMap>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/toolkit/ToolkitTest.h"
#include "toolkit/UIApplication.h"
#include "toolkit/UIWindow.h"

namespace tollmeter::ui::test {

namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSessionPath = QStringLiteral("/org/freedesktop/login1/session/c1");
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");

// A stand-in for systemd-logind on a bus of the test's own: it answers the
// manager's GetSession, GetSessionByPID and Inhibit (handing out the write
// end of a pipe whose read end it keeps, so the test sees when the lock is
// given back) and sends the signals the test asks for.
class LoginManager : public QDBusVirtualObject {
public:
    explicit LoginManager(QDBusConnection bus) : m_bus(std::move(bus)) {}
    // Closes the read ends, which this class owns; the write ends were handed out or closed when
    // each lock was made.
    ~LoginManager() override {
        for (int fd : m_lockReadEnds) {
            ::close(fd);
        }
    }

    QString introspect(const QString&) const override { return {}; }

    // Returning false tells Qt that the call was not handled, so the caller gets an error reply.
    // That covers other interfaces, unknown methods and a failed pipe.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != kManager) {
            return false;
        }
        // The arguments are not looked at: whichever session or process is asked about, the answer
        // is the one session.
        if (message.member() == QStringLiteral("GetSession") ||
            message.member() == QStringLiteral("GetSessionByPID")) {
            connection.send(
                message.createReply(QVariant::fromValue(QDBusObjectPath(kSessionPath))));
            return true;
        }
        if (message.member() == QStringLiteral("Inhibit")) {
            int ends[2];
            if (::pipe(ends) != 0) {
                return false;
            }
            {
                // The read end is stored before the reply goes out, so newestLockHeld can already
                // answer for a lock the application has just received.
                std::lock_guard<std::mutex> hold(m_mutex);
                m_lockReadEnds.push_back(ends[0]);
                m_inhibitArguments = message.arguments();
            }
            // QDBusUnixFileDescriptor works on its own duplicate, so the original is closed
            // afterwards. If it stayed open here, the pipe would look held even after the
            // application had let go.
            connection.send(
                message.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(ends[1]))));
            ::close(ends[1]);
            // Counted last, so a test that sees the new count also finds the new lock and its
            // arguments in place.
            ++m_inhibits;
            return true;
        }
        return false;
    }

    void send(const QString& path, const QString& interface, const QString& name,
              const QVariantList& arguments = {}) {
        QDBusMessage signal = QDBusMessage::createSignal(path, interface, name);
        signal.setArguments(arguments);
        m_bus.send(signal);
    }
    void sessionSignal(const QString& name) { send(kSessionPath, kSession, name); }
    // Imitates a property change: the interface concerned, the changed values by name, and an
    // empty list of invalidated properties.
    void lockedHint(bool locked) {
        send(kSessionPath, QStringLiteral("org.freedesktop.DBus.Properties"),
             QStringLiteral("PropertiesChanged"),
             {kSession, QVariantMap{{QStringLiteral("LockedHint"), locked}}, QStringList()});
    }
    // true announces that the machine is about to sleep, false that it has woken up.
    void prepareForSleep(bool start) {
        send(kManagerPath, kManager, QStringLiteral("PrepareForSleep"), {start});
    }

    int inhibits() const { return m_inhibits; }
    QVariantList inhibitArguments() const {
        std::lock_guard<std::mutex> hold(m_mutex);
        return m_inhibitArguments;
    }
    // Whether the newest sleep lock handed out is still held by someone.
    bool newestLockHeld() const {
        std::lock_guard<std::mutex> hold(m_mutex);
        if (m_lockReadEnds.empty()) {
            return false;
        }
        // A poll without waiting returns 0 while a write end is open and nothing was written,
        // which means held. Once the last write end is closed, poll reports a hang-up, even though
        // only POLLIN was asked for, and returns 1.
        pollfd p{m_lockReadEnds.back(), POLLIN, 0};
        return ::poll(&p, 1, 0) == 0;
    }

private:
    QDBusConnection m_bus;
    // Guards the read ends and the arguments; mutable so that the const getters can lock it. The
    // counter is atomic and needs no lock.
    mutable std::mutex m_mutex;
    std::vector<int> m_lockReadEnds;
    QVariantList m_inhibitArguments;
    std::atomic<int> m_inhibits{0};
};

// Writes down the delegate calls in order, so that a test can compare the whole history and notice
// a call too many.
class Recorder : public UIApplicationDelegate {
public:
    std::vector<QString> calls;
    // Runs inside the background call, after it was recorded, so a test can look at the state
    // while the application is still waiting for its delegate.
    std::function<void()> onBackground;
    void applicationDidBecomeActive(UIApplication*) override { calls.push_back("active"); }
    void applicationDidEnterBackground(UIApplication*) override {
        calls.push_back("background");
        if (onBackground) {
            onBackground();
        }
    }
};

// A private message bus (dbus-daemon) with the login manager on it, and the
// application launched in a shown window, told to ask that bus.
class SessionTest : public ToolkitTest {
protected:
    // Each step relies on the one before: the daemon prints its address, the manager registers
    // there, and only then does the application launch with that address.
    void SetUp() override {
        ToolkitTest::SetUp();
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) {
            GTEST_SKIP() << "dbus-daemon is not installed (package dbus-daemon)";
        }
        // --nofork keeps the daemon as the direct child, so that TearDown can kill it.
        // --print-address makes it write its address as a line to standard output, which is read
        // below.
        m_daemon.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                QStringLiteral("--print-address")});
        ASSERT_TRUE(m_daemon.waitForStarted());
        ASSERT_TRUE(UITestSupport::processEventsUntil([&] { return m_daemon.canReadLine(); }));
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        ASSERT_FALSE(m_address.isEmpty());

        QDBusConnection bus = QDBusConnection::connectToBus(m_address, kFakeConnection);
        ASSERT_TRUE(bus.isConnected());
        login = std::make_unique<LoginManager>(bus);
        // The object is registered before the service name, so nobody who finds the name meets a
        // bus without the manager behind it.
        ASSERT_TRUE(bus.registerVirtualObject(kManagerPath, login.get()));
        ASSERT_TRUE(bus.registerService(kService));

        UIApplication::setLoginBusAddress(m_address);
        window = std::make_shared<UIWindow>();
        window->makeKeyAndVisible();
        UIApplication::sharedApplication()->launch(&life);
        // The application reaches the bus while events are handled, so the set-up waits for the
        // session and then for the lock. Otherwise a test could send a signal before anyone
        // listens.
        ASSERT_TRUE(UITestSupport::processEventsUntil(
            [] { return UIApplication::sharedApplication()->isWatchingSession(); }));
        ASSERT_TRUE(UITestSupport::processEventsUntil(
            [] { return UIApplication::sharedApplication()->isHoldingSleepLock(); }));
        // The starting point for all tests of this fixture: one lock handed out and one "active"
        // recorded, so the next call is the second.
        ASSERT_EQ(login->inhibits(), 1);
        ASSERT_EQ(life.calls, std::vector<QString>{"active"});
    }

    // GoogleTest runs this even when SetUp was skipped or stopped at a failed check, so the
    // manager may be null and the daemon may not be running.
    void TearDown() override {
        UITestSupport::reset();
        UIApplication::setLoginBusAddress(QString());
        if (login) {
            // The bus connection refers to the manager by plain pointer, so it is unregistered
            // before it is destroyed.
            QDBusConnection(kFakeConnection).unregisterObject(kManagerPath);
            login.reset();
        }
        QDBusConnection::disconnectFromBus(kFakeConnection);
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.kill();
            m_daemon.waitForFinished();
        }
        window.reset();
        ToolkitTest::TearDown();
    }

    // Waits until the delegate was told `count` things in all.
    bool told(std::size_t count) {
        // The count includes the "active" from launch, so told(2) waits for the first reaction to
        // a test's own signal. It returns false if that does not come.
        return UITestSupport::processEventsUntil([&] { return life.calls.size() >= count; });
    }

    static inline const QString kFakeConnection = QStringLiteral("fake-logind");
    std::unique_ptr<LoginManager> login;
    std::shared_ptr<UIWindow> window;
    Recorder life;

private:
    QProcess m_daemon;
    QString m_address;
};

TEST_F(SessionTest, LockingTheSessionIsLeavingAndUnlockingIsReturning) {
    login->sessionSignal(QStringLiteral("Lock"));
    // Waiting between the signals makes each take effect on its own before the next is sent.
    ASSERT_TRUE(told(2));
    login->sessionSignal(QStringLiteral("Unlock"));
    ASSERT_TRUE(told(3));
    EXPECT_EQ(life.calls, (std::vector<QString>{"active", "background", "active"}));
}

// Sends the changed property alone, without a Lock or Unlock signal, and expects the same history.
TEST_F(SessionTest, TheScreenLockersHintCountsAsALock) {
    login->lockedHint(true);
    ASSERT_TRUE(told(2));
    login->lockedHint(false);
    ASSERT_TRUE(told(3));
    EXPECT_EQ(life.calls, (std::vector<QString>{"active", "background", "active"}));
}

TEST_F(SessionTest, UnlockingReturnsOnlyToAShownWindow) {
    // Minimising is what records "background" here; the locks and the sleep that follow must not
    // add a second one.
    window->widget()->showMinimized();
    UITestSupport::processEvents();
    login->sessionSignal(QStringLiteral("Lock"));
    login->sessionSignal(QStringLiteral("Unlock"));
    // The signals went through the bus: the next one arrives after them.
    login->lockedHint(true);
    login->lockedHint(false);
    login->prepareForSleep(true);
    // Signals from one sender arrive in order, so once the sleep signal has released the lock, the
    // earlier ones have been handled too. Without this wait the check could pass just because
    // nothing had arrived yet.
    ASSERT_TRUE(UITestSupport::processEventsUntil([&] { return !login->newestLockHeld(); }));
    EXPECT_EQ(life.calls, (std::vector<QString>{"active", "background"}))
        << "the window is still minimised";

    login->prepareForSleep(false);
    // The second lock shows that the wake-up was handled while the window was still minimised;
    // only restoring the window brings back "active".
    ASSERT_TRUE(UITestSupport::processEventsUntil([&] { return login->inhibits() == 2; }));
    window->widget()->showNormal();
    UITestSupport::processEvents();
    EXPECT_EQ(life.calls, (std::vector<QString>{"active", "background", "active"}));
}

// The application holds a delay lock on sleep, gives it back only after it
// was told of the sleep (and saved), and takes a new one on wake-up.
TEST_F(SessionTest, SleepWaitsUntilTheApplicationWasToldAndReturnsOnWakeUp) {
    const QVariantList arguments = login->inhibitArguments();
    // The four arguments of Inhibit are what, who, why and mode; only the first and the last are
    // fixed here.
    ASSERT_EQ(arguments.size(), 4);
    EXPECT_EQ(arguments[0].toString(), QStringLiteral("sleep"));
    EXPECT_EQ(arguments[3].toString(), QStringLiteral("delay"));
    EXPECT_TRUE(login->newestLockHeld());

    bool heldWhileSaving = false;
    // Samples the lock from within the background call. If the application released it before
    // telling its delegate, this would record false.
    life.onBackground = [&] { heldWhileSaving = login->newestLockHeld(); };
    login->prepareForSleep(true);
    ASSERT_TRUE(told(2));
    EXPECT_TRUE(heldWhileSaving);
    EXPECT_FALSE(login->newestLockHeld()) << "the machine may sleep now";

    login->prepareForSleep(false);
    ASSERT_TRUE(told(3));
    EXPECT_EQ(life.calls, (std::vector<QString>{"active", "background", "active"}));
    // The new lock is asked for over the bus, so it can arrive after the delegate was told and has
    // to be waited for.
    ASSERT_TRUE(UITestSupport::processEventsUntil([&] { return login->inhibits() == 2; }));
    ASSERT_TRUE(UITestSupport::processEventsUntil([&] { return login->newestLockHeld(); }));
}

TEST_F(SessionTest, QuittingGivesTheSleepLockBack) {
    UIApplication::sharedApplication()->terminate();
    // Checked without handling events in between, so terminate has to release the lock before it
    // returns.
    EXPECT_FALSE(login->newestLockHeld());
}

}  // namespace

// Without a login manager on the bus (or without the bus) the application
// follows its window alone.
using SessionWithoutLoginManagerTest = ToolkitTest;

TEST_F(SessionWithoutLoginManagerTest, TheWindowAloneCounts) {
    // Nothing listens at this path, so connecting fails and launch has to manage without a
    // session.
    UIApplication::setLoginBusAddress(QStringLiteral("unix:path=/nonexistent/bus"));
    Recorder life;
    auto window = std::make_shared<UIWindow>();
    window->makeKeyAndVisible();
    UIApplication::sharedApplication()->launch(&life);
    UITestSupport::processEvents();
    EXPECT_FALSE(UIApplication::sharedApplication()->isWatchingSession());
    window->widget()->showMinimized();
    UITestSupport::processEvents();
    EXPECT_EQ(life.calls, (std::vector<QString>{"active", "background"}));
    // The address is set through a static method and not on an object of this test, so it is put
    // back for the tests that run later.
    UIApplication::setLoginBusAddress(QString());
}

}  // namespace tollmeter::ui::test
