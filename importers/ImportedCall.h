#pragma once

#include <cstdint>
#include <string>

namespace tollmeter::importers {

// One call as a source gives it, in the phone's terms: checked by the reader
// (CallFieldCheck) before it is handed on.
struct ImportedCall {
    std::string address;        // the other party; empty for a withheld number
    std::int64_t start = 0;     // seconds since 1970-01-01 00:00 UTC
    std::int64_t duration = 0;  // seconds; 0 for a call that was not answered
    bool outgoing = false;
    bool faceTime = false;  // a FaceTime call (a data call, not the operator's)
};

}  // namespace tollmeter::importers
