/*
 * Cuts a length in seconds into minutes and a remainder, and builds the short text from those two
 * parts.
 */
#include "engine/DurationText.h"

namespace tollmeter {

namespace {

constexpr std::int64_t kSecondsPerMinute = 60;

}  // namespace

DurationText::Parts DurationText::split(std::int64_t length) {
    // Division cuts toward zero: 45750 gives 762 and 30, -5 gives 0 and -5.
    return {length / kSecondsPerMinute, length % kSecondsPerMinute};
}

std::string DurationText::compact(std::int64_t length) {
    const Parts parts = split(length);
    if (parts.seconds > 0 && parts.minutes > 0) {
        return std::to_string(parts.minutes) + "m " + std::to_string(parts.seconds) + "s";
    }
    if (parts.seconds != 0) {
        return std::to_string(parts.seconds) + "s";
    }
    return std::to_string(parts.minutes) + "m";
}

}  // namespace tollmeter
