#pragma once

#include <string>

namespace tollmeter::tollwatch {

// A failure that repeats at every call event while its cause lasts (a
// damaged file the daemon reads or writes each time) goes to the system log
// once, until it clears or turns into another failure.
class FailureLog {
public:
    // Logs `failure` unless it is the one told last.
    void tell(std::string failure);
    // The cause is gone: the next failure is told again.
    void clear() { m_told.clear(); }

private:
    std::string m_told;
};

}  // namespace tollmeter::tollwatch
