#pragma once

#include <systemd/sd-bus.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/BusPeer.h"

namespace tollmeter::test {

// One launcher entry signal (com.canonical.Unity.LauncherEntry.Update) as a
// dock receives it.
struct LauncherEntryUpdate {
    std::string sender;                 // the sender's unique name on the bus
    std::string path;                   // the object path it was sent from
    std::string signature;              // of the arguments: "sa{sv}"
    std::string uri;                    // "application://<desktop entry>"
    std::optional<std::int64_t> count;  // "count", when it was an int64 ("x")
    std::optional<bool> countVisible;   // "count-visible", when it was a boolean ("b")
    std::string countType;              // the signature inside each variant
    std::string countVisibleType;
    std::chrono::steady_clock::time_point received;
};

// A dock of the test's own: records every launcher entry signal on the bus,
// from anybody, as KDE Plasma's task manager or Dash to Dock would see it.
// Listens on `peer`'s connection from before the peer is started; the peer
// is stopped before the listener ends.
class LauncherEntryListener {
public:
    explicit LauncherEntryListener(BusPeer& peer);

    std::vector<LauncherEntryUpdate> updates() const;
    // Polls until at least `count` signals arrived; false after the deadline.
    bool waitForUpdates(std::size_t count,
                        std::chrono::milliseconds deadline = std::chrono::seconds(10)) const;

private:
    static int onSignal(sd_bus_message* message, void* userdata, sd_bus_error*);

    BusPeer& m_peer;
    std::vector<LauncherEntryUpdate> m_updates;
};

}  // namespace tollmeter::test
