// tollwatch over the user's own files when they are not the user's: a link
// in the place of the call store, the settings file or the badge store, or
// a file of another user there. None is read or written through; the daemon
// says why. Run by root on a user's device, it changes none of the user's
// files and makes none of its own there. Under umask 000 the folder it makes
// is private.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/BadgeStore.h"
#include "platform/Clock.h"
#include "platform/DevicePaths.h"
#include "tests/daemon/DaemonProcess.h"
#include "tests/support/AnotherUser.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScopedUmask.h"
#include "tests/support/TestDevice.h"

namespace tollmeter::test {

namespace {

// The first two tests build a device owned by one user, put something in the daemon's way, and
// note the bytes of the files at stake. They then run tollwatch through its first call event and
// compare bytes, owners and log with what was there before. The umask test needs no second user
// and looks only at the modes of what the daemon made. Order matters throughout: files are written
// first, ownership is handed over next, and the snapshot comes last before the daemon starts,
// since anything changed later would be taken for the daemon's doing.
constexpr const char* kZone = "Europe/Berlin";

// What a first call event of tollwatch printed and logged.
struct FirstEvent {
    std::string output;
    std::string log;
};

// Runs tollwatch on the device until its first call event is over, as the
// user `uid` (this process's own user without one).
FirstEvent firstEvent(const TestDevice& device, std::optional<uid_t> uid = std::nullopt) {
    const std::filesystem::path daemon = DaemonProcess::executable();
    // With a uid the program started is setpriv, which takes on that user and then runs the daemon
    // named in its arguments. Without one the daemon is started directly and keeps this process's
    // user, which is root in the root test.
    ChildProcess process(
        uid ? AnotherUser::setpriv() : daemon,
        uid ? AnotherUser::arguments(*uid, daemon, {}) : std::vector<std::string>{},
        {"TOLLMETER_DEVICE_ROOT=" + device.root().string(), std::string("TZ=") + kZone});
    // The run loop's line in the output marks the first event as over. The end of the process also
    // ends the wait, so a daemon that stops early does not hold up the test, and what it printed
    // and logged still goes back to the caller's checks.
    const bool waiting = ChildProcess::waitFor([&] {
        return process.output().find(DaemonProcess::kRunLoopStarted) != std::string::npos ||
               !process.running();
    });
    EXPECT_TRUE(waiting) << process.output() << process.errors();
    process.errors();
    return {process.output(), process.errors()};
}

// Uses lstat, so for a symbolic link this is the owner of the link itself and not of the file it
// leads to.
uid_t ownerOf(const std::filesystem::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_uid;
}

// The mask drops the file type and keeps the permission bits with setuid, setgid and sticky: a
// folder whose st_mode is 040700 gives 0700. If lstat fails, info stays zeroed and the result is
// 0, which matches no mode expected here.
unsigned modeOf(const std::filesystem::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

std::string uid(uid_t value) {
    return "uid " + std::to_string(value);
}

const std::string kBadges =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
    "<key>org.example.mail</key><string>3</string>\n</dict>\n</plist>\n";

// The user's device: the data folder seeded, a badge of another
// application, one call in the history an hour ago; given to the owner.
void prepareUsersDevice(TestDevice& device) {
    device.seed();
    device.writeSettings({{"cyclemode", "<string>Y</string>"}});
    device.writeFile(DevicePaths::badgeStore(), kBadges);
    device.addCall("+493012345", Clock::now() - 3600, 61, false);
    // Has to come last: the files above are written by the test's own process and belong to its
    // user until they are handed over here.
    AnotherUser::give(device.root(), AnotherUser::kOwner);
}

// The table of these is built before a test has its TestDevice, so path and line are functions,
// called in the test body once the device exists.
struct KeptFile {
    const char* name;
    std::filesystem::path (*path)();
    // How the daemon's line about it starts.
    std::string (*line)();
};

const KeptFile kKeptFiles[] = {
    {"CallStore", [] { return DevicePaths::callStore(); },
     [] { return "the call store " + DevicePaths::callStore().string() + " takes no calls: "; }},
    {"SettingsFile", [] { return DevicePaths::settingsFile(); },
     [] { return "cannot read the settings file " + DevicePaths::settingsFile().string() + ": "; }},
    {"BadgeStore", [] { return DevicePaths::badgeStore(); },
     [] {
         return "the badge store " + DevicePaths::badgeStore().string() + " is left as it is: ";
     }},
};

void PrintTo(const KeptFile& kept, std::ostream* out) {
    *out << kept.name;
}

// Both links leave the user's path pointing into a second folder; with DanglingLink nothing is
// there yet, so a write through the link would create the file. AnotherUsersFile has no link: the
// file stays in place and only its owner and mode change.
enum class Swap {
    LinkToAnotherUsersFile,
    DanglingLink,
    AnotherUsersFile,  // in a folder everyone may write, as under umask 000
};

std::string swapName(Swap swap) {
    switch (swap) {
        case Swap::LinkToAnotherUsersFile:
            return "LinkToAnotherUsersFile";
        case Swap::DanglingLink:
            return "DanglingLink";
        case Swap::AnotherUsersFile:
            return "AnotherUsersFile";
    }
    return {};
}

void PrintTo(Swap swap, std::ostream* out) {
    *out << swapName(swap);
}

class DaemonSwappedFileTest : public ::testing::TestWithParam<std::tuple<KeptFile, Swap>> {};

TEST_P(DaemonSwappedFileTest, NeitherReadNorWrittenThroughAndTheLogSaysWhy) {
    if (!AnotherUser::available()) {
        GTEST_SKIP() << AnotherUser::skipReason();
    }
    const auto& [kept, swap] = GetParam();
    TestDevice device;
    prepareUsersDevice(device);
    const std::filesystem::path place = kept.path();
    const std::filesystem::path elsewhere = device.root() / "elsewhere";
    // The folder is opened to everyone below, so the permissions would let the daemon create or
    // change the target. If the target stays untouched, that is the daemon's own refusal and not a
    // denied write.
    std::filesystem::create_directory(elsewhere);
    ::chmod(elsewhere.c_str(), 0777);
    const std::filesystem::path target = elsewhere / place.filename();
    switch (swap) {
        case Swap::LinkToAnotherUsersFile:
            // The file moves away first because create_symlink fails on a name that is taken.
            std::filesystem::rename(place, target);
            std::filesystem::create_symlink(target, place);
            break;
        case Swap::DanglingLink:
            std::filesystem::remove(place);
            std::filesystem::create_symlink(target, place);
            break;
        case Swap::AnotherUsersFile:
            std::filesystem::copy_file(place, target);
            ::chmod(place.parent_path().c_str(), 0777);
            break;
    }
    AnotherUser::give(elsewhere, AnotherUser::kStranger);
    const std::filesystem::path theirs = swap == Swap::AnotherUsersFile ? place : target;
    if (swap == Swap::AnotherUsersFile) {
        AnotherUser::give(place, AnotherUser::kStranger);
    }
    // Made writable for everyone for the same reason as the folder. A dangling link has no target,
    // so there is nothing to change.
    if (std::filesystem::exists(theirs)) {
        ::chmod(theirs.c_str(), 0666);
    }
    // Empty for the dangling link, so the comparison after the run then demands that no file has
    // appeared at the target.
    const std::optional<std::string> before = readBytes(theirs);

    const FirstEvent event = firstEvent(device, AnotherUser::kOwner);

    EXPECT_TRUE(readBytes(theirs) == before) << "their file changed\n" << event.log;
    // Equal bytes alone would miss a daemon that puts a new file with the same contents in this
    // place. The new file would belong to the daemon's user, or would no longer be a link.
    if (swap == Swap::AnotherUsersFile) {
        EXPECT_EQ(ownerOf(place), AnotherUser::kStranger);
    } else {
        EXPECT_TRUE(std::filesystem::is_symlink(place));
    }
    const std::string reason =
        swap == Swap::AnotherUsersFile
            ? "it belongs to " + uid(AnotherUser::kStranger) + ", not to " +
                  uid(AnotherUser::kOwner)
            : "it is a symbolic link, and only a file of its own is used in its place";
    EXPECT_NE(event.log.find(kept.line() + reason), std::string::npos) << event.log;
    // The user's call reached no store of another user.
    if (kept.path() == DevicePaths::callStore() && before) {
        EXPECT_EQ(TestDevice::queryInt(theirs, "select count(*) from call"), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, DaemonSwappedFileTest,
                         ::testing::Combine(::testing::ValuesIn(kKeptFiles),
                                            ::testing::Values(Swap::LinkToAnotherUsersFile,
                                                              Swap::DanglingLink,
                                                              Swap::AnotherUsersFile)),
                         [](const ::testing::TestParamInfo<std::tuple<KeptFile, Swap>>& param) {
                             // Three files times three swaps give nine tests, named for example
                             // CallStoreDanglingLink. The two parts have to stay unique together
                             // and free of punctuation, as GoogleTest requires of parameter names.
                             return std::string(std::get<0>(param.param).name) +
                                    swapName(std::get<1>(param.param));
                         });

struct RootCase {
    const char* name;
    // A kept file that the user's device does not have yet, if any.
    std::optional<std::filesystem::path> (*missing)();
};

void PrintTo(const RootCase& root, std::ostream* out) {
    *out << root.name;
}

const RootCase kRootCases[] = {
    {"EveryFileThere", [] { return std::optional<std::filesystem::path>(); }},
    {"NoBadgeStoreYet",
     [] { return std::optional<std::filesystem::path>(DevicePaths::badgeStore()); }},
    {"NoCallStoreYet",
     [] { return std::optional<std::filesystem::path>(DevicePaths::callStore()); }},
};

class DaemonAsRootTest : public ::testing::TestWithParam<RootCase> {};

TEST_P(DaemonAsRootTest, OnTheUsersDeviceItChangesAndMakesNothingAndSaysSo) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root runs a program on another user's device";
    }
    TestDevice device;
    prepareUsersDevice(device);
    const std::optional<std::filesystem::path> missing = GetParam().missing();
    if (missing) {
        // Removed before the snapshot, so its entry in before is empty and the comparison fails if
        // the daemon makes the file.
        std::filesystem::remove(*missing);
    }
    const std::filesystem::path files[] = {DevicePaths::callStore(), DevicePaths::settingsFile(),
                                           DevicePaths::badgeStore()};
    std::vector<std::optional<std::string>> before;
    for (const std::filesystem::path& file : files) {
        before.push_back(readBytes(file));
    }

    // No uid is passed, so the daemon runs as root on files that belong to kOwner.
    const FirstEvent event = firstEvent(device);

    for (size_t i = 0; i < std::size(files); ++i) {
        EXPECT_TRUE(readBytes(files[i]) == before[i]) << files[i] << " changed\n" << event.log;
        if (before[i]) {
            EXPECT_EQ(ownerOf(files[i]), AnotherUser::kOwner) << files[i];
        }
    }
    // Finds files of names the test does not know: whatever root newly makes under the device
    // belongs to root and fails here, even if the three files above are unchanged.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(device.root())) {
        EXPECT_EQ(ownerOf(entry.path()), AnotherUser::kOwner) << entry.path();
    }
    EXPECT_NE(event.log.find(", and a program run as root does not change another user's files"),
              std::string::npos)
        << event.log;
}

INSTANTIATE_TEST_SUITE_P(Devices, DaemonAsRootTest, ::testing::ValuesIn(kRootCases),
                         [](const ::testing::TestParamInfo<RootCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(DaemonUmaskTest, TheBadgeFolderItMakesIsPrivateUnderUmaskZero) {
    TestDevice device;
    device.seed();
    device.addCall("+493012345", Clock::now() - 3600, 61, false);
    // The folder must not come from the seeding, or the mode checked at the end would not be the
    // daemon's choice.
    ASSERT_FALSE(std::filesystem::exists(DevicePaths::badgeStore().parent_path()));
    {
        // A child process inherits the umask, so the mask has to be in place before the daemon
        // starts; the device was built before it, under the usual one. With mask 0 nothing is
        // taken off a requested mode: a folder asked for with 0777 would stay 0777, so 0700 and
        // 0600 below can only come from modes the daemon sets itself.
        ScopedUmask mask(0);
        const FirstEvent event = firstEvent(device);
        ASSERT_TRUE(std::filesystem::exists(DevicePaths::badgeStore())) << event.log;
    }
    EXPECT_EQ(modeOf(DevicePaths::badgeStore().parent_path()), 0700u);
    EXPECT_EQ(modeOf(DevicePaths::badgeStore()), 0600u);
}

}  // namespace

}  // namespace tollmeter::test
