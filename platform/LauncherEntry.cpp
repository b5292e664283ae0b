#include "platform/LauncherEntry.h"

#include <systemd/sd-bus.h>

#include <cstring>

#include "platform/SessionBus.h"

namespace tollmeter {

bool LauncherEntry::update(SessionBus& bus, std::int64_t count, bool visible,
                           std::string* failure) {
    const int result =
        sd_bus_emit_signal(bus.get(), kObjectPath, kInterface, kUpdate, "sa{sv}", kApplicationUri,
                           2, kCount, "x", count, kCountVisible, "b", visible ? 1 : 0);
    if (result < 0) {
        if (failure != nullptr) {
            *failure = std::strerror(-result);
        }
        return false;
    }
    return bus.flush(failure);
}

}  // namespace tollmeter
