#pragma once

#include <optional>

#include <QString>

namespace tollmeter::ui {

// The application's badge on the desktop's dock or task manager while it
// runs: the launcher entry signal (LauncherEntry in platform/) sent over the
// session bus with QtDBus, as the daemon sends it when the application is
// not running. A badge of 0 shows no number, as on the phone. Qt keeps the
// connection for the life of the process, so the dock keeps the badge.
//
// Without D-Bus support in the build or without a session bus nothing is
// sent and nothing fails. Main thread only.
class LauncherBadge {
public:
    // Shows `badge` on the dock.
    static void show(int badge);

    // The bus to send on: std::nullopt (the default) for the session bus,
    // when the environment names one (DBUS_SESSION_BUS_ADDRESS, or a bus in
    // $XDG_RUNTIME_DIR), a D-Bus address for another bus, an empty text for
    // none.
    static void setBusAddress(std::optional<QString> address);
};

}  // namespace tollmeter::ui
