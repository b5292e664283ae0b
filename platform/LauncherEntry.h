#pragma once

#include <cstdint>
#include <string>

namespace tollmeter {

class SessionBus;

// The application's entry in the desktop's dock or task manager, told
// through the launcher entry signal that KDE Plasma's task manager, Ubuntu's
// dock, Dash to Dock and Plank read: com.canonical.Unity.LauncherEntry.Update
// with the application's desktop entry as a URI and a dictionary of the
// properties it changes ("count" a 64-bit integer, "count-visible" a
// boolean). A dock keeps what it was told until the sender leaves the bus.
class LauncherEntry {
public:
    static constexpr const char* kApplicationUri = "application://tollmeter.desktop";
    static constexpr const char* kObjectPath = "/io/github/tollmeter/LauncherEntry";
    static constexpr const char* kInterface = "com.canonical.Unity.LauncherEntry";
    static constexpr const char* kUpdate = "Update";
    static constexpr const char* kCount = "count";
    static constexpr const char* kCountVisible = "count-visible";

    // Shows `count` on the application's icon, or (visible false) no
    // number. The signal is written before this returns. False when it
    // cannot be sent, with `failure` (when given) saying why.
    static bool update(SessionBus& bus, std::int64_t count, bool visible,
                       std::string* failure = nullptr);
};

}  // namespace tollmeter
