// The copies of mailed attachments over the life of the application, with
// real processes: each run of mail_hand_over is an application that hands a
// mail with an attachment to the desktop's mail program (the stand-in of
// xdg-email), then ends or runs on.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/MailStandIn.h"

namespace tollmeter {
namespace {

using test::ChildProcess;
using test::MailStandIn;

class MailAttachmentTest : public ::testing::Test {
protected:
    // Where the copies go: XDG_RUNTIME_DIR, which the stand-in points into
    // its own folder.
    std::filesystem::path runtime() const { return standIn.folder() / "runtime"; }

    // The application's attachment folders there.
    std::set<std::filesystem::path> copies() const {
        std::set<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(runtime())) {
            if (entry.path().filename().string().starts_with("tollmeter-mail-")) {
                found.insert(entry.path());
            }
        }
        return found;
    }

    // Starts an application and waits until its mail was handed over; the
    // folder of its copy.
    std::filesystem::path handOver(ChildProcess& app) {
        const std::string prefix = "handed over ";
        EXPECT_TRUE(ChildProcess::waitFor([&] {
            return app.output().find('\n') != std::string::npos || !app.running();
        })) << app.errors();
        const std::string said = app.output();
        EXPECT_TRUE(said.starts_with(prefix)) << said << app.errors();
        if (!said.starts_with(prefix)) {
            return {};
        }
        return said.substr(prefix.size(), said.find('\n') - prefix.size());
    }

    static std::unique_ptr<ChildProcess> start(const char* how) {
        return std::make_unique<ChildProcess>(
            ChildProcess::binary("mail_hand_over"), std::vector<std::string>{how},
            std::vector<std::string>{"QT_QPA_PLATFORM=offscreen"});
    }

    // A process id that no process has now.
    static pid_t endedProcess() {
        ChildProcess ended("/bin/true", {});
        EXPECT_EQ(ended.waitForExit(), 0);
        return ended.pid();
    }

    MailStandIn standIn;
};

TEST_F(MailAttachmentTest, TheCopiesGoWhenTheApplicationEnds) {
    for (int run = 0; run < 4; ++run) {
        const auto app = start("quit");
        const std::filesystem::path copy = handOver(*app);
        EXPECT_TRUE(copy.string().starts_with(runtime().string() + "/tollmeter-mail-")) << copy;
        EXPECT_EQ(app->waitForExit(), 0) << app->errors();
        EXPECT_FALSE(std::filesystem::exists(copy)) << "run " << run;
    }
    EXPECT_TRUE(copies().empty());
}

// A run that was killed leaves its copy; the next start removes it, but
// never the copy of a run that is still going (its mail program may still
// read it), nor anything that is not the application's own folder.
TEST_F(MailAttachmentTest, TheStartRemovesOnlyWhatEndedRunsLeft) {
    const auto running = start("stay");
    const std::filesystem::path runningCopy = handOver(*running);
    const auto killed = start("stay");
    const std::filesystem::path killedCopy = handOver(*killed);
    killed->signal(SIGKILL);
    ASSERT_TRUE(killed->waitForStatus().has_value());
    ASSERT_TRUE(std::filesystem::exists(killedCopy / "data.csv"));

    // Named like a folder of an ended run, but a link to someone's folder.
    const std::filesystem::path elsewhere = standIn.folder() / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    std::ofstream(elsewhere / "keep.txt") << "not the application's\n";
    const std::string dead = std::to_string(endedProcess());
    std::filesystem::create_directory_symlink(elsewhere,
                                              runtime() / ("tollmeter-mail-" + dead + "-link00"));
    // Another owner's folder of the same form (only root can make one).
    const std::filesystem::path foreign = runtime() / ("tollmeter-mail-" + dead + "-other0");
    const bool makeForeign = ::geteuid() == 0;
    if (makeForeign) {
        std::filesystem::create_directory(foreign);
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    }

    const auto next = start("quit");
    const std::filesystem::path nextCopy = handOver(*next);
    EXPECT_EQ(next->waitForExit(), 0) << next->errors();

    EXPECT_FALSE(std::filesystem::exists(killedCopy)) << "left by a run that was killed";
    EXPECT_TRUE(std::filesystem::exists(runningCopy / "data.csv")) << "its run still goes";
    EXPECT_FALSE(std::filesystem::exists(nextCopy));
    EXPECT_TRUE(std::filesystem::exists(elsewhere / "keep.txt"));
    if (makeForeign) {
        EXPECT_TRUE(std::filesystem::exists(foreign));
    }

    // The running one ends as an application does: its copy goes with it.
    running->signal(SIGTERM);
    EXPECT_EQ(running->waitForExit(), 0) << running->errors();
    EXPECT_FALSE(std::filesystem::exists(runningCopy));
}

}  // namespace
}  // namespace tollmeter
