#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "tests/daemon/DaemonProcess.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestDesktop.h"
#include "tests/support/TestDevice.h"

namespace tollmeter::test {

// The daemon on a desktop of the test's own: a device, a session bus with a
// dock and a notification server on it, and the daemon started on the
// device with that bus as its session bus, in the locale `language`.
class DaemonDesktopTest : public ::testing::Test {
public:
    static constexpr const char* kZone = "Asia/Singapore";

protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the daemon (its log piped) and waits until its first event is
    // over and the dock has heard its badge.
    void startDaemon(const std::string& language = "en_GB.UTF-8");
    void stopDaemon();

    // A finished call recorded by the device tool, as the phone records it;
    // returns once the daemon has handled it and the dock heard its badge.
    void phoneCall(std::int64_t seconds, bool outgoing, const std::string& number = "+6591234567");
    // One more call event that adds no call, after which everything the
    // daemon sent before has arrived (the dock and the server share one
    // connection, and each event ends in a launcher entry signal).
    void settle();

    std::size_t occurrences(const std::string& text);

    std::unique_ptr<TestDevice> device;
    std::unique_ptr<TestDesktop> desktop;
    std::unique_ptr<DaemonProcess> daemon;

private:
    void waitForTheEvent(std::size_t updatesBefore);

    std::unique_ptr<ScopedTimeZone> m_zone;
    std::unique_ptr<ScopedEnvironment> m_environment;
};

}  // namespace tollmeter::test
