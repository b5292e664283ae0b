#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/BillingPlan.h"
#include "engine/CallType.h"
#include "engine/CountFilter.h"
#include "engine/Period.h"
#include "engine/Person.h"
#include "engine/StoreStatus.h"
#include "platform/Clock.h"
#include "platform/SqliteFailure.h"

namespace tollmeter {

// What every billing plan would have billed for the calls of a range: the
// calls that countIncomingFrom and countOutgoingFrom count (the same
// lookups, name rule, entry and period tests, through CountedCalls), read in
// one pass over the rows and billed under all 13 plans at once. The figures
// of the owner's plan are therefore exactly the totals' figures.
class PlanComparison {
public:
    // Billed seconds of one plan, 64-bit, stopping at the largest value
    // instead of wrapping.
    struct Figures {
        std::int32_t plan = 0;
        std::int64_t incoming = 0;
        std::int64_t outgoing = 0;
        std::int64_t total() const;
    };

    struct Result {
        // OK, NoRange, StoreUnavailable or QueryFailed.
        StoreStatus status = StoreStatus::OK;
        SqliteFailure failure;  // why, for StoreUnavailable and QueryFailed
        std::array<Figures, BillingPlan::kCount> plans{};  // by plan code

        // The plans of the least total, in code order; empty when all 13
        // bill the same (no call, or only calls of 0 seconds), as then no
        // plan is cheaper than another.
        std::vector<std::int32_t> cheapest() const;
    };

    // The plans' figures over [from, to] (both inclusive), optionally of one
    // person's numbers (exact addresses, as the totals filter), of the
    // directions of `messageType`, after the exclusions. On a status other
    // than OK every figure is 0. Opens the call store read-only for the
    // call; one thread at a time (the address book is the process's).
    [[nodiscard]] static Result compare(std::optional<TimePoint> from, std::optional<TimePoint> to,
                                        const Person* forPerson, CallType messageType,
                                        const CountFilter& filter);

    // The SQL of the rows of a count of `messageType`: (duration, date,
    // address, flags) with parameters 1 and 2 for the range, the directions
    // as the totals select them (any code but Both and Incoming reads the
    // outgoing calls, as the main screen's setting always did).
    static const char* rowsQuery(CallType messageType);
};

}  // namespace tollmeter
