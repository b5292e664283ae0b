/*
 * Passes the message as an argument, so a "%" in it stays text.
 */
#include "SystemLog.h"

#include <syslog.h>

#include <string>

namespace tollmeter {

void SystemLog::log(std::string_view message) {
    const std::string text(message);
    syslog(LOG_USER | LOG_NOTICE, "%s", text.c_str());
}

}  // namespace tollmeter
