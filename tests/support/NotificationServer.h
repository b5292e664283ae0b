#pragma once

#include <systemd/sd-bus.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/BusPeer.h"

namespace tollmeter::test {

// One org.freedesktop.Notifications.Notify call as the server received it.
struct ReceivedNotification {
    std::string sender;
    std::string appName;
    std::uint32_t replacesId = 0;
    std::string appIcon;
    std::string summary;
    std::string body;
    std::vector<std::string> actions;
    // The hints whose values are texts; those of other types by their
    // signature, as "<type x>".
    std::map<std::string, std::string> hints;
    std::int32_t expireTimeout = 0;
};

// A notification server of the test's own: owns org.freedesktop.Notifications
// on the bus and records every Notify call, answering each with a new id.
// Serves on `peer`'s connection from before the peer is started; the peer
// is stopped before the server ends.
class NotificationServer {
public:
    explicit NotificationServer(BusPeer& peer);

    std::vector<ReceivedNotification> notifications() const;
    // Polls until at least `count` notifications arrived; false after the
    // deadline.
    bool waitForNotifications(std::size_t count,
                              std::chrono::milliseconds deadline = std::chrono::seconds(10)) const;

private:
    static int onNotify(sd_bus_message* message, void* userdata, sd_bus_error* error);
    static int onCapabilities(sd_bus_message* message, void* userdata, sd_bus_error* error);
    static int onServerInformation(sd_bus_message* message, void* userdata, sd_bus_error* error);

    BusPeer& m_peer;
    std::vector<ReceivedNotification> m_notifications;
};

}  // namespace tollmeter::test
