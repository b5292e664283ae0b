#pragma once

#include <string>

namespace tollmeter {

// The application's command line. It has two options of its own, --help
// (-h) and --version, which answer and end before a window or the device is
// touched; Qt's options (-platform NAME, -display DISPLAY, -style STYLE,
// -reverse, ..., with one dash or two) are Qt's and are left to it. Anything
// else is a usage error. Also tells beforehand when the window system that Qt
// will use has no display to open the window on.
class LaunchOptions {
public:
    enum class Action { Run, Help, Version, UsageError };

    Action action = Action::Run;
    // For a usage error, what is wrong ("unknown option '--bogus'").
    std::string error;
    // The values of the last -platform and -display options, if any.
    std::string platform;
    std::string display;

    // Reads the arguments after argv[0]; the first option of its own or the
    // first fault decides.
    static LaunchOptions parse(int argc, const char* const* argv);

    // The text of --help.
    static std::string usage();

    // Why no window can be opened, read from the platform that Qt will take
    // (the -platform option, else QT_QPA_PLATFORM, else X11 or Wayland) and
    // the variables that name its display: "DISPLAY is not set". Empty when
    // a display is named, or the platform needs none (offscreen, ...).
    std::string missingDisplay() const;
};

}  // namespace tollmeter
