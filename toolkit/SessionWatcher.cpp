/*
 * Follows the login session over D-Bus and calls onChange when the lock or sleep state changes.
 * The constructor picks a connection, subscribes to the sleep signal and starts two asynchronous
 * requests: one finds the session for watchSession(), the other takes an inhibitor lock that holds
 * sleep back until onPrepareForSleep() has run the callback. Lock news from three signals meets in
 * setLocked(), which drops repeats. Replies come through the event loop, so neither request is
 * settled when the constructor returns.
 */
#include "toolkit/SessionWatcher.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <utility>

#if TOLLMETER_HAVE_QTDBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QVariant>
#endif

namespace tollmeter::ui {

#if TOLLMETER_HAVE_QTDBUS

namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManagerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

QDBusConnection connectionNamed(const QString& name) {
    return QDBusConnection(name);
}

}  // namespace

SessionWatcher::SessionWatcher(const QString& busAddress, std::function<void()> onChange)
    : m_onChange(std::move(onChange)) {
    static std::atomic<int> s_count{0};
    if (busAddress.isEmpty()) {
        m_connectionName = QDBusConnection::systemBus().name();
    } else {
        // A name per watcher, such as tollmeter-login-1, keeps two watchers on given addresses
        // from sharing, and closing, one connection.
        m_connectionName = QStringLiteral("tollmeter-login-%1").arg(++s_count);
        QDBusConnection::connectToBus(busAddress, m_connectionName);
    }
    QDBusConnection bus = connectionNamed(m_connectionName);
    if (!bus.isConnected()) {
        return;
    }
    // Subscribed before the lock is asked for, so that a granted lock comes with the signal that
    // tells when to release it.
    bus.connect(kService, kManagerPath, kManagerInterface, QStringLiteral("PrepareForSleep"), this,
                SLOT(onPrepareForSleep(bool)));
    findSession(false);
    takeSleepLock();
}

SessionWatcher::~SessionWatcher() {
    // Closing the descriptor is what gives the lock back to logind.
    if (m_sleepLock >= 0) {
        ::close(m_sleepLock);
    }
    QDBusConnection bus = connectionNamed(m_connectionName);
    if (bus.isConnected()) {
        bus.disconnect(kService, kManagerPath, kManagerInterface, QStringLiteral("PrepareForSleep"),
                       this, SLOT(onPrepareForSleep(bool)));
    }
    // The system bus connection is shared by the whole process, so only a connection opened by
    // this watcher is closed.
    if (m_connectionName != QDBusConnection::systemBus().name()) {
        QDBusConnection::disconnectFromBus(m_connectionName);
    }
}

// The session of this process (GetSessionByPID), or else the one logind
// takes for the user's display ("auto"), as for a program started outside
// any session.
void SessionWatcher::findSession(bool byProcess) {
    // The constructor starts with byProcess false, which asks GetSession for "auto"; only an error
    // there leads to GetSessionByPID, and an error on that ends the search.
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, kManagerPath, kManagerInterface,
        byProcess ? QStringLiteral("GetSessionByPID") : QStringLiteral("GetSession"));
    if (byProcess) {
        call << static_cast<quint32>(::getpid());
    } else {
        call << QStringLiteral("auto");
    }
    // Owned by this watcher, so a reply that comes after its destruction calls nothing.
    auto* pending =
        new QDBusPendingCallWatcher(connectionNamed(m_connectionName).asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, byProcess](QDBusPendingCallWatcher* done) {
                // The call watcher is still emitting finished here, so it must not be deleted at
                // once.
                done->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *done;
                if (!reply.isError()) {
                    watchSession(reply.value().path());
                } else if (!byProcess) {
                    findSession(true);
                }
            });
}

void SessionWatcher::watchSession(const QString& path) {
    QDBusConnection bus = connectionNamed(m_connectionName);
    const bool lock = bus.connect(kService, path, kSessionInterface, QStringLiteral("Lock"), this,
                                  SLOT(onLock()));
    const bool unlock = bus.connect(kService, path, kSessionInterface, QStringLiteral("Unlock"),
                                    this, SLOT(onUnlock()));
    const bool hint =
        bus.connect(kService, path, kPropertiesInterface, QStringLiteral("PropertiesChanged"), this,
                    SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    if (!(lock && unlock && hint)) {
        return;
    }
    // The bus takes the match rules of these signals without an answer, so a
    // signal sent right after connect() may still pass us by. It handles one
    // connection's messages in order: once a later call is answered, the
    // rules are in place and every signal of the session reaches us.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId"));
    auto* pending = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* done) {
                done->deleteLater();
                // The content of the reply is not read; its arrival is what counts.
                m_watchingSession = true;
            });
}

void SessionWatcher::takeSleepLock() {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kManagerPath, kManagerInterface,
                                                       QStringLiteral("Inhibit"));
    // A delay lock only postpones sleep, until the descriptor is closed or logind's time limit
    // runs out.
    call << QStringLiteral("sleep") << QStringLiteral("Tollmeter")
         << QStringLiteral("Saves the call minutes before the machine sleeps")
         << QStringLiteral("delay");
    auto* pending =
        new QDBusPendingCallWatcher(connectionNamed(m_connectionName).asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* done) {
                done->deleteLater();
                const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *done;
                // A reply may come after sleep has begun or when a lock is already held; the new
                // descriptor is then dropped with the reply, which closes it.
                if (reply.isError() || !reply.value().isValid() || m_asleep || m_sleepLock >= 0) {
                    return;
                }
                // The reply closes its own descriptor, so a duplicate is kept. Close-on-exec keeps
                // programs started later from inheriting it and holding the lock after it is
                // closed here.
                m_sleepLock = ::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0);
            });
}

void SessionWatcher::onPrepareForSleep(bool start) {
    if (start == m_asleep) {
        return;
    }
    m_asleep = start;
    // Called while the lock is still held, so what the callback does before returning can finish
    // before the machine sleeps, within logind's time limit.
    if (m_onChange) {
        m_onChange();
    }
    if (start) {
        // Told and saved: the machine may sleep now.
        if (m_sleepLock >= 0) {
            ::close(m_sleepLock);
            m_sleepLock = -1;
        }
    } else {
        // A closed lock is used up, so each wake-up asks for a new one for the next sleep.
        takeSleepLock();
    }
}

#else

// Without QtDBus only the callback is kept; the empty members below let the class link.
SessionWatcher::SessionWatcher(const QString&, std::function<void()> onChange)
    : m_onChange(std::move(onChange)) {}

SessionWatcher::~SessionWatcher() = default;

void SessionWatcher::findSession(bool) {}
void SessionWatcher::watchSession(const QString&) {}
void SessionWatcher::takeSleepLock() {}
void SessionWatcher::onPrepareForSleep(bool) {}

#endif

void SessionWatcher::onLock() {
    setLocked(true);
}

void SessionWatcher::onUnlock() {
    setLocked(false);
}

void SessionWatcher::onPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                         const QStringList&) {
    const auto hint = changed.find(QStringLiteral("LockedHint"));
    // Other interfaces and properties use the same signal, so both are checked; a change without
    // LockedHint leaves the state alone.
    if (interface == QStringLiteral("org.freedesktop.login1.Session") && hint != changed.end()) {
        setLocked(hint->toBool());
    }
}

void SessionWatcher::setLocked(bool locked) {
    // A Lock signal followed by LockedHint true calls the callback once, not twice.
    if (locked == m_locked) {
        return;
    }
    m_locked = locked;
    if (m_onChange) {
        m_onChange();
    }
}

}  // namespace tollmeter::ui
