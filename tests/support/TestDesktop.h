#pragma once

#include <memory>
#include <string>

#include "tests/support/BusPeer.h"
#include "tests/support/LauncherEntryListener.h"
#include "tests/support/NotificationServer.h"
#include "tests/support/SessionBusDaemon.h"

namespace tollmeter::test {

// The desktop of a test: a session bus of its own, and on it a dock and a
// notification server of the test's, both on one connection, so that what a
// program sends to the two arrives in the order it was sent (a launcher
// entry signal that a program sends after a notification comes after it).
class TestDesktop {
public:
    // Throws when the bus cannot be started (SessionBusDaemon::program()
    // tells beforehand whether it can be).
    TestDesktop();
    ~TestDesktop();
    TestDesktop(const TestDesktop&) = delete;
    TestDesktop& operator=(const TestDesktop&) = delete;

    const std::string& address() const { return m_bus.address(); }
    const LauncherEntryListener& dock() const { return *m_dock; }
    const NotificationServer& notifications() const { return *m_notifications; }

private:
    SessionBusDaemon m_bus;
    std::unique_ptr<BusPeer> m_peer;
    std::unique_ptr<LauncherEntryListener> m_dock;
    std::unique_ptr<NotificationServer> m_notifications;
};

}  // namespace tollmeter::test
