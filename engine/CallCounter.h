#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "CallRecord.h"
#include "Clock.h"
#include "Period.h"
#include "Person.h"

namespace tollmeter {

class SqliteStatement;

// The counting queries over the call store (the totals, the grouped totals,
// the persons of the store and the badge count).
class CallCounter {
public:
    static std::int64_t total(std::int32_t direction, std::optional<TimePoint> from,
                              std::optional<TimePoint> to, const Person* forPerson,
                              std::span<const Period> excludedPeriod,
                              std::span<const Person> excludedPerson, std::int32_t billingPlan,
                              std::vector<CallRecord>* records);

    // direction 4, 5, or 0 for both.
    static void group(std::int32_t direction, std::optional<TimePoint> from,
                      std::optional<TimePoint> to, std::vector<Person>& personArray,
                      std::vector<std::int64_t>& countArray, std::span<const Period> excludedPeriod,
                      std::span<const Person> excludedPerson, std::int32_t billingPlan);

    static void groupSelect(SqliteStatement& query, std::vector<Person>& personArray,
                            std::vector<std::int64_t>& countArray,
                            std::span<const Period> excludedPeriod,
                            std::span<const Person> excludedPerson, std::int32_t billingPlan);

    static void uniquePersons(std::vector<Person>& personArray);

    static std::int64_t badge(std::optional<TimePoint> from, std::span<const Period> excludedPeriod,
                              std::span<const Person> excludedPerson, std::int32_t billingPlan,
                              std::int32_t badgeType, std::int32_t quota);

    // a + b without wrapping: totals stop at the largest 64-bit value.
    static std::int64_t saturatingAdd(std::int64_t a, std::int64_t b);
};

}  // namespace tollmeter
