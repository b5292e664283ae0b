// The program's command line, run as the real tollmeter: --help and
// --version answer without a window, a word it does not know is a usage
// error, a missing display is told in one line, and Qt's own options still
// reach Qt.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestDevice.h"
#include "tests/support/TestName.h"

namespace tollmeter {
namespace {

using test::ChildProcess;

// No display of any kind, and Qt left to choose its platform.
const std::vector<std::string> kNoDisplay = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="};

std::filesystem::path program() {
    return ChildProcess::binary("tollmeter");
}

// An X display number that no server here answers.
std::string deadDisplay() {
    // A local X server for display n listens on the socket file Xn in this directory. The search
    // goes up to the first free number: if X4711 exists and X4712 does not, the result is ":4712".
    for (int n = 4711;; ++n) {
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n))) {
            return ":" + std::to_string(n);
        }
    }
}

// Splits at newlines, and a final newline adds no empty item: "a\nb\n" gives two lines. A blank
// line does count, so "a\n\n" gives "a" and "", which lets the one-line check notice it.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        out.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return out;
}

// One command line with the exit status and output it must give. `name` becomes part of the test's
// name, so it has to be unique and made of letters and digits.
struct AnswerCase {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    const char* out;  // the whole output, or its first line when it ends in "..."
    const char* err;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failing case would be shown as raw bytes.
void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

class CommandLineAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

// None of these needs a display, or opens a window, or touches the device.
TEST_P(CommandLineAnswerTest, AnswersAndEndsWithoutAWindow) {
    const AnswerCase& c = GetParam();
    test::TestDevice device;
    const ChildProcess::Finished run = ChildProcess::run(program(), c.arguments, kNoDisplay);
    EXPECT_EQ(run.status, c.status) << run.err;
    const std::string out = c.out;
    // The three dots are cut off and the rest must be the beginning of the output: "Usage:
    // tollmeter..." accepts whatever follows "Usage: tollmeter". The help text can then grow
    // without changing these cases.
    if (out.ends_with("...")) {
        EXPECT_TRUE(run.out.starts_with(out.substr(0, out.size() - 3))) << run.out;
    } else {
        EXPECT_EQ(run.out, out);
    }
    // Compared whole, so an extra warning on the error stream fails the case too, also where the
    // expected text is empty.
    EXPECT_EQ(run.err, c.err);
    // QtOptionTest waits for this same file as the sign of a started application, so its absence
    // shows that the program ended before that point.
    EXPECT_FALSE(std::filesystem::exists(device.storePath())) << "the application started";
}

// The order of words matters in two cases. With "--bogus --help" the unknown option wins although
// help is asked for later, and in "-platform offscreen --help" the word "offscreen" must be taken
// as the option's value, not reported as an unexpected argument.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineAnswerTest,
    ::testing::Values(
        AnswerCase{
            "Help", {"--help"}, 0, "Usage: tollmeter [--help | --version] [Qt options]\n...", ""},
        AnswerCase{
            "HelpShort", {"-h"}, 0, "Usage: tollmeter [--help | --version] [Qt options]\n...", ""},
        AnswerCase{"Version", {"--version"}, 0, "tollmeter " TOLLMETER_VERSION "\n", ""},
        AnswerCase{"HelpAfterAQtOption",
                   {"-platform", "offscreen", "--help"},
                   0,
                   "Usage: tollmeter...",
                   ""},
        AnswerCase{"UnknownOption",
                   {"--bogus"},
                   2,
                   "",
                   "tollmeter: unknown option '--bogus' (try 'tollmeter --help')\n"},
        AnswerCase{"UnknownShortOption",
                   {"-x"},
                   2,
                   "",
                   "tollmeter: unknown option '-x' (try 'tollmeter --help')\n"},
        AnswerCase{"UnknownOptionBeforeHelp",
                   {"--bogus", "--help"},
                   2,
                   "",
                   "tollmeter: unknown option '--bogus' (try 'tollmeter --help')\n"},
        AnswerCase{"AnArgument",
                   {"calls.csv"},
                   2,
                   "",
                   "tollmeter: unexpected argument 'calls.csv' (try 'tollmeter --help')\n"},
        AnswerCase{"QtOptionWithoutItsValue",
                   {"-platform"},
                   2,
                   "",
                   "tollmeter: option '-platform' needs a value (try 'tollmeter --help')\n"},
        AnswerCase{"AValueGivenToHelp",
                   {"--help=all"},
                   2,
                   "",
                   "tollmeter: unknown option '--help=all' (try 'tollmeter --help')\n"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// One way of having no usable display. Each entry of `environment` is NAME=value and replaces the
// entry of that name in kNoDisplay; the value "DISPLAY=dead" is a marker that the test turns into
// a real display number.
struct DisplayCase {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    const char* err;  // the one line's beginning
};

void PrintTo(const DisplayCase& c, std::ostream* os) {
    *os << c.name;
}

class NoDisplayTest : public ::testing::TestWithParam<DisplayCase> {};

// Without a display the program says so in one line and ends with status 1,
// before it touches the device.
TEST_P(NoDisplayTest, SaysSoInOneLineAndEndsWithStatusOne) {
    const DisplayCase& c = GetParam();
    test::TestDevice device;
    std::vector<std::string> environment = kNoDisplay;
    // Taken by value because the marker is rewritten. The free display number is looked up here,
    // when the test runs, and not when the cases are registered.
    for (std::string variable : c.environment) {
        if (variable == "DISPLAY=dead") {
            variable = "DISPLAY=" + deadDisplay();
        }
        // The name keeps its "=", so that only the same variable matches. "QT_QPA_PLATFORM=xcb"
        // removes the empty "QT_QPA_PLATFORM=" and takes its place, while XDG_RUNTIME_DIR, which
        // is not in the list, is simply added. This leaves one entry per name.
        const std::string name = variable.substr(0, variable.find('=') + 1);
        std::erase_if(environment, [&](const std::string& v) { return v.starts_with(name); });
        environment.push_back(variable);
    }
    const ChildProcess::Finished run = ChildProcess::run(program(), c.arguments, environment);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, "");
    const std::vector<std::string> said = lines(run.err);
    // Has to be fatal, since the next line reads said[0].
    ASSERT_EQ(said.size(), 1u) << run.err;
    EXPECT_TRUE(said[0].starts_with(c.err)) << said[0];
    EXPECT_FALSE(std::filesystem::exists(device.storePath())) << "the application started";
}

// Asking for xcb by option or by environment must give the same message. A Wayland socket is
// looked up in XDG_RUNTIME_DIR, so a directory that does not exist keeps a compositor on the test
// machine out of reach. The last case has DISPLAY set, so the failure comes from opening the
// window; the rest of that message is left open.
INSTANTIATE_TEST_SUITE_P(
    Displays, NoDisplayTest,
    ::testing::Values(
        DisplayCase{"NoneAtAll", {}, {}, "tollmeter: no display to open the window on"},
        DisplayCase{"X11Asked",
                    {"-platform", "xcb"},
                    {},
                    "tollmeter: no display to open the window on (DISPLAY is not set)"},
        DisplayCase{"X11AskedByTheEnvironment",
                    {},
                    {"QT_QPA_PLATFORM=xcb"},
                    "tollmeter: no display to open the window on (DISPLAY is not set)"},
        DisplayCase{"WaylandAsked",
                    {"-platform", "wayland"},
                    {"XDG_RUNTIME_DIR=/nonexistent"},
                    "tollmeter: no display to open the window on (WAYLAND_DISPLAY is not set)"},
        DisplayCase{"AnX11DisplayNobodyServes",
                    {"-platform", "xcb"},
                    {"DISPLAY=dead"},
                    "tollmeter: cannot open the window: "}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// Has no name of its own: both the printed form and the test's name are made from the arguments.
struct QtOptionCase {
    std::vector<std::string> arguments;
};

void PrintTo(const QtOptionCase& c, std::ostream* os) {
    for (const std::string& argument : c.arguments) {
        *os << argument << ' ';
    }
}

class QtOptionTest : public ::testing::TestWithParam<QtOptionCase> {};

// Qt's own options are Qt's: the platform chosen on the command line opens
// the application without any display, and the others are taken as well.
TEST_P(QtOptionTest, StartsTheApplication) {
    test::TestDevice device;
    ChildProcess app(program(), GetParam().arguments, kNoDisplay);
    // Stops waiting as soon as the program ends, so an early exit fails at once and not after the
    // timeout. The store file alone shows that the application came up.
    ASSERT_TRUE(ChildProcess::waitFor([&] {
        return std::filesystem::exists(device.storePath()) || !app.running();
    })) << app.errors();
    // The wait also succeeds when the program has ended, so this tells the two outcomes apart.
    ASSERT_TRUE(app.running()) << app.errors();
    app.signal(SIGTERM);
    // A process killed by an unhandled SIGTERM has no exit status 0, so this also checks that the
    // program catches the signal and shuts down in order.
    EXPECT_EQ(app.waitForExit(), 0);
    // Looks only for the program's own messages, which begin with "tollmeter:". Warnings that Qt
    // prints itself are accepted.
    EXPECT_EQ(app.errors().find("tollmeter:"), std::string::npos) << app.errors();
}

// Covers the spellings Qt takes: one or two dashes, and a value as the next word or after "=". In
// the last case "--help" is the value of -qwindowtitle, so the application must start and not
// print its help.
INSTANTIATE_TEST_SUITE_P(
    Options, QtOptionTest,
    ::testing::Values(QtOptionCase{{"-platform", "offscreen"}},
                      QtOptionCase{{"--platform", "offscreen"}},
                      QtOptionCase{{"-platform", "offscreen", "-style", "Fusion", "-reverse"}},
                      QtOptionCase{{"-style=Fusion", "-platform", "offscreen:fontengine=freetype",
                                    "-qwindowtitle", "--help"}}),
    [](const auto& caseInfo) {
        // Joins the arguments, giving for example "-platform offscreen ", and passes the text
        // through testNameOf(), as GoogleTest does not allow dashes or blanks in a test name.
        std::string name;
        for (const std::string& argument : caseInfo.param.arguments) {
            name += argument + " ";
        }
        return test::testNameOf(name);
    });

}  // namespace
}  // namespace tollmeter
