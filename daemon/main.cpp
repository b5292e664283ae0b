// Tollwatch: keeps the call store and the icon badge of Tollmeter current
// while the application is not running.
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "CallEvent.h"
#include "DeviceLocale.h"
#include "RunLoop.h"
#include "TelephonyCenter.h"

using namespace tollmeter;

int main() {
    DeviceLocale::applyToProcess();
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
