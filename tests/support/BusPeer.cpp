/*
 * Pumps an sd-bus connection on a thread, so that handlers run while the test's thread does
 * something else. The connection is opened by the constructor, used by the thread between start()
 * and stop(), and closed only after the thread is joined.
 */
#include "tests/support/BusPeer.h"

#include <systemd/sd-bus.h>

#include <cstring>
#include <stdexcept>

namespace tollmeter::test {

namespace {

// How long the thread waits for the bus before it looks at m_stop again.
constexpr std::uint64_t kWaitMicroseconds = 20 * 1000;

}  // namespace

BusPeer::BusPeer(const std::string& address) {
    int result = sd_bus_new(&m_bus);
    if (result >= 0) {
        result = sd_bus_set_address(m_bus, address.c_str());
    }
    if (result >= 0) {
        result = sd_bus_set_bus_client(m_bus, 1);
    }
    if (result >= 0) {
        result = sd_bus_start(m_bus);
    }
    if (result < 0) {
        // The destructor does not run when a constructor throws, so the connection is released
        // here.
        sd_bus_unref(m_bus);
        throw std::runtime_error("cannot connect to the session bus " + address + ": " +
                                 std::strerror(-result));
    }
}

BusPeer::~BusPeer() {
    stop();
    sd_bus_flush_close_unref(m_bus);
}

void BusPeer::stop() {
    // Not set back to false, so a later start() would serve nothing.
    m_stop = true;
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void BusPeer::start() {
    m_thread = std::thread([this] {
        while (!m_stop) {
            int result = 0;
            // Handles all that is queued before waiting; the bounded wait then lets stop() be
            // noticed within about 20 ms.
            do {
                result = sd_bus_process(m_bus, nullptr);
            } while (result > 0);
            if (result < 0) {
                return;
            }
            sd_bus_wait(m_bus, kWaitMicroseconds);
        }
    });
}

}  // namespace tollmeter::test
