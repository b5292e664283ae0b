#include "tests/support/TestDesktop.h"

namespace tollmeter::test {

TestDesktop::TestDesktop()
    : m_peer(std::make_unique<BusPeer>(m_bus.address())),
      m_dock(std::make_unique<LauncherEntryListener>(*m_peer)),
      m_notifications(std::make_unique<NotificationServer>(*m_peer)) {
    m_peer->start();
}

TestDesktop::~TestDesktop() {
    // The handlers record into the dock and the server: the thread ends
    // before they do.
    m_peer->stop();
}

}  // namespace tollmeter::test
