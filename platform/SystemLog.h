#pragma once

#include <string_view>

namespace tollmeter {

// The system log (syslog, so that journald shows the lines). Outside a
// systemd service each line also goes to standard error, after the
// program's name.
class SystemLog {
public:
    static void log(std::string_view message);
};

}  // namespace tollmeter
