#pragma once

#include <cstdint>
#include <optional>

#include "cli/CliJson.h"
#include "cli/CliOptions.h"
#include "cli/LocalDates.h"
#include "engine/CallType.h"
#include "engine/CountedCallStream.h"
#include "engine/Person.h"
#include "engine/PlanComparison.h"
#include "platform/Clock.h"
#include "platform/SqliteFailure.h"
#include "settings/MeterState.h"

namespace tollmeter::cli {

// What every command of tollmeter-cli works from, loaded once per run by
// MeterCommand: the application's state as it would launch now, and the
// range, call type and person that the run counts.
struct MeterContext {
    CliOptions options;
    // The calendar of the run's times, in the device's zone.
    LocalDates dates;
    TimePoint now = 0;
    // The settings as the application reads them at launch (its saved call
    // type and contact filter among them) and its range to now.
    MeterState state;
    // What the run counts: the command line's range, call type and person,
    // otherwise those of the application where the command follows them.
    TimePoint from = 0;
    TimePoint to = 0;
    CallType messageType = CallType::Both;
    std::optional<Person> person;

    const Person* personFilter() const { return person ? &*person : nullptr; }
    bool incoming() const { return messageType != CallType::Outgoing; }
    bool outgoing() const { return messageType != CallType::Incoming; }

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
