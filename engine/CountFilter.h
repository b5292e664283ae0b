#pragma once

#include <span>

#include "engine/Period.h"
#include "engine/Person.h"

namespace tollmeter {

// The exclusions of a count: the excluded weekly periods and the excluded
// entries (contacts and bare numbers, each with its own window), in the
// settings file's order. It views the caller's lists, which must outlive
// the count; an empty filter excludes nothing.
struct CountFilter {
    std::span<const Period> excludedPeriods;
    std::span<const Person> excludedPersons;
};

}  // namespace tollmeter
