#pragma once

#include <optional>
#include <vector>

#include "Clock.h"

namespace tollmeter {

class SettingsFile;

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

    static int copyFrom(TimePoint received, TimePoint sent, std::vector<TimePoint>& returnValue,
                        Held* held = nullptr);
    static int syncWithSettings(SettingsFile& settings);
    static bool clear();
    static bool clearWithSettings(SettingsFile& settings);
};

}  // namespace tollmeter
