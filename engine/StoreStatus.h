#pragma once

namespace tollmeter {

// The outcome of a read of the call store by the plan comparison, the cycle
// forecast and the call explanation. Each operation names the ones it gives;
// on any value but OK its figures are empty or 0 and its SqliteFailure, where
// it has one, says why.
enum class StoreStatus {
    OK,
    NoRange,           // no start or no end (PlanComparison::compare)
    StoreUnavailable,  // the call store cannot be opened (it is never created)
    // Its query cannot be prepared (no table `call`) or a row of it cannot
    // be read (a damaged page, an I/O error, a lock held past the busy
    // timeout).
    QueryFailed,
    NotFound,        // no row of that ROWID (CallExplanation::callWithId)
    CalendarFailed,  // ICU could not make the local calendar (CycleForecast)
};

}  // namespace tollmeter
