#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "daemon/FailureLog.h"

namespace tollmeter {
class LauncherEntryWatch;
class SessionBus;
}  // namespace tollmeter

namespace tollmeter::tollwatch {

// The daemon's place on the desktop: the badge on the dock's icon of
// Tollmeter and the desktop notifications, over the session bus. The
// connection is made at start and kept for the daemon's whole life, since a
// dock forgets the badge of a sender that leaves the bus; one that the bus
// closes is made anew at the next use. Without a session bus the log says
// so once, and everything else goes on as before.
//
// The application shows its badge on the dock itself while it runs; when
// it leaves the bus, the dock drops that badge, and the daemon is told to
// show its own again (setOnApplicationLeft).
class DesktopSession {
public:
    static DesktopSession& shared();

    // Connects to the session bus, its answers read on the thread's run loop.
    void connect();

    // What to do, on the run loop, when another program that showed the
    // application's badge on the dock (the application) has left the bus.
    void setOnApplicationLeft(std::function<void()> handler);

    // The badge on the dock: `badge` as the icon shows it (0 shows none).
    void showBadge(std::int64_t badge);
    // No badge on the dock (the badge is switched off).
    void hideBadge();

    // A desktop notification of Tollmeter. False when it could not be sent
    // (no session bus, or the connection failed), the log saying why.
    bool notify(const std::string& summary, const std::string& body);

private:
    DesktopSession();
    ~DesktopSession();
    // The connection, made anew when the bus closed it; null without a bus.
    SessionBus* bus();
    void publish(std::int64_t count, bool visible);

    std::unique_ptr<SessionBus> m_bus;
    // Goes before the connection it watches.
    std::unique_ptr<LauncherEntryWatch> m_watch;
    std::function<void()> m_onApplicationLeft;
    // Each failure is told once while it repeats.
    FailureLog m_connectFailures;
    FailureLog m_badgeFailures;
    FailureLog m_notifyFailures;
};

}  // namespace tollmeter::tollwatch
