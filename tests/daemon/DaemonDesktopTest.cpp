#include "tests/daemon/DaemonDesktopTest.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/SessionBusDaemon.h"

namespace tollmeter::test {

void DaemonDesktopTest::SetUp() {
    if (!SessionBusDaemon::program()) {
        GTEST_SKIP() << "dbus-daemon is not installed (package dbus-daemon)";
    }
    m_zone = std::make_unique<ScopedTimeZone>(kZone);
    device = std::make_unique<TestDevice>("7.1");
    desktop = std::make_unique<TestDesktop>();
}

void DaemonDesktopTest::TearDown() {
    daemon.reset();
    m_environment.reset();
    desktop.reset();
    device.reset();
    m_zone.reset();
}

void DaemonDesktopTest::startDaemon(const std::string& language) {
    ScopedEnvironment::Entries entries = ScopedEnvironment::locale({{"LANG", language}});
    entries.emplace_back("DBUS_SESSION_BUS_ADDRESS", desktop->address());
    // The environment of a daemon before gives its values back first.
    m_environment.reset();
    m_environment = std::make_unique<ScopedEnvironment>(entries);
    const std::size_t before = desktop->dock().updates().size();
    daemon = std::make_unique<DaemonProcess>(device->root(), kZone, std::vector<std::string>{},
                                             ChildProcess::Errors::Piped);
    ASSERT_TRUE(daemon->waitUntilWaiting()) << daemon->output() << daemon->errors();
    waitForTheEvent(before);
}

void DaemonDesktopTest::stopDaemon() {
    daemon->interrupt();
    ASSERT_TRUE(daemon->waitForExit().has_value());
    daemon.reset();
}

void DaemonDesktopTest::waitForTheEvent(std::size_t updatesBefore) {
    ASSERT_TRUE(desktop->dock().waitForUpdates(updatesBefore + 1))
        << daemon->output() << daemon->errors();
    ASSERT_TRUE(daemon->waitUntilIdle()) << daemon->output();
}

void DaemonDesktopTest::phoneCall(std::int64_t seconds, bool outgoing, const std::string& number) {
    const std::size_t before = desktop->dock().updates().size();
    const ChildProcess::Finished call = ChildProcess::run(
        ChildProcess::binary("tollphone"),
        {"call", number, "--duration", std::to_string(seconds),
         outgoing ? "--outgoing" : "--incoming"},
        {"TOLLMETER_DEVICE_ROOT=" + device->root().string(), std::string("TZ=") + kZone});
    ASSERT_EQ(call.status, 0) << call.out << call.err;
    waitForTheEvent(before);
}

void DaemonDesktopTest::settle() {
    const std::size_t before = desktop->dock().updates().size();
    touchHistory(device->historyPath());
    waitForTheEvent(before);
}

std::size_t DaemonDesktopTest::occurrences(const std::string& text) {
    const std::string& log = daemon->errors();
    std::size_t count = 0;
    for (std::size_t at = log.find(text); at != std::string::npos;
         at = log.find(text, at + text.size())) {
        ++count;
    }
    return count;
}

}  // namespace tollmeter::test
