#include "platform/SystemLog.h"

#include <syslog.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace tollmeter {

void SystemLog::log(std::string_view message) {
    const std::string text(message);
    syslog(LOG_USER | LOG_NOTICE, "%s", text.c_str());
    // Started by hand (or by a test), the lines are also shown where the
    // program runs. A service whose standard error is the journal already
    // (systemd sets JOURNAL_STREAM) would show them twice.
    if (std::getenv("JOURNAL_STREAM") == nullptr) {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, text.c_str());
        std::fflush(stderr);
    }
}

}  // namespace tollmeter
