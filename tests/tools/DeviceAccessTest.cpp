// The device tool over folders and files as a user meets them: every folder
// it makes is private whatever the umask, and a version file it may not read
// is named with the reason, never taken for a missing version.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/DevicePaths.h"
#include "tests/support/AnotherUser.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScopedUmask.h"
#include "tests/support/TestDevice.h"

namespace tollmeter::test {

namespace {

unsigned modeOf(const std::filesystem::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

std::string octal(unsigned mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", mode);
    return text;
}

class DeviceFolderUmaskTest : public ::testing::TestWithParam<mode_t> {};

TEST_P(DeviceFolderUmaskTest, InitMakesEveryFolderPrivateAndTheDeviceWorks) {
    TestDevice scratch("7.1", /*install=*/false);
    // A root that does not exist yet: init makes it as well.
    const std::filesystem::path root = scratch.root() / "phone";
    const std::vector<std::string> environment = {"TOLLMETER_DEVICE_ROOT=" + root.string()};
    {
        ScopedUmask mask(GetParam());
        const ChildProcess::Finished made =
            ChildProcess::run(ChildProcess::binary("tollphone"), {"init"}, environment);
        ASSERT_EQ(made.status, 0) << made.err;
        const ChildProcess::Finished called = ChildProcess::run(
            ChildProcess::binary("tollphone"),
            {"call", "--incoming", "--duration", "61", "+493012345"}, environment);
        ASSERT_EQ(called.status, 0) << called.err;
    }
    std::vector<std::filesystem::path> folders = {root};
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        (entry.is_directory() ? folders : files).push_back(entry.path());
    }
    EXPECT_GE(folders.size(), 8u);
    for (const std::filesystem::path& folder : folders) {
        EXPECT_EQ(octal(modeOf(folder)), "0700") << folder;
    }
    for (const std::filesystem::path& file : files) {
        EXPECT_EQ(octal(modeOf(file)), "0600") << file;
    }
}

INSTANTIATE_TEST_SUITE_P(Umasks, DeviceFolderUmaskTest, ::testing::Values(0000, 0022, 0077, 0277),
                         [](const ::testing::TestParamInfo<mode_t>& param) {
                             return "Umask" + octal(param.param);
                         });

struct UnreadableVersion {
    const char* name;
    // The file or folder taken away from the device's user, and what the
    // tool then says of the version file.
    std::filesystem::path (*culprit)();
    std::string (*reason)(const std::filesystem::path& culprit);
};

std::string user() {
    return "uid " + std::to_string(AnotherUser::kOwner);
}

const UnreadableVersion kUnreadableVersions[] = {
    {"VersionFileOfModeZero", [] { return DevicePaths::systemVersion(); },
     [](const std::filesystem::path&) {
         return "permission denied: " + user() + " may not read it (it belongs to " + user() +
                " and has mode 000)";
     }},
    {"VersionFolderOfModeZero", [] { return DevicePaths::systemVersion().parent_path(); },
     [](const std::filesystem::path& culprit) {
         return "permission denied: " + user() + " may not enter the folder " + culprit.string() +
                " (it belongs to " + user() + " and has mode 000)";
     }},
};

class UnreadableVersionTest : public ::testing::TestWithParam<UnreadableVersion> {};

TEST_P(UnreadableVersionTest, EveryCommandNamesTheFileAndWhy) {
    if (!AnotherUser::available()) {
        GTEST_SKIP() << AnotherUser::skipReason();
    }
    TestDevice device;
    AnotherUser::give(device.root(), AnotherUser::kOwner);
    const std::filesystem::path culprit = GetParam().culprit();
    ASSERT_EQ(::chmod(culprit.c_str(), 0), 0);
    for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
             {"call", "--incoming", "--duration", "61", "+493012345"}, {"badge"}}) {
        const ChildProcess::Finished run =
            AnotherUser::run(AnotherUser::kOwner, ChildProcess::binary("tollphone"), command);
        EXPECT_EQ(run.status, 1) << command.front();
        EXPECT_EQ(run.err, "tollphone: " + command.front() + ": cannot read " +
                               DevicePaths::systemVersion().string() + ": " +
                               GetParam().reason(culprit) + "\n");
        EXPECT_EQ(run.out, "");
    }
    ::chmod(culprit.c_str(), 0700);
}

INSTANTIATE_TEST_SUITE_P(Damage, UnreadableVersionTest, ::testing::ValuesIn(kUnreadableVersions),
                         [](const ::testing::TestParamInfo<UnreadableVersion>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace

}  // namespace tollmeter::test
