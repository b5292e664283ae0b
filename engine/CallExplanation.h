#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/BillingPlan.h"
#include "engine/CountFilter.h"
#include "engine/Period.h"
#include "engine/Person.h"
#include "engine/StoreStatus.h"
#include "platform/Clock.h"
#include "platform/SqliteFailure.h"

namespace tollmeter {

// Why one call of the call store counts as it does: its contact, its raw
// and billed length with the plan's rule, and whether the totals count it;
// when they do not, the one rule that drops it. The rules are those of the
// totals (countIncomingFrom, countOutgoingFrom), taken in their order: the
// direction, the number, the contact's name, the excluded entries (a caller
// not in the address book is tested against every entry whose numbers
// match, up to one without a window or whose window holds the call; a
// contact only against the first entry it equals), the excluded periods.
class CallExplanation {
public:
    // One row of table `call` (its ROWID as `id`).
    struct StoredCall {
        std::int64_t id = 0;
        std::optional<std::string> address;  // nullopt: NULL
        TimePoint date = 0;
        std::int64_t duration = 0;
        std::int32_t flags = 0;
    };

    enum class Drop {
        None,            // the call counts
        NotACall,        // a direction code other than 4 and 5: no count reads it
        NoNumber,        // a NULL or empty address
        UnnamedContact,  // a contact without first, last and organization name
        ExcludedEntry,   // an excluded entry without a window
        EntryWindow,     // an excluded entry whose own window holds the call's start
        ExcludedPeriod,  // an excluded weekly period holds the call's start
    };

    StoredCall call;
    // The number's contact in the address book, if any: its
    // record identifier and name (nullopt when it has none).
    bool inAddressBook = false;
    std::int32_t recordID = 0;
    std::optional<std::string> contactName;

    std::int32_t billingPlan = 0;
    BillingPlan::Rule rule;
    // What the plan bills for the call's length; it adds to the totals only
    // when the call counts.
    std::int64_t billedSeconds = 0;

    bool counts = false;  // adds its billed seconds to the totals
    bool listed = false;  // counted with a positive length: in the call list
    Drop drop = Drop::None;
    // The entry or period that drops the call (ExcludedEntry, EntryWindow,
    // ExcludedPeriod): its index in the list given and a copy of it.
    std::optional<std::size_t> ruleIndex;
    std::optional<Person> entry;
    std::optional<Period> period;
    // Entries whose numbers match the call but whose window does not hold
    // its start (the search went on past them, or, for a contact, the
    // first equal entry, which alone decides).
    std::vector<std::size_t> windowMissed;

    // The explanation of a call under the exclusions and the plan. Looks the
    // number up in the process's address book; one thread at a time.
    static CallExplanation explain(const StoredCall& call, const CountFilter& filter,
                                   std::int32_t billingPlan);

    // The row with ROWID `id`: NotFound when there is none. The call store is
    // opened read-only (never created). StoreUnavailable when it cannot be
    // opened, QueryFailed when its query cannot be prepared or its row
    // cannot be read; `failure` (may be null) then says why.
    [[nodiscard]] static StoreStatus callWithId(std::int64_t id, StoredCall& out,
                                                SqliteFailure* failure = nullptr);
    // Every row starting in [from, to] (both inclusive), of any direction,
    // by date and then ROWID. Appends to `out`; on a failure as above,
    // appends nothing.
    [[nodiscard]] static StoreStatus callsStartingIn(TimePoint from, TimePoint to,
                                                     std::vector<StoredCall>& out,
                                                     SqliteFailure* failure = nullptr);

    // The contact's or the entry's words as a terminal shows them: "Mei Tan
    // (+6591234567)" for a contact entry, the pattern for a bare number.
    static std::string entryText(const Person& entry);
    // Why the call counts or not, in English: "counts", "counts, but bills
    // 0 s and is not listed (a call of 0 s)", "dropped: excluded period Mon
    // 0900 hrs - Fri 1730 hrs", ...
    std::string reasonText() const;
};

}  // namespace tollmeter
