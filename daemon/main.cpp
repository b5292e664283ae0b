// Tollwatch: keeps the call store and the icon badge of Tollmeter current
// while the application is not running.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "daemon/CallEvent.h"
#include "daemon/DesktopSession.h"
#include "platform/DeviceLocale.h"
#include "platform/DeviceRoot.h"
#include "platform/Localization.h"
#include "platform/RunLoop.h"
#include "platform/TelephonyCenter.h"

using namespace tollmeter;

namespace {

void printHelp() {
    const std::string text =
        "Usage: tollwatch [--help | --version]\n"
        "Tollwatch, the badge daemon of Tollmeter. It copies every new call of the\n"
        "phone's call history into Tollmeter's call store, so that calls stay counted\n"
        "after the phone prunes its history, and sets Tollmeter's icon badge to the\n"
        "minutes used or left in the billing cycle, as the settings that Tollmeter\n"
        "writes ask. It does so once at its start and again whenever the call history\n"
        "changes, and runs until it is interrupted (SIGINT, Ctrl+C).\n"
        "\n"
        "The device it watches: TOLLMETER_DEVICE_ROOT when it is set, otherwise\n"
        "$XDG_DATA_HOME/tollmeter/device (~/.local/share/tollmeter/device when\n"
        "XDG_DATA_HOME is unset). Here that is:\n"
        "  " +
        DeviceRoot::root().string() +
        "\n"
        "\n"
        "It takes no other arguments. The systemd user unit tollwatch.service starts\n"
        "it at login and again when it fails.\n"
        "\n"
        "On the desktop's session bus it also shows the badge on the dock's icon of\n"
        "Tollmeter, and with a call quota set it sends a notification when the minutes\n"
        "used in the billing cycle reach 80 % of the quota and when they reach all of\n"
        "it, each once per cycle (the file tollwatch-alerts.plist of the data folder\n"
        "keeps which were sent). The desktop's notification settings for Tollmeter\n"
        "turn these off.\n";
    std::fputs(text.c_str(), stdout);
}

// The catalogues of the daemon's texts (its quota alerts): those installed
// beside the program, or the build's for a program in the build tree.
void bindCatalogue() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path installed =
        program.parent_path() / TOLLMETER_DATA_FROM_BIN / "locale";
    Localization::bindCatalogue(!error && std::filesystem::is_directory(installed, error)
                                    ? installed.string()
                                    : std::string(TOLLMETER_BUILD_LOCALE));
}

}  // namespace

int main(int argc, char* argv[]) {
    // The daemon reads no arguments; only these two end it before it starts.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            printHelp();
            return 0;
        }
        if (argument == "--version") {
            std::puts("tollwatch " TOLLMETER_VERSION);
            return 0;
        }
    }
    DeviceLocale::applyToProcess();
    bindCatalogue();
    // The dock keeps the badge only while its sender stays on the bus: the
    // daemon's, and the application's while it runs, which the daemon's
    // own follows when the application ends.
    tollwatch::DesktopSession::shared().setOnApplicationLeft([] { tollwatch::CTCallEvent(); });
    tollwatch::DesktopSession::shared().connect();

    TelephonyCenter& center = TelephonyCenter::getDefault();
    tollwatch::copyIfNeeded();
    center.addObserver(TelephonyCenter::kCTCallHistoryRecordAddNotification,
                       [] { tollwatch::CTCallEvent(); });
    tollwatch::CTCallEvent();

    if (std::signal(SIGINT, tollwatch::signalHandler) == SIG_ERR) {
        std::fputs("Could not establish new signal handler", stdout);
        std::fflush(stdout);
        std::exit(1);
    }
    std::fputs("Starting run loop and watching for notification.\n", stdout);
    std::fflush(stdout);
    RunLoop::current().run();
    std::fputs("Unexpectedly back from CFRunLoopRun()!\n", stdout);
    std::fflush(stdout);
    return 1;
}
