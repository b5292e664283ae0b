#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/BadgeType.h"
#include "engine/CallType.h"
#include "engine/CountFilter.h"
#include "engine/Period.h"
#include "engine/Person.h"
#include "engine/RangeMode.h"
#include "platform/Clock.h"
#include "settings/SavedState.h"

namespace tollmeter {

class AddressBook;
class SettingsFile;

// The filters and preferences that the main screen and its sub-screens share
// (the range, the call type, the contact, the plan, the badge, the quota,
// the billing day, the exclusion lists and the contact list), as the
// application reads them from the settings file and writes them back.
// The main screen owns the one instance; each sub-screen is handed the state
// it edits. The command-line tool builds its context from the same decoding.
// Plain data with its codings; not thread-safe.
struct MeterState {
    std::optional<TimePoint> from;
    std::optional<TimePoint> to;
    CallType messageType = CallType::Both;
    std::optional<Person> selectedPerson;
    RangeMode saveFromDate = RangeMode::BillingCycle;
    std::int32_t cycleDay = 1;
    std::int32_t billingPlan = 0;
    std::int32_t callquota = 0;  // minutes; 0 or less: none
    BadgeType badgeType = BadgeType::BothTotal;
    bool nearestMin = true;
    // The contacts of the call store, filled from the store (not the file).
    std::vector<Person> personArray;
    std::vector<Period> periodArray;
    std::vector<Person> excludedPersonArray;

    // Loads the fields that set-up reads: nearestMin, messageType,
    // billingPlan, periodArray, excludedPersonArray (contacts looked up in
    // `book`), badgeType, callquota and selectedPerson. The range and the
    // contact list are left as they are. An unreadable file gives the
    // defaults.
    void load(const SettingsFile& settings, const AddressBook& book);
    // The same with the process's address book.
    void load(const SettingsFile& settings);

    // Loads the range's start as the launch and each foreground refresh
    // take it (from, saveFromDate, cycleDay: BillingCycle::appStart), and
    // ends the range at `now`.
    void loadRange(const SettingsFile& settings, TimePoint now);

    // The fields that the departure writes, in SavedState's form.
    SavedState savedState() const;
    // Puts them into the map in the file's write order; the caller saves.
    void store(SettingsFile& settings) const;

    // The exclusions of the counts, viewing the two lists (valid while
    // they are not changed).
    CountFilter countFilter() const { return {periodArray, excludedPersonArray}; }
    // The contact filter of the counts, or null for every contact.
    const Person* personFilter() const { return selectedPerson ? &*selectedPerson : nullptr; }

    // The start of the minutes that the badge counts at `now`: the fixed
    // start date (none when it is not set) or the start of the billing cycle
    // that holds `now`.
    std::optional<TimePoint> badgeFrom(TimePoint now) const;

    // "messagetype": absent or "0" both directions, "1" incoming, any
    // other value, also one that is not a text, outgoing.
    static CallType decodeMessageType(const SettingsFile& settings);
    // "nearestmin": true when absent, otherwise true for "YES" alone.
    static bool decodeNearestMin(const SettingsFile& settings);
    // The contact filter of "lastrecordnumber": a person of that one number,
    // named and with the record of the address book's contact matching the
    // number; for a number no contact matches, the number as name and no
    // record. None when the key is absent or when the matching contact has
    // neither a first nor a last name.
    static std::optional<Person> decodeSelectedPerson(const SettingsFile& settings,
                                                      const AddressBook& book);
};

}  // namespace tollmeter
