// A daemon killed at any moment (while seeding, syncing, writing the
// settings or setting the badge) and started again loses no call and copies
// none twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/BadgeStore.h"
#include "platform/Clock.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsKeys.h"
#include "tests/daemon/DaemonProcess.h"
#include "tests/support/TestDevice.h"

namespace tollmeter::test {

namespace {

constexpr int kKills = 50;
constexpr unsigned kSeed = 20240611;
constexpr int kMaxCalls = 400;

// The phone, recording calls on its own thread until told to stop.
class Phone {
public:
    explicit Phone(TestDevice& device) : m_device(device) {}
    ~Phone() { stop(); }
    Phone(const Phone&) = delete;
    Phone& operator=(const Phone&) = delete;

    void start() {
        m_thread = std::thread([this] { run(); });
    }
    void stop() {
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

    // Valid after stop().
    const std::vector<std::string>& rows() const { return m_rows; }
    std::int64_t billedSeconds() const { return m_billed; }
    TimePoint latestReceived() const { return m_latestReceived; }
    TimePoint latestSent() const { return m_latestSent; }
    const std::string& error() const { return m_error; }

private:
    void run() {
        std::mt19937 random(kSeed + 1);
        std::uniform_int_distribution<int> pauseMs(0, 25);
        std::uniform_int_distribution<int> duration(1, 400);
        const TimePoint base = Clock::now() - 5 * 24 * 60 * 60;
        try {
            for (int i = 0; i < kMaxCalls && !m_stop; ++i) {
                // Mostly later and later; now and then a call recorded after
                // a later one (call waiting) or in the same second.
                const TimePoint date =
                    base + i * 90 - (i % 5 == 2 ? 100 : 0) - (i % 7 == 4 ? 90 : 0);
                const bool outgoing = random() % 2 == 0;
                const std::int64_t seconds = duration(random);
                const std::string number = "+659300" + std::to_string(1000 + i % 13);
                m_device.addCall(number, date, seconds, outgoing);
                m_rows.push_back(storeRow(number, date, seconds, outgoing));
                // Plan 0 bills every second of a call.
                m_billed += seconds;
                TimePoint& latest = outgoing ? m_latestSent : m_latestReceived;
                latest = std::max(latest, date);
                std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs(random)));
            }
        } catch (const std::exception& e) {
            m_error = e.what();
        }
    }

    TestDevice& m_device;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::vector<std::string> m_rows;
    std::int64_t m_billed = 0;
    TimePoint m_latestReceived = 0;
    TimePoint m_latestSent = 0;
    std::string m_error;
};

}  // namespace

TEST(DaemonCrash, KilledAndRestartedDaemonsCopyEveryCallOnce) {
    TestDevice device("7.1");
    Phone phone(device);
    phone.start();

    std::mt19937 random(kSeed);
    std::uniform_int_distribution<int> delayMs(0, 60);
    for (int kill = 0; kill < kKills; ++kill) {
        DaemonProcess daemon(device.root(), "UTC");
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
        daemon.kill();
        ASSERT_TRUE(daemon.waitForExit().has_value()) << "kill " << kill;
    }
    phone.stop();
    ASSERT_EQ(phone.error(), "");
    ASSERT_FALSE(phone.rows().empty());

    // A clean start syncs everything that is left; nothing changes after it.
    DaemonProcess daemon(device.root(), "UTC");
    ASSERT_TRUE(daemon.waitUntilWaiting()) << daemon.output();

    std::vector<std::string> expected = phone.rows();
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> stored = device.storeRows();
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored.size(), expected.size());
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(BadgeStore::badge(BadgeStore::kBundleIdentifier), minutesUsed(phone.billedSeconds()));

    SettingsFile settings = SettingsFile::loadFrom(device.settingsPath());
    ASSERT_TRUE(settings.readable());
    EXPECT_EQ(settings.integerValue(SettingsKeys::kLastSyncRDate), phone.latestReceived() + 1);
    EXPECT_EQ(settings.integerValue(SettingsKeys::kLastSyncSDate), phone.latestSent() + 1);
}

}  // namespace tollmeter::test
