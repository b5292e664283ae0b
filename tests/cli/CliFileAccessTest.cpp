// tollmeter-cli over a device whose files its user may not use: a store or
// settings file it may not read, in a folder it may not enter, of another
// user or a link in its place. Each is named with what is wrong and where;
// none is read. Run by root on the user's device, it reads.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "tests/cli/CliTest.h"
#include "tests/support/AnotherUser.h"
#include "tests/support/ChildProcess.h"

namespace tollmeter::test {

namespace {

// Runs `totals` once for each row of a table and compares the exit status and the whole standard
// error with what the row expects. The test gives the device to one user, makes a folder of
// another user beside it, lets the row's `prepare` spoil one file, and starts the program as the
// owner or as the test's own user. Only after the run does the row's `errors` build the expected
// text, so it can also look at what the run left behind. A spoiled store ends in status 1 without
// output, a spoiled settings file in a warning and figures counted on the defaults.
std::string uid(uid_t value) {
    return "uid " + std::to_string(value);
}

const std::string kOwner = uid(AnotherUser::kOwner);
const std::string kStranger = uid(AnotherUser::kStranger);

struct AccessCase {
    const char* name;
    // Changes the device (given to the owner) as the case has it; the place
    // of another user's files, theirs, is `elsewhere`.
    std::function<void(const TestDevice&, const std::filesystem::path& elsewhere)> prepare;
    // The run is the owner's, or root's.
    bool asRoot;
    // 1 where the store is refused, as there is nothing to count; 0 where only the settings are,
    // as the defaults take their place.
    int status;
    // The whole standard error.
    std::function<std::string(const TestDevice&, const std::filesystem::path& elsewhere)> errors;
};

void PrintTo(const AccessCase& access, std::ostream* out) {
    *out << access.name;
}

// The complete line with its newline: since the test compares for equality, a second message or a
// missing line end fails it too.
std::string storeLine(const TestDevice& device, const std::string& reason) {
    return "tollmeter-cli: cannot read the call store " + device.storePath().string() + ": " +
           reason + "\n";
}

// Differs from the store's line in the word "warning" and in its ending, because the run goes on
// after it.
std::string settingsLine(const TestDevice& device, const std::string& reason) {
    return "tollmeter-cli: warning: cannot read the settings file " +
           device.settingsPath().string() + ": " + reason + "; using the defaults\n";
}

// Mode 0666 lets everybody read the file, so a refusal can only come from whose file it is, not
// from the permission bits.
void giveToStranger(const std::filesystem::path& path) {
    AnotherUser::give(path, AnotherUser::kStranger);
    ::chmod(path.c_str(), 0666);
}

// One reason for the store and the settings, and for a link whose target exists as for one whose
// target does not.
const std::string kLink = "it is a symbolic link, and only a file of its own is used in its place";

const AccessCase kAccessCases[] = {
    {"StoreOfModeZero",
     [](const TestDevice& device, const std::filesystem::path&) {
         ::chmod(device.storePath().c_str(), 0);
     },
     false, 1,
     [](const TestDevice& device, const std::filesystem::path&) {
         // The file is the owner's own and is still refused: without read permission for its
         // owner, the mode shuts out the owner too, unless that is root.
         return storeLine(device, "permission denied: " + kOwner +
                                      " may not read it (it belongs to " + kOwner +
                                      " and has mode 000)");
     }},
    {"DataFolderOfModeZero",
     [](const TestDevice& device, const std::filesystem::path&) {
         ::chmod(device.storePath().parent_path().c_str(), 0);
     },
     false, 1,
     [](const TestDevice& device, const std::filesystem::path&) {
         // The store itself keeps its mode here. The reason has to name the folder, where the way
         // to the store ends, or the user would change the mode of the wrong thing.
         return storeLine(device, "permission denied: " + kOwner + " may not enter the folder " +
                                      device.storePath().parent_path().string() +
                                      " (it belongs to " + kOwner + " and has mode 000)");
     }},
    {"StoreOfAnotherUser",
     [](const TestDevice& device, const std::filesystem::path&) {
         giveToStranger(device.storePath());
     },
     false, 1,
     [](const TestDevice& device, const std::filesystem::path&) {
         return storeLine(device, "it belongs to " + kStranger + ", not to " + kOwner);
     }},
    {"StoreIsALinkToAnotherStore",
     [](const TestDevice& device, const std::filesystem::path& elsewhere) {
         // The copy comes before the removal, which takes away its source. The link then leads to
         // a whole store of mode 0666, so a program that followed it would print figures and end
         // with 0 instead of failing.
         std::filesystem::copy_file(device.storePath(), elsewhere / "voxtally.db");
         giveToStranger(elsewhere / "voxtally.db");
         std::filesystem::remove(device.storePath());
         std::filesystem::create_symlink(elsewhere / "voxtally.db", device.storePath());
     },
     false, 1,
     [](const TestDevice& device, const std::filesystem::path&) {
         return storeLine(device, kLink);
     }},
    {"StoreIsADanglingLink",
     [](const TestDevice& device, const std::filesystem::path& elsewhere) {
         // Nothing is created at the link's target, so the link dangles. An ordinary existence
         // check follows links and would take the store for absent.
         std::filesystem::remove(device.storePath());
         std::filesystem::create_symlink(elsewhere / "new.db", device.storePath());
     },
     false, 1,
     [](const TestDevice& device, const std::filesystem::path& elsewhere) {
         // Checked after the run: the folder has mode 0777, so opening the store through the link
         // with leave to create it could have made this file.
         EXPECT_FALSE(std::filesystem::exists(elsewhere / "new.db"));
         return storeLine(device, kLink);
     }},
    {"SettingsOfAnotherUser",
     [](const TestDevice& device, const std::filesystem::path&) {
         // The same change as for the store, but with status 0: the file is not read and the
         // figures come from the defaults.
         giveToStranger(device.settingsPath());
     },
     false, 0,
     [](const TestDevice& device, const std::filesystem::path&) {
         return settingsLine(device, "it belongs to " + kStranger + ", not to " + kOwner);
     }},
    {"SettingsOfModeZero",
     [](const TestDevice& device, const std::filesystem::path&) {
         ::chmod(device.settingsPath().c_str(), 0);
     },
     false, 0,
     [](const TestDevice& device, const std::filesystem::path&) {
         return settingsLine(device, "permission denied: " + kOwner +
                                         " may not read it (it belongs to " + kOwner +
                                         " and has mode 000)");
     }},
    {"SettingsIsALink",
     [](const TestDevice& device, const std::filesystem::path& elsewhere) {
         // As with the store, the target is complete and readable, so only the link itself can be
         // the reason for the warning.
         std::filesystem::copy_file(device.settingsPath(), elsewhere / "properties.plist");
         giveToStranger(elsewhere / "properties.plist");
         std::filesystem::remove(device.settingsPath());
         std::filesystem::create_symlink(elsewhere / "properties.plist", device.settingsPath());
     },
     false, 0,
     [](const TestDevice& device, const std::filesystem::path&) {
         return settingsLine(device, kLink);
     }},
    {"RootReadsTheUsersDevice", [](const TestDevice&, const std::filesystem::path&) {}, true, 0,
     [](const TestDevice&, const std::filesystem::path&) { return std::string(); }},
};

class CliFileAccessTest : public CliTest, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(CliFileAccessTest, WhatIsWrongAndWhereNothingOfAnotherUserIsRead) {
    if (!AnotherUser::available()) {
        GTEST_SKIP() << AnotherUser::skipReason();
    }
    // Lies under the device's root, on which the order of the next steps depends.
    const std::filesystem::path elsewhere = device.root() / "elsewhere";
    std::filesystem::create_directory(elsewhere);
    // Giving the root takes in what lies under it: the rows of mode 000 expect the store to belong
    // to the owner. So the folder goes to the stranger after this line; the other way round it
    // would end up the owner's.
    AnotherUser::give(device.root(), AnotherUser::kOwner);
    AnotherUser::give(elsewhere, AnotherUser::kStranger);
    ::chmod(elsewhere.c_str(), 0777);
    // Comes after both gifts, or a file that the row gives to the stranger would go back to the
    // owner.
    GetParam().prepare(device, elsewhere);

    const std::filesystem::path program = ChildProcess::binary("tollmeter-cli");
    // The start is given because the program runs on the real clock; JSON gives the check of a
    // successful run a key to look for.
    const std::vector<std::string> arguments = {"totals", "--from", "2026-03-01", "--json"};
    const Outcome outcome = GetParam().asRoot
                                ? ChildProcess::run(program, arguments)
                                : AnotherUser::run(AnotherUser::kOwner, program, arguments);
    // The checks are EXPECT, not ASSERT, so that a mismatch does not skip the last line, which
    // opens the data folder again after the row that closed it.
    EXPECT_EQ(outcome.status, GetParam().status);
    EXPECT_EQ(outcome.err, GetParam().errors(device, elsewhere));
    if (GetParam().status != 0) {
        // A refused store must not show up as a total of 0.
        EXPECT_EQ(outcome.out, "");
    } else {
        EXPECT_NE(outcome.out.find("\"total_s\""), std::string::npos) << outcome.out;
    }
    ::chmod(device.storePath().parent_path().c_str(), 0700);
}

INSTANTIATE_TEST_SUITE_P(Files, CliFileAccessTest, ::testing::ValuesIn(kAccessCases),
                         [](const ::testing::TestParamInfo<AccessCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace

}  // namespace tollmeter::test
