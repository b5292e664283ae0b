#include "platform/Clock.h"

#include <chrono>

namespace tollmeter {

std::optional<TimePoint> Clock::s_fixed;

TimePoint Clock::now() {
    if (s_fixed) {
        return *s_fixed;
    }
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::int64_t Clock::nowMilliseconds() {
    if (s_fixed) {
        // Pinned at 5 seconds, this gives 5000.
        return *s_fixed * 1000;
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void Clock::setNow(TimePoint now) {
    s_fixed = now;
}
void Clock::reset() {
    s_fixed.reset();
}

}  // namespace tollmeter
