#include "platform/LauncherEntryWatch.h"

#include <systemd/sd-bus.h>

#include <string_view>
#include <utility>

#include "platform/LauncherEntry.h"
#include "platform/SessionBus.h"

namespace tollmeter {

struct LauncherEntryWatch::Handlers {
    // A launcher entry signal of the application: its sender, unless it is
    // this connection, is noted.
    static int onUpdate(sd_bus_message* message, void* userdata, sd_bus_error*) {
        auto* watch = static_cast<LauncherEntryWatch*>(userdata);
        const char* sender = sd_bus_message_get_sender(message);
        const char* own = nullptr;
        sd_bus_get_unique_name(watch->m_bus.get(), &own);
        if (sender != nullptr && (own == nullptr || std::string_view(sender) != own)) {
            watch->m_senders.insert(sender);
        }
        return 0;
    }

    // A name without an owner any more: one of the senders left.
    static int onOwnerChanged(sd_bus_message* message, void* userdata, sd_bus_error*) {
        auto* watch = static_cast<LauncherEntryWatch*>(userdata);
        const char* name = nullptr;
        const char* before = nullptr;
        const char* after = nullptr;
        if (sd_bus_message_read(message, "sss", &name, &before, &after) >= 0 && name != nullptr &&
            (after == nullptr || *after == '\0') && watch->m_senders.erase(name) > 0) {
            watch->m_left = true;
        }
        return 0;
    }
};

LauncherEntryWatch::LauncherEntryWatch(SessionBus& bus, std::function<void()> onLeft)
    : m_bus(bus), m_onLeft(std::move(onLeft)) {
    // Both matches are in place before anything this connection sends
    // reaches anybody: the bus takes a connection's messages in order. A
    // sender's signal therefore always comes before the news of its leaving.
    const std::string updates = std::string("type='signal',interface='") +
                                LauncherEntry::kInterface + "',member='" + LauncherEntry::kUpdate +
                                "',arg0='" + LauncherEntry::kApplicationUri + "'";
    sd_bus_add_match_async(m_bus.get(), &m_updates, updates.c_str(), &Handlers::onUpdate, nullptr,
                           this);
    sd_bus_add_match_async(m_bus.get(), &m_owners,
                           "type='signal',sender='org.freedesktop.DBus',"
                           "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg2=''",
                           &Handlers::onOwnerChanged, nullptr, this);
    m_bus.setAfterInput([this] {
        if (m_left) {
            m_left = false;
            // Last: the handler may end the connection, and this watch.
            const std::function<void()> onLeftNow = m_onLeft;
            onLeftNow();
        }
    });
}

LauncherEntryWatch::~LauncherEntryWatch() {
    m_bus.setAfterInput(nullptr);
    sd_bus_slot_unref(m_updates);
    sd_bus_slot_unref(m_owners);
}

}  // namespace tollmeter
