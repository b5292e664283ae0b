#pragma once

#include <vector>

#include "Clock.h"

namespace tollmeter {

class SettingsFile;

// The copy of new calls from the system call history into the call store,
// and the clearing of the store.
class CallStoreSync {
public:
    static int copyFrom(TimePoint received, TimePoint sent, std::vector<TimePoint>& returnValue);
    static int syncWithSettings(SettingsFile& settings);
    static bool clear();
};

}  // namespace tollmeter
