#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.h"

namespace tollmeter {

// The copy of new calls from the system call history into the call store,
// and the clearing of the store. A sync reads the history rows dated from
// either watermark on (less the look-back) and every row that arrived after
// the last committed sync (HistoryMark), whatever its date, and copies those
// that the store does not hold yet.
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

    // `reason`, when given, is emptied and then tells why a sync kept
    // nothing: the step that failed, the file, SQLite's message; with any
    // code but kSyncOK, and with kSyncOK when the final commit failed.
    [[nodiscard]] static int copyFrom(TimePoint received, TimePoint sent,
                                      std::vector<TimePoint>& returnValue, Held* held = nullptr,
                                      std::string* reason = nullptr);
    [[nodiscard]] static int syncFrom(const Watermarks& stored, Watermarks& next,
                                      std::string* reason = nullptr);
    // `reason`, when given, tells why the clear failed.
    [[nodiscard]] static bool clear(std::string* reason = nullptr);
};

}  // namespace tollmeter
