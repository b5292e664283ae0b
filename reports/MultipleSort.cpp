/*
 * Binds each selector name to the function that compares two elements of one type; the sort
 * reaches these through MultipleSort::compare, which throws when the lookup gives null.
 */
#include "reports/MultipleSort.h"

#include "engine/CallRecord.h"
#include "engine/Person.h"

namespace tollmeter {

namespace {

int sign(long long value) {
    return (value > 0) - (value < 0);
}

// Compares instead of subtracting, because the difference of two far-apart 64-bit values could
// overflow.
int compareNumbers(const std::int64_t& a, const std::int64_t& b) {
    return (a > b) - (a < b);
}

int comparePersons(const Person& a, const Person& b) {
    return sign(a.comparePerson(b));
}

int compareRecords(const CallRecord& a, const CallRecord& b) {
    return sign(a.compare(b));
}

}  // namespace

template <>
MultipleSort::Comparison<std::int64_t> MultipleSort::comparisonFor<std::int64_t>(
    std::string_view name) {
    return name == kCompare ? &compareNumbers : nullptr;
}

template <>
MultipleSort::Comparison<Person> MultipleSort::comparisonFor<Person>(std::string_view name) {
    // Persons do not answer to "compare:", which gives null here.
    return name == kComparePerson ? &comparePersons : nullptr;
}

template <>
MultipleSort::Comparison<CallRecord> MultipleSort::comparisonFor<CallRecord>(
    std::string_view name) {
    return name == kCompare ? &compareRecords : nullptr;
}

}  // namespace tollmeter
