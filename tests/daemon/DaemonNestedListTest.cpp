// Property lists nested far deeper than any real one, and a badge file that
// cannot be read: the daemon keeps running through every call event, leaves
// the file as it is, and tells it once.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "platform/BadgeStore.h"
#include "platform/Clock.h"
#include "platform/DevicePaths.h"
#include "tests/daemon/DaemonProcess.h"
#include "tests/support/NestedPropertyList.h"
#include "tests/support/TestDevice.h"

namespace tollmeter::test {

namespace {

constexpr TimePoint kDay = 24 * 60 * 60;
// Deep enough that libplist's recursion ends the program that writes the
// list back.
constexpr std::size_t kDeep = 30000;

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

const std::string kTooDeep =
    ": its dictionaries and arrays nest more than 64 levels deep, which no property list of the "
    "phone does";

struct UnreadableCase {
    const char* name;
    std::function<std::filesystem::path()> file;
    std::function<std::string()> contents;
    // Whether the events set the badge (false: the badge file is the one
    // that cannot be read, and the badge stays as it was).
    bool badgeSet;
    // The lines the daemon logs about it, each once whatever the events.
    std::function<std::vector<std::string>(const std::filesystem::path&)> lines;
};

void PrintTo(const UnreadableCase& c, std::ostream* out) {
    *out << c.name;
}

std::vector<std::string> tooDeep(const std::filesystem::path& path) {
    return {"tollwatch: cannot read the settings file " + path.string() + kTooDeep +
            "; the defaults apply and none are saved\n"};
}

std::string badgeLine(const std::filesystem::path& path, const std::string& reason) {
    return "tollwatch: cannot set the badge, which stays as it was: the badge store " +
           path.string() + " is left as it is: " + reason + "\n";
}

std::vector<std::string> badgeUnreadable(const std::filesystem::path& path) {
    return {badgeLine(path, "it is not a property list")};
}

std::vector<std::string> deepBadges(const std::filesystem::path& path) {
    return {badgeLine(path, kTooDeep.substr(2))};
}

const UnreadableCase kCases[] = {
    {"SettingsNestedXml", [] { return DevicePaths::settingsFile(); },
     [] { return nestedPropertyList(ListForm::Xml, kDeep); }, true, tooDeep},
    {"SettingsNestedBinary", [] { return DevicePaths::settingsFile(); },
     [] { return nestedPropertyList(ListForm::Binary, kDeep); }, true, tooDeep},
    {"BadgesNestedXml", [] { return DevicePaths::badgeStore(); },
     [] {
         return nestedPropertyList(
             ListForm::Xml, kDeep,
             "<key>" + std::string(BadgeStore::kBundleIdentifier) + "</key><string>41</string>");
     },
     false, deepBadges},
    {"BadgesNestedBinary", [] { return DevicePaths::badgeStore(); },
     [] { return nestedPropertyList(ListForm::Binary, kDeep); }, false, deepBadges},
    {"BadgesGarbage", [] { return DevicePaths::badgeStore(); },
     [] { return garbageBytes(2048, 11); }, false, badgeUnreadable},
};

}  // namespace

class DaemonUnreadableList : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(DaemonUnreadableList, RunsThroughEveryEventLeavesTheFileAndTellsItOnce) {
    const UnreadableCase& c = GetParam();
    TestDevice device("7.1");
    const TimePoint now = Clock::now();
    device.addCall("+6591110001", now - 3 * kDay, 61, false);
    const std::filesystem::path path = c.file();
    const std::string contents = c.contents();
    device.writeFile(path, contents);
    const std::optional<std::string> badgeBefore = badge();

    DaemonProcess daemon(device.root(), "UTC", {}, ChildProcess::Errors::Piped);
    ASSERT_TRUE(daemon.waitUntilWaiting()) << daemon.output() << daemon.errors();
    for (int call = 1; call <= 3; ++call) {
        const std::size_t done = daemon.eventsDone();
        device.addCall("+659111000" + std::to_string(call + 1), now - kDay + call * 600, 60, false);
        ASSERT_TRUE(daemon.waitForEventsDone(done + 1)) << daemon.output() << daemon.errors();
        ASSERT_TRUE(daemon.waitUntilIdle());
        ASSERT_TRUE(daemon.running()) << daemon.errors();
        EXPECT_EQ(readBytes(path), contents) << "after call " << call;
        // The defaults count every call: 61 s and then a minute each.
        EXPECT_EQ(badge(),
                  c.badgeSet ? std::optional<std::string>(std::to_string(call + 2)) : badgeBefore)
            << "after call " << call;
    }
    EXPECT_EQ(device.storeRows().size(), 4u);
    for (const std::string& line : c.lines(path)) {
        EXPECT_EQ(occurrences(daemon.errors(), line), 1u) << line << "\nin:\n" << daemon.errors();
    }
}

INSTANTIATE_TEST_SUITE_P(Files, DaemonUnreadableList, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<UnreadableCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace tollmeter::test
