// Damaged files: the daemon keeps running, sets the badge from what it can
// read, and never rewrites the damaged file.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "platform/Clock.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsKeys.h"
#include "tests/daemon/DaemonProcess.h"
#include "tests/support/StoreDamage.h"
#include "tests/support/TestDevice.h"

namespace tollmeter::test {

namespace {

constexpr TimePoint kDay = 24 * 60 * 60;

void appendBytes(const std::filesystem::path& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

enum class Damaged { Settings, Store, History };

struct DamageCase {
    const char* name;
    Damaged file;
    // The badge after the first event, and after the test pokes the daemon
    // (a new call, or more garbage when the history itself is damaged);
    // nullopt where no badge is set.
    std::optional<std::string> badge;
    std::optional<std::string> badgeAfterPoke;
};

void PrintTo(const DamageCase& damage, std::ostream* out) {
    *out << damage.name;
}

}  // namespace

class DaemonDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DaemonDamage, KeepsRunningAndLeavesTheDamagedFileAlone) {
    const DamageCase& damage = GetParam();
    TestDevice device("7.1");
    const TimePoint now = Clock::now();
    device.addCall("+6591110001", now - 3 * kDay, 61, false);
    device.addCall("+6591110002", now - 2 * kDay, 30, true);

    std::filesystem::path target;
    switch (damage.file) {
        case Damaged::Settings:
            target = device.settingsPath();
            break;
        case Damaged::Store:
            target = device.storePath();
            break;
        case Damaged::History:
            // The store already holds two calls of its own: 100 + 50 seconds.
            device.seed();
            TestDevice::exec(device.storePath(),
                             "insert into call (address, date, duration, flags, id) values "
                             "('+6591110003', " +
                                 std::to_string(now - 4 * kDay) + ", 100, 4, 1), ('+6591110004', " +
                                 std::to_string(now - 4 * kDay + 300) + ", 50, 5, 2)");
            target = device.historyPath();
            break;
    }
    std::string contents = garbageBytes(4096, 7);
    device.writeFile(target, contents);

    DaemonProcess daemon(device.root(), "UTC");
    ASSERT_TRUE(daemon.waitUntilWaiting()) << daemon.output();
    EXPECT_EQ(badge(), damage.badge);
    EXPECT_EQ(readBytes(target), contents);

    const std::size_t done = daemon.eventsDone();
    if (damage.file == Damaged::History) {
        const std::string more = garbageBytes(1024, 8);
        appendBytes(target, more);
        contents += more;
    } else {
        device.addCall("+6591110005", now - kDay, 60, false);
    }
    ASSERT_TRUE(daemon.waitForEventsDone(done + 1)) << daemon.output();
    ASSERT_TRUE(daemon.waitUntilIdle());
    EXPECT_TRUE(daemon.running());
    EXPECT_EQ(badge(), damage.badgeAfterPoke);
    EXPECT_EQ(readBytes(target), contents);

    switch (damage.file) {
        case Damaged::Settings:
            // No watermark could be kept, yet no call is copied twice.
            EXPECT_EQ(device.storeRows().size(), 3u);
            break;
        case Damaged::Store: {
            SettingsFile settings = SettingsFile::loadFrom(device.settingsPath());
            EXPECT_FALSE(settings.contains(SettingsKeys::kLastSyncRDate));
            EXPECT_FALSE(settings.contains(SettingsKeys::kLastSyncSDate));
            EXPECT_EQ(settings.integerValue(SettingsKeys::kBadgeType), 0);
            break;
        }
        case Damaged::History:
            EXPECT_EQ(device.storeRows().size(), 2u);
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, DaemonDamage,
    ::testing::Values(
        // Defaults: badge type 0 over everything since 1970: 61 + 30, then + 60.
        DamageCase{"SettingsFileGarbage", Damaged::Settings, "2", "3"},
        // Nothing can be counted: no figure of a part, so no badge is set.
        DamageCase{"CallStoreGarbage", Damaged::Store, std::nullopt, std::nullopt},
        // What the store holds: 100 + 50 seconds.
        DamageCase{"HistoryGarbage", Damaged::History, "3", "3"}),
    [](const ::testing::TestParamInfo<DamageCase>& param) { return param.param.name; });

// A store whose calls cannot all be read gives no badge figure: the badge
// the daemon set last stays, and the log says why.
TEST(DaemonReadFailure, KeepsTheBadgeItHadWhenTheStoreCannotBeReadToTheEnd) {
    TestDevice device("7.1");
    device.seed();
    const TimePoint now = Clock::now();
    device.writeSettings(
        {{"cyclemode", "<string>Y</string>"},
         {"cycleday", "<string>" + std::to_string(billingDayWellInsideCycle(now)) + "</string>"}});
    // Three thousand calls of a minute each in the past two days and a bit,
    // so that the date index spans many pages of the cycle.
    TestDevice::exec(device.storePath(),
                     "with recursive n(i) as (select 0 union all select i + 1 from n where i < "
                     "2999) insert into call (address, date, duration, flags, id) select '+6591' "
                     "|| (100000 + i % 50), " +
                         std::to_string(now - 3600 - 2999 * 60) +
                         " + i * 60, 60, 4 + i % 2, i from n");
    DaemonProcess daemon(device.root(), "UTC", {}, ChildProcess::Errors::Piped);
    ASSERT_TRUE(daemon.waitUntilWaiting()) << daemon.output();
    ASSERT_EQ(badge(), "3000");

    const std::size_t done = daemon.eventsDone();
    StoreDamage::zeroMiddleLeafPage(device.storePath(), "call_date");
    device.addCall("+6591110005", now - 60, 60, false);
    ASSERT_TRUE(daemon.waitForEventsDone(done + 1)) << daemon.output();
    ASSERT_TRUE(daemon.waitUntilIdle());
    EXPECT_TRUE(daemon.running());
    EXPECT_EQ(badge(), "3000") << "no badge of a part of the calls";
    EXPECT_NE(daemon.errors().find(
                  "tollwatch: cannot count the badge, which stays as it was: database disk image "
                  "is malformed\n"),
              std::string::npos)
        << daemon.errors();
}

}  // namespace tollmeter::test
