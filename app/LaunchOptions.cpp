/*
 * Sorts the command line into run, help, version or usage error, and checks the environment for a
 * display. parse() walks the arguments once, passes over Qt's options by means of the name tables
 * and keeps only the platform and the display. missingDisplay() later combines those two with the
 * environment variables. The tables also decide whether the next argument is consumed as a value,
 * so a name in the wrong table shifts the reading of all that follows.
 */
#include "app/LaunchOptions.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/DeviceRoot.h"

namespace tollmeter {

namespace {

// Qt's options (QGuiApplication, QApplication and the X11 platform), named
// without their dash: those followed by a value, those that take it after
// "=", and those that stand alone.
constexpr std::array<std::string_view, 15> kQtOptionsWithValue = {"platform",
                                                                  "platformpluginpath",
                                                                  "platformtheme",
                                                                  "plugin",
                                                                  "qwindowgeometry",
                                                                  "qwindowicon",
                                                                  "qwindowtitle",
                                                                  "session",
                                                                  "display",
                                                                  "geometry",
                                                                  "title",
                                                                  "icon",
                                                                  "name",
                                                                  "style",
                                                                  "stylesheet"};
// "style" and "stylesheet" are in both tables because they take either form, -style NAME or
// -style=NAME. "qmljsdebugger" is accepted only with "=".
constexpr std::array<std::string_view, 3> kQtOptionsWithEquals = {"style", "stylesheet",
                                                                  "qmljsdebugger"};
constexpr std::array<std::string_view, 6> kQtFlags = {"reverse", "widgetcount", "nograb",
                                                      "dograb",  "sync",        "testability"};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& names, std::string_view name) {
    for (const std::string_view known : names) {
        if (known == name) {
            return true;
        }
    }
    return false;
}

// An unset variable and an empty one both give "", so callers treat them alike.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

bool waylandDisplayNamed() {
    if (!environment("WAYLAND_DISPLAY").empty()) {
        return true;
    }
    // Without WAYLAND_DISPLAY the Wayland client library takes wayland-0.
    const std::string runtime = environment("XDG_RUNTIME_DIR");
    // With an error code exists() does not throw; a directory that cannot be read counts as having
    // no socket.
    std::error_code error;
    return !runtime.empty() && std::filesystem::exists(runtime + "/wayland-0", error);
}

}  // namespace

LaunchOptions LaunchOptions::parse(int argc, const char* const* argv) {
    LaunchOptions options;
    // Returns a copy of the options marked as a usage error, so that each fault leaves parse() in
    // one statement.
    auto fail = [&options](std::string error) {
        options.action = Action::UsageError;
        options.error = std::move(error);
        return options;
    };
    for (int i = 1; i < argc; ++i) {
        // A null entry is read as an empty argument and refused below as unexpected.
        const std::string_view argument = argv[i] != nullptr ? argv[i] : "";
        if (argument == "--help" || argument == "-h") {
            options.action = Action::Help;
            return options;
        }
        if (argument == "--version") {
            options.action = Action::Version;
            return options;
        }
        // A lone "-" is refused here too. "--" passes, but leaves an empty name that matches no
        // table and ends as an unknown option.
        if (argument.size() < 2 || argument.front() != '-') {
            return fail("unexpected argument '" + std::string(argument) + "'");
        }
        // Qt reads its options with one dash or two.
        std::string_view name = argument.substr(argument.starts_with("--") ? 2 : 1);
        // "-style=fusion" is cut to "style" and passed over, while "-platform=xcb" is refused,
        // because "platform" takes its value only as a separate argument.
        if (const std::size_t equals = name.find('='); equals != std::string_view::npos) {
            if (contains(kQtOptionsWithEquals, name.substr(0, equals))) {
                continue;
            }
            return fail("unknown option '" + std::string(argument) + "'");
        }
        if (contains(kQtFlags, name)) {
            continue;
        }
        if (!contains(kQtOptionsWithValue, name)) {
            return fail("unknown option '" + std::string(argument) + "'");
        }
        if (i + 1 >= argc || argv[i + 1] == nullptr) {
            return fail("option '" + std::string(argument) + "' needs a value");
        }
        // Moving i on keeps the value from being read as an option. In "-title --help" the second
        // word is the title, and no help is shown.
        const std::string value = argv[++i];
        if (name == "platform") {
            options.platform = value;
        } else if (name == "display") {
            options.display = value;
        }
    }
    return options;
}

// The last line is resolved at the time of the call, so it names the folder for the environment of
// this very run.
std::string LaunchOptions::usage() {
    return "Usage: tollmeter [--help | --version] [Qt options]\n"
           "Tollmeter, the application: the call minutes of the phone's owner over the\n"
           "billing cycle or any range, for everybody or one contact, billed as the\n"
           "operator bills and counted against the allowance, in one phone-sized window.\n"
           "\n"
           "  --help, -h   this text\n"
           "  --version    the program's name and version\n"
           "\n"
           "Qt's own options are taken as well, among them -platform NAME (offscreen\n"
           "needs no display), -display DISPLAY, -style STYLE and -reverse.\n"
           "\n"
           "The device it shows: TOLLMETER_DEVICE_ROOT when it is set, otherwise\n"
           "$XDG_DATA_HOME/tollmeter/device (~/.local/share/tollmeter/device when\n"
           "XDG_DATA_HOME is unset). Here that is:\n"
           "  " +
           DeviceRoot::root().string() + "\n";
}

// First gathers which window systems may be used, then looks for a display for one of them; one is
// enough. Only the naming of a display is checked, not whether it answers.
std::string LaunchOptions::missingDisplay() const {
    std::string platforms = platform;
    if (platforms.empty()) {
        platforms = environment("QT_QPA_PLATFORM");
    }
    bool wantsX11 = false;
    bool wantsWayland = false;
    // With no platform named either system may be used, so a display of either kind will do.
    if (platforms.empty()) {
        wantsX11 = wantsWayland = true;
    }
    // A list of platforms ("wayland;xcb") is tried in its order; each may
    // carry its own options after ':'.
    std::size_t start = 0;
    while (start < platforms.size()) {
        // Without a further ';' find() gives npos, which min() cuts to the length. "wayland;xcb"
        // yields characters 0 to 7, then 8 to 11, and start becomes 12, which ends the loop.
        const std::size_t end = std::min(platforms.find(';', start), platforms.size());
        const std::string_view entry = std::string_view(platforms).substr(start, end - start);
        const std::string_view name = entry.substr(0, entry.find(':'));
        if (name == "xcb") {
            wantsX11 = true;
        } else if (name.starts_with("wayland")) {
            // The prefix also covers names such as "wayland-egl".
            wantsWayland = true;
        } else if (!name.empty()) {
            // One such entry settles it wherever it stands: "xcb;offscreen" gives no message even
            // without DISPLAY.
            return {};  // offscreen, vnc, eglfs, ...: no display to name
        }
        start = end + 1;
    }
    // Reached when the list holds only separators or empty names, such as ";".
    if (!wantsX11 && !wantsWayland) {
        return {};
    }
    // The -display option counts for X11 only; Wayland is judged by its variables and its default
    // socket.
    if ((wantsX11 && (!display.empty() || !environment("DISPLAY").empty())) ||
        (wantsWayland && waylandDisplayNamed())) {
        return {};
    }
    if (wantsX11 && wantsWayland) {
        return "neither DISPLAY nor WAYLAND_DISPLAY is set";
    }
    return wantsX11 ? "DISPLAY is not set" : "WAYLAND_DISPLAY is not set";
}

}  // namespace tollmeter
