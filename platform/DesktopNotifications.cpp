/*
 * Sends a notification request over the session bus without waiting for its answer. notify builds
 * the message, queues it with a heap-allocated handler as user data and flushes the bus; onReply
 * runs once an answer is processed and calls the handler only for an error. Until the call is
 * queued the handler belongs to notify, afterwards to the bus slot, whose destroy callback deletes
 * it.
 */
#include "platform/DesktopNotifications.h"

#include <systemd/sd-bus.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/SessionBus.h"

namespace tollmeter {

namespace {

// The server decides how long a notification stays.
constexpr std::int32_t kServerDefaultTimeout = -1;

struct MessageUnref {
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using Message = std::unique_ptr<sd_bus_message, MessageUnref>;

// sd-bus reports failures as negative errno values, such as -ENOTCONN, so the sign is turned
// before the lookup.
std::string reason(int negativeErrno) {
    return std::strerror(-negativeErrno);
}

int onReply(sd_bus_message* reply, void* userdata, sd_bus_error*) {
    const auto* handler = static_cast<const DesktopNotifications::FailureHandler*>(userdata);
    // Calling an empty std::function throws, so a caller that passed no handler is skipped here.
    if (sd_bus_message_is_method_error(reply, nullptr) && *handler) {
        const sd_bus_error* error = sd_bus_message_get_error(reply);
        (*handler)(error != nullptr && error->message != nullptr ? error->message
                   : error != nullptr && error->name != nullptr  ? error->name
                                                                 : "an unnamed error");
    }
    return 0;
}

}  // namespace

bool DesktopNotifications::notify(SessionBus& bus, const std::string& summary,
                                  const std::string& body, FailureHandler onRefusal,
                                  std::string* failure) {
    auto fail = [&](int result) {
        if (failure != nullptr) {
            *failure = reason(result);
        }
        return false;
    };
    sd_bus_message* raw = nullptr;
    int result =
        sd_bus_message_new_method_call(bus.get(), &raw, kService, kPath, kInterface, "Notify");
    if (result < 0) {
        return fail(result);
    }
    // Owned from here on, so that each return below gives the reference back.
    Message call(raw);
    // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints,
    // expire_timeout).
    result = sd_bus_message_append(call.get(), "susssasa{sv}i", kApplicationName, 0u, kIcon,
                                   summary.c_str(), body.c_str(), 0, 1, "desktop-entry", "s",
                                   kDesktopEntry, kServerDefaultTimeout);
    if (result < 0) {
        return fail(result);
    }
    // The pending call belongs to the connection and owns the handler: both
    // go once the answer was handled, or with the connection.
    auto handler = std::make_unique<FailureHandler>(std::move(onRefusal));
    sd_bus_slot* slot = nullptr;
    result = sd_bus_call_async(bus.get(), &slot, call.get(), onReply, handler.get(), 0);
    if (result < 0) {
        return fail(result);
    }
    sd_bus_slot_set_destroy_callback(
        slot, [](void* userdata) { delete static_cast<FailureHandler*>(userdata); });
    // Let go only now that the slot's callback will delete it; before this point an early return
    // still frees it here.
    handler.release();
    // A floating slot is kept alive by the connection, so this function can drop its own reference
    // without cancelling the call.
    sd_bus_slot_set_floating(slot, 1);
    sd_bus_slot_unref(slot);
    return bus.flush(failure);
}

}  // namespace tollmeter
