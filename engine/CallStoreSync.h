#pragma once

#include <optional>
#include <vector>

#include "Clock.h"

namespace tollmeter {

// The copy of new calls from the system call history into the call store,
// and the clearing of the store.
class CallStoreSync {
public:
    // Per direction, the latest date of the rows a sync read that the store
    // now holds: copied by it, or recognised as copied by an earlier one.
    struct Held {
        std::optional<TimePoint> received;
        std::optional<TimePoint> sent;
    };

    // The two sync watermarks as their callers store them: per direction,
    // the date from which the next sync reads (less its look-back).
    struct Watermarks {
        TimePoint received = 0;
        TimePoint sent = 0;
        bool operator==(const Watermarks&) const = default;
    };

    static int copyFrom(TimePoint received, TimePoint sent, std::vector<TimePoint>& returnValue,
                        Held* held = nullptr);
    static int syncFrom(const Watermarks& stored, Watermarks& next);
    static bool clear();
};

}  // namespace tollmeter
