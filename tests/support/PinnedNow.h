#pragma once

#include "platform/Clock.h"

namespace tollmeter::test {

// Pins the process clock's "now" for the life of the object.
class PinnedNow {
public:
    explicit PinnedNow(TimePoint now) { Clock::setNow(now); }
    ~PinnedNow() { Clock::reset(); }
    PinnedNow(const PinnedNow&) = delete;
    PinnedNow& operator=(const PinnedNow&) = delete;
};

}  // namespace tollmeter::test
