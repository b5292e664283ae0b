#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/BillingPlan.h"
#include "engine/Period.h"
#include "engine/Person.h"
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
    enum class Status {
        OK,
        NoRange,           // no start or no end
        StoreUnavailable,  // the call store cannot be opened (it is never created)
        // Its query cannot be prepared (no table `call`) or a row of it cannot
        // be read (a damaged page, an I/O error, a lock held past the busy
        // timeout).
        QueryFailed,
    };

    // Billed seconds of one plan, 64-bit, stopping at the largest value
    // instead of wrapping.
    struct Figures {
        std::int32_t plan = 0;
        std::int64_t incoming = 0;
        std::int64_t outgoing = 0;
        std::int64_t total() const;
    };

    struct Result {
        Status status = Status::OK;
        SqliteFailure failure;  // why, for StoreUnavailable and QueryFailed
        std::array<Figures, BillingPlan::kCount> plans{};  // by plan code

        // The plans of the least total, in code order; empty when all 13
        // bill the same (no call, or only calls of 0 seconds), as then no
        // plan is cheaper than another.
        std::vector<std::int32_t> cheapest() const;
    };

    // The call type codes of the main screen: both directions, incoming,
    // outgoing (any other code counts outgoing calls, as the main screen's
    // setting does).
    static constexpr std::int32_t kBoth = 0;
    static constexpr std::int32_t kIncomingOnly = 1;
    static constexpr std::int32_t kOutgoingOnly = 2;

    // The plans' figures over [from, to] (both inclusive), optionally of one
    // person's numbers (exact addresses, as the totals filter), of the
    // directions of `messageType`, after the exclusions. On a status other
    // than OK every figure is 0. Opens the call store read-only for the
    // call; one thread at a time (the address book is the process's).
    static Result compare(std::optional<TimePoint> from, std::optional<TimePoint> to,
                          const Person* forPerson, std::int32_t messageType,
                          std::span<const Period> excludedPeriod,
                          std::span<const Person> excludedPerson);

    // The SQL of the rows of a count of `messageType`: (duration, date,
    // address, flags) with parameters 1 and 2 for the range, the directions
    // as the totals select them.
    static const char* rowsQuery(std::int32_t messageType);
};

}  // namespace tollmeter
