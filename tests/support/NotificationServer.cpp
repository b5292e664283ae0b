/*
 * Answers the desktop notification interface on a test bus connection and keeps what it was sent.
 * sd-bus calls the static handlers with the server as userdata; onNotify unpacks a message field
 * by field and appends it to a list. The peer's mutex guards that list, since tests read it
 * through notifications() while calls may still arrive.
 */
#include "tests/support/NotificationServer.h"

#include <systemd/sd-bus.h>

#include <cstdlib>
#include <stdexcept>

#include "tests/support/ChildProcess.h"

namespace tollmeter::test {

namespace {

const char* orEmpty(const char* text) {
    return text != nullptr ? text : "";
}

}  // namespace

NotificationServer::NotificationServer(BusPeer& peer) : m_peer(peer) {
    // Static because sd-bus goes on reading the table after this constructor returns.
    static const sd_bus_vtable kTable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("Notify", "susssasa{sv}i", "u", &NotificationServer::onNotify, 0),
        SD_BUS_METHOD("GetCapabilities", "", "as", &NotificationServer::onCapabilities, 0),
        SD_BUS_METHOD("GetServerInformation", "", "ssss", &NotificationServer::onServerInformation,
                      0),
        SD_BUS_VTABLE_END};
    // The object is added before the name is requested, so that whoever sees the name finds the
    // methods already there. The server's address is registered as userdata, so it must stay where
    // it is while the peer serves.
    if (sd_bus_add_object_vtable(m_peer.bus(), nullptr, "/org/freedesktop/Notifications",
                                 "org.freedesktop.Notifications", kTable, this) < 0 ||
        sd_bus_request_name(m_peer.bus(), "org.freedesktop.Notifications", 0) < 0) {
        throw std::runtime_error("cannot serve org.freedesktop.Notifications");
    }
}

// Reads must follow the order of the signature susssasa{sv}i. A negative result returned from here
// makes sd-bus answer the caller with an error.
int NotificationServer::onNotify(sd_bus_message* message, void* userdata, sd_bus_error*) {
    auto* self = static_cast<NotificationServer*>(userdata);
    ReceivedNotification received;
    received.sender = orEmpty(sd_bus_message_get_sender(message));
    const char* appName = nullptr;
    const char* icon = nullptr;
    const char* summary = nullptr;
    const char* body = nullptr;
    int result = sd_bus_message_read(message, "susss", &appName, &received.replacesId, &icon,
                                     &summary, &body);
    if (result < 0) {
        return result;
    }
    // The texts read so far point into the message, so they are copied to outlive it.
    received.appName = orEmpty(appName);
    received.appIcon = orEmpty(icon);
    received.summary = orEmpty(summary);
    received.body = orEmpty(body);
    char** actions = nullptr;
    if ((result = sd_bus_message_read_strv(message, &actions)) < 0) {
        return result;
    }
    // sd-bus allocates both the array and its strings for the caller, hence a free for each and
    // one for the array; an empty list may come as null.
    for (char** action = actions; action != nullptr && *action != nullptr; ++action) {
        received.actions.emplace_back(*action);
        free(*action);
    }
    free(actions);
    if ((result = sd_bus_message_enter_container(message, 'a', "{sv}")) < 0) {
        return result;
    }
    while (sd_bus_message_enter_container(message, 'e', "sv") > 0) {
        const char* key = nullptr;
        sd_bus_message_read(message, "s", &key);
        char type = 0;
        const char* contents = nullptr;
        // The variant can only be entered with its own signature, which the peek supplies.
        sd_bus_message_peek_type(message, &type, &contents);
        const std::string inner = orEmpty(contents);
        sd_bus_message_enter_container(message, 'v', contents);
        const char* value = nullptr;
        if (inner == "s" && sd_bus_message_read(message, "s", &value) > 0) {
            received.hints[orEmpty(key)] = orEmpty(value);
        } else {
            // A byte hint, for instance, is kept as "<type y>". Its value must still be skipped,
            // because a container with unread contents cannot be exited.
            received.hints[orEmpty(key)] = "<type " + inner + ">";
            sd_bus_message_skip(message, nullptr);
        }
        // The first exit leaves the variant, the second the dictionary entry; the loop then stands
        // at the next entry.
        sd_bus_message_exit_container(message);
        sd_bus_message_exit_container(message);
    }
    sd_bus_message_exit_container(message);
    if ((result = sd_bus_message_read(message, "i", &received.expireTimeout)) < 0) {
        return result;
    }
    std::uint32_t id = 0;
    {
        std::lock_guard<std::mutex> hold(self->m_peer.mutex());
        self->m_notifications.push_back(std::move(received));
        // Taken under the same lock as the append, so ids run 1, 2, 3 and are never 0, even for a
        // call that names a notification to replace.
        id = static_cast<std::uint32_t>(self->m_notifications.size());
    }
    return sd_bus_reply_method_return(message, "u", id);
}

int NotificationServer::onCapabilities(sd_bus_message* message, void*, sd_bus_error*) {
    return sd_bus_reply_method_return(message, "as", 1, "body");
}

int NotificationServer::onServerInformation(sd_bus_message* message, void*, sd_bus_error*) {
    return sd_bus_reply_method_return(message, "ssss", "tollmeter-tests", "Tollmeter", "1", "1.2");
}

std::vector<ReceivedNotification> NotificationServer::notifications() const {
    std::lock_guard<std::mutex> hold(m_peer.mutex());
    return m_notifications;
}

bool NotificationServer::waitForNotifications(std::size_t count,
                                              std::chrono::milliseconds deadline) const {
    // Each poll takes and releases the mutex within notifications(), which lets onNotify append
    // between polls.
    return ChildProcess::waitFor([&] { return notifications().size() >= count; }, deadline);
}

}  // namespace tollmeter::test
