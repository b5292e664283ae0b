// init: the device that the tool creates, its refusal to overwrite one and
// the recreation from scratch with --force.

#include <gtest/gtest.h>
#include <plist/plist.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/CallHelper.h"
#include "platform/AddressBook.h"
#include "platform/BadgeStore.h"
#include "platform/CallHistoryStore.h"
#include "platform/DevicePaths.h"
#include "platform/DeviceRoot.h"
#include "platform/PropertyList.h"
#include "platform/SystemVersion.h"
#include "tests/support/TestDevice.h"
#include "tests/tools/CommandRun.h"
#include "tools/InitCommand.h"

namespace tollmeter::test {

namespace {

// Runs the init command in process, then reads the device root back with SQLite, the property list
// reader and the platform classes, so that the files on disk are judged and not just the exit
// status. A TestDevice must exist before init() is called, because the arguments name no root and
// the command works in the one that the TestDevice provides. The parameterised tests repeat the
// creation for several versions; the plain ones cover the default version, the refusal and
// --force. Calls and contacts are added through the TestDevice after init has made the databases.
CommandOutcome init(const std::vector<std::string>& args) {
    return runCommand<tools::InitCommand>(args);
}

// Returns the column names in table order. A missing database or table gives an empty list, so the
// caller's comparison fails instead of the helper. Opening read-only also keeps SQLite from
// creating a missing file, which would spoil later checks for existence.
std::vector<std::string> columnsOf(const std::filesystem::path& db, const std::string& table) {
    std::vector<std::string> columns;
    sqlite3* handle = nullptr;
    sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* info = nullptr;
    const std::string sql = "PRAGMA table_info(" + table + ")";
    if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &info, nullptr) == SQLITE_OK) {
        while (sqlite3_step(info) == SQLITE_ROW) {
            // Field 1 of a table_info row is the column's name. SQLite's pointer lasts only until
            // the next step, hence the copy into a string.
            columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(info, 1)));
        }
    }
    // The statement goes first: sqlite3_close refuses to close a connection that still has one. If
    // the prepare failed, info is null and finalizing it does nothing.
    sqlite3_finalize(info);
    sqlite3_close(handle);
    return columns;
}

bool contains(const std::vector<std::string>& items, const std::string& item) {
    return std::find(items.begin(), items.end(), item) != items.end();
}

void writeText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

struct VersionCase {
    std::string version;
    // A view, so it must refer to text that outlives the test run, as the DevicePaths constants
    // do. It is a path on the device, to be passed through DeviceRoot::resolve before use.
    std::string_view historyDevicePath;
    // Whether the history's call table must have a face_time_data column; false means that it must
    // be absent.
    bool faceTime;
};

class InitVersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(InitVersionTest, CreatesEveryFileOfTheDevice) {
    const VersionCase& param = GetParam();
    // With install off the root starts empty, so whatever is found below was put there by init.
    TestDevice device(param.version, /*install=*/false);

    const CommandOutcome result = init({"--version", param.version});

    ASSERT_EQ(result.status, tools::kExitOk) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_NE(result.out.find(param.version), std::string::npos) << result.out;
    EXPECT_EQ(SystemVersion::systemVersion(), param.version);
    EXPECT_TRUE(std::filesystem::is_directory(DevicePaths::dataFolder()));
    // The data folder is empty: the programs seed it at their start.
    EXPECT_TRUE(std::filesystem::is_empty(DevicePaths::dataFolder()));

    // The installed bundle's seeds.
    EXPECT_EQ(columnsOf(DevicePaths::seedCallStore(), "call"),
              (std::vector<std::string>{"address", "date", "duration", "flags", "id"}));
    EXPECT_EQ(TestDevice::queryInt(DevicePaths::seedCallStore(), "SELECT COUNT(*) FROM call"), 0);
    PlistNode settings = PropertyList::readDictionary(DevicePaths::seedSettingsFile());
    // Fatal, because the next line hands the node to libplist. An empty dictionary passes; an
    // unreadable file does not.
    ASSERT_TRUE(settings);
    EXPECT_EQ(plist_dict_get_size(static_cast<plist_t>(settings.get())), 0u);

    // The history at the version's place, with the version's columns.
    const std::filesystem::path history = DeviceRoot::resolve(param.historyDevicePath);
    EXPECT_EQ(CallHistoryStore::pathFor(param.version), history);
    const std::vector<std::string> columns = columnsOf(history, "call");
    // Only presence is checked here, so further columns are allowed, unlike in the seed store,
    // whose list must match exactly.
    for (const char* column : {"ROWID", "address", "date", "duration", "flags", "id"}) {
        EXPECT_TRUE(contains(columns, column)) << column;
    }
    EXPECT_EQ(contains(columns, "face_time_data"), param.faceTime);
    EXPECT_EQ(TestDevice::queryInt(history, "SELECT COUNT(*) FROM call"), 0);
    // The location that this version must not use: for 3.1.3 it is kCallHistoryFrom4, for 7.1
    // kCallHistoryBefore4. This catches an init that writes both.
    const std::string otherPath(param.historyDevicePath == DevicePaths::kCallHistoryFrom4
                                    ? DevicePaths::kCallHistoryBefore4
                                    : DevicePaths::kCallHistoryFrom4);
    EXPECT_FALSE(std::filesystem::exists(DeviceRoot::resolve(otherPath)));

    EXPECT_TRUE(contains(columnsOf(DevicePaths::addressBook(), "ABPerson"), "Organization"));
    EXPECT_TRUE(contains(columnsOf(DevicePaths::addressBook(), "ABMultiValue"), "record_id"));
    EXPECT_EQ(AddressBook::load(DevicePaths::addressBook(), "SG")->personCount(), 0u);
}

TEST_P(InitVersionTest, DeviceWorksWithTheEngine) {
    const VersionCase& param = GetParam();
    TestDevice device(param.version, /*install=*/false);
    ASSERT_EQ(init({"--version", param.version}).status, tools::kExitOk);

    // Init leaves the data folder empty, so the store has to be seeded before the engine copies
    // calls into it.
    device.seed();
    device.addCall("+65 9123 4567", 1000, 60, /*outgoing=*/false);
    device.addCall("91234567", 2000, 30, /*outgoing=*/true);
    std::vector<TimePoint> watermarks;

    ASSERT_EQ(CallHelper::copyRCallFrom(0, 0, watermarks), CallHelper::kSyncOK);
    // Rows read address|date|duration|flags. The number keeps its spaces and prefix, and the flags
    // are 4 for the incoming call and 5 for the outgoing one.
    EXPECT_EQ(device.storeRows(),
              (std::vector<std::string>{"+65 9123 4567|1000|60|4", "91234567|2000|30|5"}));
}

// 3.1.3 and 4.0 lie on either side of the path change, 6.1 and 7.1 on either side of the column
// change. 10.2 catches a comparison of versions as text, which would sort it before 4.0.
INSTANTIATE_TEST_SUITE_P(
    Versions, InitVersionTest,
    ::testing::Values(VersionCase{"3.1.3", DevicePaths::kCallHistoryBefore4, false},
                      VersionCase{"4.0", DevicePaths::kCallHistoryFrom4, false},
                      VersionCase{"6.1", DevicePaths::kCallHistoryFrom4, false},
                      VersionCase{"7.1", DevicePaths::kCallHistoryFrom4, true},
                      VersionCase{"10.2", DevicePaths::kCallHistoryFrom4, true}),
    [](const auto& param) {
        // GoogleTest accepts only letters, digits and underscores in these names, so 10.2 becomes
        // V10_2.
        std::string name = "V" + param.param.version;
        std::replace(name.begin(), name.end(), '.', '_');
        return name;
    });

TEST(InitCommandTest, DefaultVersionIs71) {
    TestDevice device("7.1", /*install=*/false);
    ASSERT_EQ(init({}).status, tools::kExitOk);
    EXPECT_EQ(SystemVersion::systemVersion(), "7.1");
    EXPECT_TRUE(std::filesystem::exists(CallHistoryStore::pathFor("7.1")));
}

TEST(InitCommandTest, RefusesAnExistingDeviceAndLeavesItAlone) {
    TestDevice device("7.1", /*install=*/false);
    ASSERT_EQ(init({}).status, tools::kExitOk);
    device.addCall("91234567", 1000, 60, /*outgoing=*/true);

    // Asks for another version than the installed one, so that an overwrite would show in the
    // version as well as in the lost call.
    const CommandOutcome again = init({"--version", "6.1"});

    EXPECT_EQ(again.status, tools::kExitFailure);
    EXPECT_EQ(again.out, "");
    EXPECT_TRUE(again.err.starts_with("tollphone: init: a device already exists"));
    EXPECT_EQ(std::count(again.err.begin(), again.err.end(), '\n'), 1);
    EXPECT_EQ(SystemVersion::systemVersion(), "7.1");
    EXPECT_EQ(TestDevice::queryInt(device.historyPath(), "SELECT COUNT(*) FROM call"), 1);
}

TEST(InitCommandTest, ADataFolderAloneCountsAsADevice) {
    TestDevice device("7.1", /*install=*/false);
    std::filesystem::create_directories(DevicePaths::dataFolder());

    EXPECT_EQ(init({}).status, tools::kExitFailure);
    // The refusal must come before the first write: no version file may appear beside the lone
    // data folder.
    EXPECT_FALSE(std::filesystem::exists(DevicePaths::systemVersion()));
}

TEST(InitCommandTest, ForceRecreatesTheDeviceFromScratch) {
    TestDevice device("7.1", /*install=*/false);
    ASSERT_EQ(init({}).status, tools::kExitOk);
    device.addCall("91234567", 1000, 60, /*outgoing=*/true);
    device.addContact("Ann", "Lee", std::nullopt, {"91234567"});
    device.seed();
    ASSERT_TRUE(BadgeStore::setBadge(BadgeStore::kBundleIdentifier, "12"));
    // A file outside the device's known layout: --force has to empty the whole root, not just
    // replace the files that init writes.
    writeText(device.root() / "stray" / "file.txt", "left behind");

    // 3.1.3 keeps its history elsewhere than 7.1, so the old history must be deleted; writing the
    // new one would not cover it.
    const CommandOutcome forced = init({"--force", "--version", "3.1.3"});

    ASSERT_EQ(forced.status, tools::kExitOk) << forced.err;
    EXPECT_EQ(SystemVersion::systemVersion(), "3.1.3");
    EXPECT_FALSE(std::filesystem::exists(CallHistoryStore::pathFor("7.1")));
    EXPECT_EQ(TestDevice::queryInt(CallHistoryStore::pathFor("3.1.3"), "SELECT COUNT(*) FROM call"),
              0);
    EXPECT_EQ(AddressBook::load(DevicePaths::addressBook(), "SG")->personCount(), 0u);
    EXPECT_FALSE(std::filesystem::exists(DevicePaths::callStore()));
    EXPECT_FALSE(BadgeStore::badge(BadgeStore::kBundleIdentifier).has_value());
    EXPECT_FALSE(std::filesystem::exists(device.root() / "stray"));
    EXPECT_TRUE(std::filesystem::exists(DevicePaths::seedCallStore()));
}

TEST(InitCommandTest, ForceRemovesLinksButNotWhatTheyPointTo) {
    TestDevice outside("7.1", /*install=*/false);
    const std::filesystem::path keep = outside.root() / "keep" / "precious.txt";
    writeText(keep, "precious");
    {
        // The inner scope ends this device before the last check, so the linked file must survive
        // its destruction as well as the forced init.
        TestDevice device("7.1", /*install=*/false);
        ASSERT_EQ(init({}).status, tools::kExitOk);
        std::filesystem::create_directory_symlink(keep.parent_path(), device.root() / "link");
        // A second link, deeper in the tree, so that the removal meets links both at the top and
        // while descending.
        std::filesystem::create_directory_symlink(keep.parent_path(),
                                                  DevicePaths::dataFolder() / "inner-link");

        ASSERT_EQ(init({"--force"}).status, tools::kExitOk);

        // symlink_status looks at the link itself. A plain exists() follows it, and would report a
        // leftover link as gone if its target had been deleted.
        EXPECT_FALSE(
            std::filesystem::exists(std::filesystem::symlink_status(device.root() / "link")));
    }
    EXPECT_TRUE(std::filesystem::exists(keep));
}

TEST(InitCommandTest, ForceOnAnEmptyRootSimplyCreates) {
    TestDevice device("6.1", /*install=*/false);
    EXPECT_EQ(init({"--force", "--version", "6.1"}).status, tools::kExitOk);
    EXPECT_EQ(SystemVersion::systemVersion(), "6.1");
}

}  // namespace

}  // namespace tollmeter::test
