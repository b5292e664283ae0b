/*
 * Turns matching bus signals into plain records. onSignal() runs on the peer's thread and decodes
 * each message into a local record, then appends it under the peer's mutex. The test's thread sees
 * the records through updates(), which copies them under the same mutex.
 */
#include "tests/support/LauncherEntryListener.h"

#include <systemd/sd-bus.h>

#include <stdexcept>

#include "tests/support/ChildProcess.h"

namespace tollmeter::test {

// The bus keeps `this` as the handler's data, so the listener must stay in place while the peer is
// served.
LauncherEntryListener::LauncherEntryListener(BusPeer& peer) : m_peer(peer) {
    // Once this returns, the bus sends us every such signal.
    if (sd_bus_add_match(m_peer.bus(), nullptr,
                         "type='signal',interface='com.canonical.Unity.LauncherEntry',"
                         "member='Update'",
                         &LauncherEntryListener::onSignal, this) < 0) {
        throw std::runtime_error("cannot listen for launcher entry signals");
    }
}

int LauncherEntryListener::onSignal(sd_bus_message* message, void* userdata, sd_bus_error*) {
    auto* self = static_cast<LauncherEntryListener*>(userdata);
    LauncherEntryUpdate update;
    update.received = std::chrono::steady_clock::now();
    const char* text = sd_bus_message_get_sender(message);
    update.sender = text != nullptr ? text : "";
    text = sd_bus_message_get_path(message);
    update.path = text != nullptr ? text : "";
    text = sd_bus_message_get_signature(message, 1);
    update.signature = text != nullptr ? text : "";
    // A signal with other arguments is still recorded, with its signature and without decoded
    // fields.
    if (update.signature == "sa{sv}") {
        const char* uri = nullptr;
        sd_bus_message_read(message, "s", &uri);
        update.uri = uri != nullptr ? uri : "";
        sd_bus_message_enter_container(message, 'a', "{sv}");
        while (sd_bus_message_enter_container(message, 'e', "sv") > 0) {
            const char* key = nullptr;
            sd_bus_message_read(message, "s", &key);
            const std::string name = key != nullptr ? key : "";
            char type = 0;
            const char* contents = nullptr;
            // Entering a variant needs the signature of its contents, which only the message can
            // tell.
            sd_bus_message_peek_type(message, &type, &contents);
            const std::string inner = contents != nullptr ? contents : "";
            sd_bus_message_enter_container(message, 'v', contents);
            if (name == "count") {
                update.countType = inner;
                std::int64_t value = 0;
                // Read only as the expected type: a count sent as int32 leaves `count` empty and
                // "i" in countType.
                if (inner == "x" && sd_bus_message_read(message, "x", &value) > 0) {
                    update.count = value;
                }
            } else if (name == "count-visible") {
                update.countVisibleType = inner;
                // sd-bus stores a boolean as an int, so a bool would be too small.
                int value = 0;
                if (inner == "b" && sd_bus_message_read(message, "b", &value) > 0) {
                    update.countVisible = value != 0;
                }
            }
            // Steps over a value that was not read, since a container can be left only at its end.
            sd_bus_message_skip(message, nullptr);
            sd_bus_message_exit_container(message);  // the variant
            sd_bus_message_exit_container(message);  // the entry
        }
    }
    std::lock_guard<std::mutex> hold(self->m_peer.mutex());
    self->m_updates.push_back(std::move(update));
    // Zero lets other handlers see the message too.
    return 0;
}

std::vector<LauncherEntryUpdate> LauncherEntryListener::updates() const {
    std::lock_guard<std::mutex> hold(m_peer.mutex());
    return m_updates;
}

bool LauncherEntryListener::waitForUpdates(std::size_t count,
                                           std::chrono::milliseconds deadline) const {
    // Each poll takes the mutex only for the copy, so onSignal() can add records between polls.
    return ChildProcess::waitFor([&] { return updates().size() >= count; }, deadline);
}

}  // namespace tollmeter::test
