#include "daemon/DesktopSession.h"

#include <utility>

#include "platform/DesktopNotifications.h"
#include "platform/LauncherEntry.h"
#include "platform/LauncherEntryWatch.h"
#include "platform/RunLoop.h"
#include "platform/SessionBus.h"

namespace tollmeter::tollwatch {

DesktopSession& DesktopSession::shared() {
    static DesktopSession session;
    return session;
}

DesktopSession::DesktopSession() = default;
DesktopSession::~DesktopSession() = default;

void DesktopSession::connect() {
    bus();
}

void DesktopSession::setOnApplicationLeft(std::function<void()> handler) {
    m_onApplicationLeft = std::move(handler);
}

SessionBus* DesktopSession::bus() {
    if (m_bus && m_bus->connected()) {
        return m_bus.get();
    }
    m_watch.reset();
    m_bus.reset();
    std::string failure;
    m_bus = SessionBus::connect(&failure);
    if (!m_bus) {
        m_connectFailures.tell("no session bus (" + failure +
                               "): the badge is shown on no dock and no quota alert is sent");
        return nullptr;
    }
    m_connectFailures.clear();
    m_bus->attach(RunLoop::current());
    m_watch = std::make_unique<LauncherEntryWatch>(*m_bus, [this] {
        if (m_onApplicationLeft) {
            m_onApplicationLeft();
        }
    });
    return m_bus.get();
}

void DesktopSession::publish(std::int64_t count, bool visible) {
    SessionBus* connection = bus();
    if (connection == nullptr) {
        return;
    }
    std::string failure;
    if (LauncherEntry::update(*connection, count, visible, &failure)) {
        m_badgeFailures.clear();
    } else {
        m_badgeFailures.tell("cannot show the badge on the dock: " + failure);
    }
}

void DesktopSession::showBadge(std::int64_t badge) {
    publish(badge, badge != 0);
}

void DesktopSession::hideBadge() {
    publish(0, false);
}

bool DesktopSession::notify(const std::string& summary, const std::string& body) {
    SessionBus* connection = bus();
    if (connection == nullptr) {
        return false;
    }
    std::string failure;
    const bool sent = DesktopNotifications::notify(
        *connection, summary, body,
        [this](const std::string& refusal) {
            m_notifyFailures.tell("the desktop shows no notification: " + refusal);
        },
        &failure);
    if (!sent) {
        m_notifyFailures.tell("cannot send a notification: " + failure);
    }
    return sent;
}

}  // namespace tollmeter::tollwatch
