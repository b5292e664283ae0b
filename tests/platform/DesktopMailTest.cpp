// The mail composer's stand-in: the desktop's mail program reached through
// xdg-email, with stand-ins of xdg-email and xdg-mime alone on PATH.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/DesktopMail.h"
#include "tests/support/MailStandIn.h"

namespace tollmeter::test {

namespace {

using State = DesktopMail::HandOver::State;

// Polls a hand-over until xdg-email has ended (the stand-ins end at once).
State finish(DesktopMail::HandOver& handOver) {
    // A steady clock is used because a change of the wall clock cannot stretch or cut the limit.
    // The 20 seconds only matter for a hand-over that hangs: the loop then gives up instead of
    // blocking the whole test run.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (handOver.poll() == State::Running && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // After a timeout this is still Running, so a caller's comparison with Succeeded or Failed
    // fails there.
    return handOver.state();
}

DesktopMail::Message csvMessage(const std::string& text) {
    DesktopMail::Message message;
    message.subject = "Voxtally Exported CSV";
    // The braces fill contents, media type and file name in that order; the tests below read the
    // same text and "data.csv" back.
    message.attachments.push_back({text, "text/csv", "data.csv"});
    return message;
}

TEST(DesktopMailTest, CanSendMailNeedsTheProgramAndAMailtoHandler) {
    {
        MailStandIn standIn;
        EXPECT_TRUE(DesktopMail::canSendMail());
    }
    {
        MailStandIn standIn({.mailtoHandler = false});
        EXPECT_FALSE(DesktopMail::canSendMail()) << "no handler for mailto:";
    }
    {
        MailStandIn standIn({.installMailProgram = false});
        EXPECT_FALSE(DesktopMail::canSendMail()) << "xdg-email is not installed";
    }
}

TEST(DesktopMailTest, TheMessageIsHandedOverAsArgumentsWithAPrivateAttachment) {
    MailStandIn standIn;
    DesktopMail::Message message = csvMessage("Name,Number,Date,Duration,Type\n");
    message.body = "";
    message.toRecipients = {"mei@example.org", "-x"};
    const auto handOver = DesktopMail::send(message);
    ASSERT_EQ(finish(*handOver), State::Succeeded) << handOver->error();
    EXPECT_TRUE(handOver->error().empty());

    const std::vector<std::string> args = standIn.arguments();
    const auto attachments = standIn.attachments();
    // Fatal on purpose, because attachments[0] is read from here on.
    ASSERT_EQ(attachments.size(), 1u);
    // No shell took part: the empty body is an argument of its own, and a
    // "recipient" that would be read as an option is left out.
    EXPECT_EQ(args,
              (std::vector<std::string>{"--utf8", "--subject", "Voxtally Exported CSV", "--body",
                                        "", "--attach", attachments[0].path, "mei@example.org"}));
    EXPECT_EQ(std::filesystem::path(attachments[0].path).filename(), "data.csv");
    EXPECT_EQ(attachments[0].contents, "Name,Number,Date,Duration,Type\n");
    // Modes are compared as octal text: 600 lets only the owner read and write the file, 700 lets
    // only the owner enter its folder.
    EXPECT_EQ(attachments[0].mode, "600");
    EXPECT_EQ(attachments[0].folderMode, "700");

    // The attachment stays for the mail program until the next hand-over.
    const std::filesystem::path folder = handOver->folder();
    EXPECT_EQ(folder.parent_path(), standIn.folder() / "runtime") << "below XDG_RUNTIME_DIR";
    EXPECT_TRUE(std::filesystem::exists(folder / "data.csv"));
    // Merely starting another hand-over removes the former folder, even though the first hand-over
    // object is still held here.
    const auto next = DesktopMail::send(csvMessage("x"));
    EXPECT_FALSE(std::filesystem::exists(folder));
    finish(*next);
}

TEST(DesktopMailTest, AFailureOfXdgEmailIsAFailedHandOverWithItsReason) {
    MailStandIn standIn({.exitStatus = 4});
    const auto handOver = DesktopMail::send(csvMessage("text"));
    ASSERT_EQ(finish(*handOver), State::Failed);
    EXPECT_EQ(handOver->error(), "xdg-email ended with status 4");
    // Shows that the failure came from a program that ran, unlike the case below where none is
    // installed.
    EXPECT_TRUE(standIn.called());
    // A failed hand-over leaves no attachment behind.
    EXPECT_TRUE(handOver->folder().empty());
}

TEST(DesktopMailTest, WithoutXdgEmailTheHandOverFailsAtOnce) {
    MailStandIn standIn({.installMailProgram = false});
    const auto handOver = DesktopMail::send(csvMessage("text"));
    // There is no finish() here: the hand-over must already be Failed when send() returns, without
    // a single poll.
    EXPECT_EQ(handOver->state(), State::Failed);
    EXPECT_EQ(handOver->error(), "xdg-email is not installed");
}

TEST(DesktopMailTest, AttachmentNamesCannotLeaveTheirFolder) {
    MailStandIn standIn;
    DesktopMail::Message message;
    // Of "../../evil.txt" only the last component may remain, and an empty name has to be
    // replaced, here by "attachment".
    message.attachments = {{"a", "text/plain", "../../evil.txt"}, {"b", "text/plain", ""}};
    const auto handOver = DesktopMail::send(message);
    ASSERT_EQ(finish(*handOver), State::Succeeded) << handOver->error();
    const auto attachments = standIn.attachments();
    ASSERT_EQ(attachments.size(), 2u);
    EXPECT_EQ(std::filesystem::path(attachments[0].path).parent_path(), handOver->folder());
    EXPECT_EQ(std::filesystem::path(attachments[0].path).filename(), "evil.txt");
    EXPECT_EQ(std::filesystem::path(attachments[1].path).filename(), "attachment");
    EXPECT_EQ(attachments[1].contents, "b");
}

TEST(DesktopMailTest, FindProgramTakesTheFirstExecutableOnPath) {
    MailStandIn standIn;
    EXPECT_EQ(DesktopMail::findProgram("xdg-email"), standIn.folder() / "bin" / "xdg-email");
    EXPECT_TRUE(DesktopMail::findProgram("no-such-program").empty());
    // A name with a slash gives the same empty path as a program that isn't found.
    EXPECT_TRUE(DesktopMail::findProgram("bin/xdg-email").empty()) << "names only, no paths";
}

}  // namespace

}  // namespace tollmeter::test
