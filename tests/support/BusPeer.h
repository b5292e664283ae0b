#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

struct sd_bus;

namespace tollmeter::test {

// A connection of the test's own to a session bus (sd-bus), served on a
// thread of its own once started, so that it answers and records while the
// test waits for something else. What it sets up on the bus (matches,
// objects, names) is done before start(); the handlers then run on the
// thread and share what they record under mutex().
class BusPeer {
public:
    // Connects to the bus at `address`. Throws when it cannot.
    explicit BusPeer(const std::string& address);
    ~BusPeer();
    BusPeer(const BusPeer&) = delete;
    BusPeer& operator=(const BusPeer&) = delete;

    sd_bus* bus() const { return m_bus; }
    std::mutex& mutex() const { return m_mutex; }

    // Serves the connection on the thread until stop() or the end of the
    // object.
    void start();
    // Ends the thread: an owner whose handlers use its own members stops it
    // first thing in its destructor.
    void stop();

private:
    sd_bus* m_bus = nullptr;
    mutable std::mutex m_mutex;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace tollmeter::test
