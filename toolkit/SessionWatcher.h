#pragma once

#include <functional>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace tollmeter::ui {

// What the desktop's login manager (systemd-logind, over D-Bus) tells of the
// user's session: whether it is locked (the Lock and Unlock signals of the
// session, or its LockedHint as the screen locker sets it) and whether the
// machine is about to sleep (PrepareForSleep of the manager). While it
// watches, it holds a delay lock on sleep, so that the machine waits for the
// application to save before it sleeps; the lock is given back once the
// change was told and taken again on wake-up.
//
// Without D-Bus support in the build, without the bus or without logind on
// it, nothing is ever locked or asleep and nothing fails. Every answer of the
// bus is awaited without blocking; `onChange` runs on the main thread after
// locked() or asleep() changed. Main thread only.
class SessionWatcher : public QObject {
    Q_OBJECT

public:
    // `busAddress` empty: the system bus.
    SessionWatcher(const QString& busAddress, std::function<void()> onChange);
    ~SessionWatcher() override;

    bool locked() const { return m_locked; }
    bool asleep() const { return m_asleep; }
    // True once the bus delivers the session's own signals to us.
    bool watchingSession() const { return m_watchingSession; }
    // True while the delay lock on sleep is held.
    bool holdsSleepLock() const { return m_sleepLock >= 0; }

private slots:
    void onPrepareForSleep(bool start);
    void onLock();
    void onUnlock();
    void onPropertiesChanged(const QString& interface, const QVariantMap& changed,
                             const QStringList& invalidated);

private:
    void findSession(bool byProcess);
    void watchSession(const QString& path);
    void takeSleepLock();
    void setLocked(bool locked);

    QString m_connectionName;
    std::function<void()> m_onChange;
    bool m_locked = false;
    bool m_asleep = false;
    bool m_watchingSession = false;
    // The delay lock on sleep: a descriptor that logind waits on (-1: none).
    int m_sleepLock = -1;
};

}  // namespace tollmeter::ui
