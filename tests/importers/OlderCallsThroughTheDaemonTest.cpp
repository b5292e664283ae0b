// Calls that reach the history of a device in use dated days or months
// before the calls the daemon already copied: an import of an old call log,
// calls recorded by a phone whose clock ran behind while the daemon was
// down. The daemon copies each into the call store once.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "platform/Clock.h"
#include "tests/daemon/DaemonProcess.h"
#include "tests/importers/ImportTestSupport.h"
#include "tests/support/ChildProcess.h"

namespace tollmeter::test {

namespace {

constexpr TimePoint kDay = 24 * 60 * 60;

// The device tool as a process of its own, as the owner runs it.
ChildProcess::Finished tollphoneProcess(const std::vector<std::string>& args) {
    return ChildProcess::run(ChildProcess::binary("tollphone"), args);
}

// A call recorded by the phone at `date`, as the store must come to hold it.
std::string recordCall(const std::string& number, TimePoint date, std::int64_t duration,
                       bool outgoing) {
    const ChildProcess::Finished done = tollphoneProcess(
        {"call", number, "--duration", std::to_string(duration),
         outgoing ? "--outgoing" : "--incoming", "--at", "@" + std::to_string(date)});
    EXPECT_EQ(done.status, 0) << done.err;
    return storeRow(number, date, duration, outgoing);
}

// Waits until the store holds exactly `expected` (in any order) and the
// daemon has come to rest, then checks that a further call event copies
// nothing twice.
void expectStoreBecomes(DaemonProcess& daemon, const TestDevice& device,
                        const std::vector<std::string>& expected) {
    EXPECT_TRUE(daemon.waitFor([&] { return device.storeRows().size() >= expected.size(); }))
        << device.storeRows().size() << " of " << expected.size() << " calls copied\n"
        << daemon.output();
    ASSERT_TRUE(daemon.waitUntilIdle());
    EXPECT_EQ(sorted(device.storeRows()), sorted(expected));

    const std::size_t done = daemon.eventsDone();
    touchHistory(device.historyPath());
    ASSERT_TRUE(daemon.waitForEventsDone(done + 1)) << daemon.output();
    ASSERT_TRUE(daemon.waitUntilIdle());
    EXPECT_EQ(sorted(device.storeRows()), sorted(expected));
}

}  // namespace

// An Android call log of two calls from two months ago imported after the
// daemon copied a call of each direction of today.
TEST(OlderCallsThroughTheDaemon, AnImportOfCallsFromTwoMonthsAgoReachesTheStoreOnce) {
    TestDevice device("7.1");
    DaemonProcess daemon(device.root(), "UTC");
    ASSERT_TRUE(daemon.waitUntilWaiting()) << daemon.output();

    const TimePoint now = Clock::now();
    std::vector<std::string> expected{recordCall("+6591234567", now - 120, 60, false),
                                      recordCall("+6591234568", now - 60, 20, true)};
    expectStoreBecomes(daemon, device, expected);

    const TimePoint first = now - 61 * kDay;
    const TimePoint second = now - 60 * kDay;
    auto line = [](const std::string& number, TimePoint date, int duration, int type) {
        return "  <call number=\"" + number + "\" duration=\"" + std::to_string(duration) +
               "\" date=\"" + std::to_string(date * 1000) + "\" type=\"" + std::to_string(type) +
               "\" presentation=\"1\" contact_name=\"(Unknown)\" />\n";
    };
    const std::string xml =
        "<?xml version='1.0' encoding='UTF-8' standalone='yes' ?>\n"
        "<calls count=\"2\" backup_set=\"b1\" backup_date=\"1700001000000\">\n" +
        line("+6598765432", first, 300, 1) + line("+6598765433", second, 125, 2) + "</calls>\n";
    const std::filesystem::path file = writeInput(device, "calls.xml", xml);
    const ChildProcess::Finished import =
        tollphoneProcess({"import", "android-xml", file.string()});
    ASSERT_EQ(import.status, 0) << import.err;
    EXPECT_NE(import.out.find("added 2 calls"), std::string::npos) << import.out;
    expected.push_back(storeRow("+6598765432", first, 300, false));
    expected.push_back(storeRow("+6598765433", second, 125, true));
    expectStoreBecomes(daemon, device, expected);
    EXPECT_TRUE(daemon.running());
}

// The phone's clock ran three days behind while the daemon was down: the
// calls it recorded then are dated three days before the watermarks.
TEST(OlderCallsThroughTheDaemon, CallsMadeWhileTheClockRanBehindAndTheDaemonWasDownReachTheStore) {
    TestDevice device("7.1");
    const TimePoint now = Clock::now();
    std::vector<std::string> expected;
    {
        DaemonProcess daemon(device.root(), "UTC");
        ASSERT_TRUE(daemon.waitUntilWaiting()) << daemon.output();
        expected.push_back(recordCall("+6591234567", now - 120, 45, true));
        expected.push_back(recordCall("+6591234568", now - 60, 15, false));
        expectStoreBecomes(daemon, device, expected);
        daemon.interrupt();
        ASSERT_TRUE(daemon.waitForExit().has_value());
    }

    const TimePoint behind = now - 3 * kDay;
    for (int i = 0; i < 5; ++i) {
        expected.push_back(
            recordCall("+659876543" + std::to_string(i), behind + i * 300, 30 + i, i % 2 == 0));
    }
    DaemonProcess daemon(device.root(), "UTC");
    ASSERT_TRUE(daemon.waitUntilWaiting()) << daemon.output();
    expectStoreBecomes(daemon, device, expected);
}

}  // namespace tollmeter::test
