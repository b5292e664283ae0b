// tollmeter-cli's `calls --csv` against the call list's own export: the real
// executable on the application's device writes the same bytes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CallCsv.h"
#include "InsightScreenTest.h"
#include "PrivateFile.h"
#include "RecordViewController.h"
#include "ScopedEnvironment.h"
#include "UITableView.h"

extern char** environ;

namespace tollmeter {
namespace {

using ui::UITestSupport;

// What the executable wrote to its standard output, and its status.
std::pair<int, std::string> runCli(const std::filesystem::path& outPath,
                                   const std::vector<std::string>& args) {
    const char* binDir = std::getenv("TOLLMETER_TEST_BIN_DIR");
    const std::string binary =
        ((binDir != nullptr && *binDir != '\0'
              ? std::filesystem::path(binDir)
              : std::filesystem::read_symlink("/proc/self/exe").parent_path()) /
         "tollmeter-cli")
            .string();
    std::vector<std::string> copies{binary};
    copies.insert(copies.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : copies) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        waitpid(pid, &status, 0);
        status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(outPath, std::ios::binary);
    return {status, {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}};
}

class CliExportTest : public test::InsightScreenTest {};

}  // namespace

TEST_F(CliExportTest, CallsAsCsvAreTheCallListsExport) {
    // A name that needs quotes, and a call of the other direction.
    device.addContact("Tan, Mei", "\"Junior\"", std::nullopt, {"+65 8222 3333"});
    device.addStoredCall("+6582223333", test::localTime(2026, 3, 12, 14, 5, 9), 75, kIn);
    launch();
    ASSERT_TRUE(UITestSupport::tapRow(rv->filterTableView(), 2, 0));
    UITestSupport::processEvents();
    auto* list = dynamic_cast<RecordViewController*>(navigation->topViewController());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->tableView()->numberOfRowsInSection(0), 4);
    list->exportData();
    const std::string exported = PrivateFile::read(CallCsv::exportPath()).value_or("(none)");

    // The child reads the zone from TZ, as every program of the device does.
    test::ScopedEnvironment zoneOfTheChild({{"TZ", std::string("Asia/Singapore")}});
    const auto [status, csv] =
        runCli(device.root().string() + ".csv",
               {"calls", "--csv", "--from", "2026-03-01", "--to", "2026-03-20"});
    EXPECT_EQ(status, 0);
    EXPECT_EQ(csv, exported);
    EXPECT_NE(exported.find("\"Tan, Mei \"\"Junior\"\"\""), std::string::npos) << exported;
}

}  // namespace tollmeter
