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
    // The latest date of a call copied by one sync, per direction.
    struct Copied {
        std::optional<TimePoint> received;
        std::optional<TimePoint> sent;
    };

    static int copyFrom(TimePoint received, TimePoint sent, std::vector<TimePoint>& returnValue,
                        Copied* copied = nullptr);
    static int syncWithSettings(SettingsFile& settings);
    static bool clear();
};

}  // namespace tollmeter
