#pragma once

#include <string_view>

namespace tollmeter {

// The system log (syslog, so that journald shows the lines).
class SystemLog {
public:
    static void log(std::string_view message);
};

}  // namespace tollmeter
