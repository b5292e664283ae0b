#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "tests/support/ChildProcess.h"

namespace tollmeter::test {

// A session bus of the test's own: a dbus-daemon on a socket in a fresh
// temporary folder, with a configuration that starts no services (nothing
// of the machine answers on it), ended and removed at the end.
class SessionBusDaemon {
public:
    // The dbus-daemon program, nullopt when it is not installed (package
    // dbus-daemon).
    static std::optional<std::filesystem::path> program();

    // Starts the bus and waits until it takes connections. Throws when it
    // cannot be started.
    SessionBusDaemon();
    ~SessionBusDaemon();
    SessionBusDaemon(const SessionBusDaemon&) = delete;
    SessionBusDaemon& operator=(const SessionBusDaemon&) = delete;

    // The bus's address, for DBUS_SESSION_BUS_ADDRESS.
    const std::string& address() const { return m_address; }

private:
    std::filesystem::path m_folder;
    std::unique_ptr<ChildProcess> m_process;
    std::string m_address;
};

}  // namespace tollmeter::test
