#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/BadgeType.h"
#include "engine/CallRecord.h"
#include "engine/CallType.h"
#include "engine/CountFilter.h"
#include "engine/Period.h"
#include "engine/Person.h"
#include "platform/Clock.h"
#include "platform/SqliteFailure.h"

namespace tollmeter {

class SqliteStatement;

// The counting queries over the call store (the totals, the grouped totals,
// the persons of the store and the badge count). A read that fails on the
// way (a damaged page, an I/O error, a lock held past the busy timeout) fails
// the whole count: nullopt or false, with SQLite's reason in `failure` when
// the caller passes one. A store without table `call` is no failure: its
// counts find no calls.
class CallCounter {
public:
    // Billed seconds of the two directions of one recount.
    struct Totals {
        std::int64_t incoming = 0;
        std::int64_t outgoing = 0;
        std::int64_t total() const { return saturatingAdd(incoming, outgoing); }
    };

    [[nodiscard]] static std::optional<std::int64_t> total(
        std::int32_t direction, std::optional<TimePoint> from, std::optional<TimePoint> to,
        const Person* forPerson, const CountFilter& filter, std::int32_t billingPlan,
        std::vector<CallRecord>* records, SqliteFailure* failure = nullptr);

    // The totals of the directions of `messageType` (any code but Incoming
    // and Outgoing counts both), both read by one statement, so that a sync
    // between the two directions cannot give figures of two moments. A
    // direction not counted is 0; without a start or end the directions
    // counted are 0 (incoming) and −1 (outgoing), as the single counts give
    // them. Records are appended in the call list's order (by date, the
    // incoming call first within a second: what a stable sort by date makes
    // of the incoming records followed by the outgoing ones); on failure
    // `records` is left as it was.
    [[nodiscard]] static std::optional<Totals> totals(
        CallType messageType, std::optional<TimePoint> from, std::optional<TimePoint> to,
        const Person* forPerson, const CountFilter& filter, std::int32_t billingPlan,
        std::vector<CallRecord>* records, SqliteFailure* failure = nullptr);

    // The calls of `directions` (any code but Incoming and Outgoing counts
    // both). On failure the lists are left as they were.
    [[nodiscard]] static bool group(CallType directions, std::optional<TimePoint> from,
                                    std::optional<TimePoint> to, std::vector<Person>& personArray,
                                    std::vector<std::int64_t>& countArray,
                                    const CountFilter& filter, std::int32_t billingPlan,
                                    SqliteFailure* failure = nullptr);

    // The grouping loop over a prepared query; false when a row cannot be
    // read (the lists then hold a part of the rows).
    [[nodiscard]] static bool groupSelect(SqliteStatement& query, std::vector<Person>& personArray,
                                          std::vector<std::int64_t>& countArray,
                                          const CountFilter& filter, std::int32_t billingPlan);

    // On failure the list is left as it was.
    [[nodiscard]] static bool uniquePersons(std::vector<Person>& personArray,
                                            SqliteFailure* failure = nullptr);

    [[nodiscard]] static std::optional<std::int64_t> badge(std::optional<TimePoint> from,
                                                           const CountFilter& filter,
                                                           std::int32_t billingPlan,
                                                           BadgeType badgeType, std::int32_t quota,
                                                           SqliteFailure* failure = nullptr);

    // a + b without wrapping: totals stop at the largest 64-bit value.
    static std::int64_t saturatingAdd(std::int64_t a, std::int64_t b);
};

}  // namespace tollmeter
