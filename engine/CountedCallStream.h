#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "engine/CallRecord.h"
#include "engine/CallType.h"
#include "engine/CountFilter.h"
#include "engine/Period.h"
#include "engine/Person.h"
#include "platform/Clock.h"
#include "platform/SqliteFailure.h"

namespace tollmeter {

// The calls of a recount read as a stream, one by one and in constant
// memory, in the order of the call list: exactly the records that
// countCallsFrom appends (the incoming ones, then the outgoing ones) once
// they are sorted with CallRecord::compare by a stable sort. It reads one
// query over both directions ordered by date, the incoming call first where
// two start in the same second, and calls of one direction and second in
// the order of the date index, which the counts' own queries walk (date,
// flags, duration, address, then ROWID). The calls are those of CountedCalls
// with a positive length, as the records list has them.
class CountedCallStream {
public:
    // A call and its row of the call store (its ROWID, for
    // CallExplanation::callWithId). Return false to stop the stream.
    using Visit = std::function<bool(const CallRecord& record, std::int64_t id)>;

    // Visits the calls of [from, to] (both inclusive) of the directions of
    // `messageType` (any code but Incoming and Outgoing reads both),
    // optionally of one person's numbers (exact addresses, as the totals
    // filter), after the exclusions. True when every call was visited (or
    // `visit` stopped); a store without table `call` has none. False when
    // the store cannot be opened or a row cannot be read (a damaged page, an
    // I/O error, a lock held past the busy timeout): the calls visited
    // until then are then not all of them, and `failure` (may be null) says
    // why. Opens the call store read-only (never creates it), in one read
    // transaction; one thread at a time (the address book is the process's).
    [[nodiscard]] static bool forEach(CallType messageType, TimePoint from, TimePoint to,
                                      const Person* forPerson, const CountFilter& filter,
                                      const Visit& visit, SqliteFailure* failure = nullptr);
};

}  // namespace tollmeter
