#pragma once

#include <functional>
#include <set>
#include <string>

struct sd_bus_slot;

namespace tollmeter {

class SessionBus;

// Tells when another program that showed the application's launcher entry
// (LauncherEntry: the application itself, while it runs) leaves the session
// bus. The docks drop an entry once its sender is gone, so the badge it
// showed vanishes with it; a program that keeps the badge for the
// application while that is not running shows it again when told.
class LauncherEntryWatch {
public:
    // Watches `bus`, which must outlive the watch; `onLeft` runs on the
    // bus's run loop after the round of input in which such a program left
    // (SessionBus::setAfterInput, which the watch takes over).
    LauncherEntryWatch(SessionBus& bus, std::function<void()> onLeft);
    ~LauncherEntryWatch();
    LauncherEntryWatch(const LauncherEntryWatch&) = delete;
    LauncherEntryWatch& operator=(const LauncherEntryWatch&) = delete;

private:
    // The handlers of the bus's messages (sd-bus's types stay in the source).
    struct Handlers;
    friend struct Handlers;

    SessionBus& m_bus;
    std::function<void()> m_onLeft;
    sd_bus_slot* m_updates = nullptr;
    sd_bus_slot* m_owners = nullptr;
    // The other senders of the entry, by their unique names.
    std::set<std::string> m_senders;
    bool m_left = false;
};

}  // namespace tollmeter
