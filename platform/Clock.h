#pragma once

#include <cstdint>
#include <optional>

namespace tollmeter {

// Seconds since 1970-01-01 00:00 UTC. 64-bit everywhere inside the program.
using TimePoint = std::int64_t;

// "Now" for the whole process. Tests pin it with setNow() and release it with
// reset(). Not thread-safe by design: both programs run on one thread.
class Clock {
public:
    static TimePoint now();
    // Milliseconds since 1970, for waiting until a boundary of the clock
    // (a pinned clock stands at the start of its second).
    static std::int64_t nowMilliseconds();
    static void setNow(TimePoint now);
    static void reset();

private:
    static std::optional<TimePoint> s_fixed;
};

}  // namespace tollmeter
