#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "cli/CliJson.h"
#include "cli/CliOptions.h"
#include "cli/LocalDates.h"
#include "engine/CountedCallStream.h"
#include "engine/Period.h"
#include "engine/Person.h"
#include "engine/PlanComparison.h"
#include "platform/Clock.h"
#include "platform/SqliteFailure.h"
#include "settings/BillingCycle.h"

namespace tollmeter::cli {

// What every command of tollmeter-cli works from, loaded once per run by
// MeterCommand: the settings as the application reads them and the range,
// person and call type of the command line.
struct MeterContext {
    CliOptions options;
    // The calendar of the run's times, in the device's zone.
    LocalDates dates;
    TimePoint now = 0;
    std::int32_t plan = 0;
    std::int32_t quota = 0;
    std::vector<Period> periods;
    std::vector<Person> entries;
    BillingCycle::AppStart start;
    TimePoint from = 0;
    TimePoint to = 0;
    std::int32_t messageType = PlanComparison::kBoth;
    std::optional<Person> person;

    const Person* personFilter() const { return person ? &*person : nullptr; }
    bool incoming() const { return messageType != PlanComparison::kOutgoingOnly; }
    bool outgoing() const { return messageType != PlanComparison::kIncomingOnly; }

    // Visits the counted calls of the range, oldest first (the call list's
    // order), as they are read; false when the call store cannot be read to
    // the end (the calls visited are then a part).
    bool forEachCall(const CountedCallStream::Visit& visit, SqliteFailure& failure) const;

    // The person of the count: the number given, the name and the numbers
    // whose calls are counted; null without one.
    CliJson::Json personJson() const;

    // What the figures of totals, report and plans are of, the start of
    // their JSON.
    CliJson::Json queryJson();
};

}  // namespace tollmeter::cli
