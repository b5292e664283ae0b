#pragma once

#include <functional>
#include <string>

namespace tollmeter {

class SessionBus;

// Desktop notifications (org.freedesktop.Notifications on the session bus)
// of the application: named "Tollmeter", with its icon and its desktop
// entry, by which the desktop lets the owner turn them off in its own
// notification settings.
class DesktopNotifications {
public:
    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";
    static constexpr const char* kInterface = "org.freedesktop.Notifications";
    static constexpr const char* kApplicationName = "Tollmeter";
    static constexpr const char* kIcon = "tollmeter";
    static constexpr const char* kDesktopEntry = "tollmeter";

    using FailureHandler = std::function<void(const std::string& failure)>;

    // Asks the notification server to show a notification; the call is
    // written before this returns, without waiting for the server. False
    // when it cannot be sent, with `failure` (when given) saying why; a
    // server that answers with an error (or none that answers) is told to
    // `onRefusal` later, on the bus's run loop.
    static bool notify(SessionBus& bus, const std::string& summary, const std::string& body,
                       FailureHandler onRefusal, std::string* failure = nullptr);
};

}  // namespace tollmeter
