#pragma once

#include <string>
#include <string_view>

#include "importers/ImportedCall.h"

namespace tollmeter::importers {

// Where a reader hands what it finds in a source, record by record.
class CallSink {
public:
    virtual ~CallSink() = default;

    // A call read from the source. False when the sink can take no more
    // (its write failed): the reader stops and fails.
    virtual bool take(const ImportedCall& call) = 0;

    // A record that gives no call: where it stands in the source ("line 12",
    // "ZCALLRECORD row 7") and why, in a few words.
    virtual void unreadable(std::string place, std::string reason) = 0;

    // A record that was read but is not a call the history keeps ("blocked
    // call"), counted by kind.
    virtual void leftOut(std::string_view kind) = 0;
};

}  // namespace tollmeter::importers
