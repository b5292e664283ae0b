/*
 * Moves the shared filters and preferences between the settings file and the fields of MeterState.
 * load fills the preferences and exclusion lists, while loadRange sets the range on its own, so a
 * refresh can renew the range without touching the rest. On the way out, savedState copies the
 * fields into a SavedState, whose store writes the keys. The decode methods are static and depend
 * only on their arguments.
 */
#include "settings/MeterState.h"

#include <string>
#include <utility>

#include "engine/CallHelper.h"
#include "platform/AddressBook.h"
#include "settings/BillingCycle.h"
#include "settings/ExclusionSettings.h"
#include "settings/SettingsCodes.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsKeys.h"

namespace tollmeter {

void MeterState::load(const SettingsFile& settings, const AddressBook& book) {
    nearestMin = decodeNearestMin(settings);
    messageType = decodeMessageType(settings);
    billingPlan = settings.int32Value(SettingsKeys::kBillingPlan, 0);
    periodArray = ExclusionSettings::loadPeriods(settings);
    // An excluded contact may be known by its organization alone, whereas decodeSelectedPerson
    // does not accept such a name.
    excludedPersonArray = ExclusionSettings::loadEntries(
        settings, book, ExclusionSettings::Naming::FirstLastOrOrganization);
    badgeType = SettingsCodes::badgeType(settings.int32Value(SettingsKeys::kBadgeType, 0));
    callquota = settings.int32Value(SettingsKeys::kCallQuota, 0);
    selectedPerson = decodeSelectedPerson(settings, book);
}

void MeterState::load(const SettingsFile& settings) {
    load(settings, CallHelper::initAddressBook());
}

void MeterState::loadRange(const SettingsFile& settings, TimePoint now) {
    const BillingCycle::AppStart start = BillingCycle::appStart(settings, now);
    from = start.from;
    saveFromDate = start.saveFromDate;
    cycleDay = start.cycleDay;
    // The range ends at the same `now` that the cycle start was worked out from, so both ends
    // belong to one moment.
    to = now;
}

SavedState MeterState::savedState() const {
    SavedState state;
    state.callQuota = callquota;
    state.saveFromDate = saveFromDate;
    // An unset start becomes 0. SavedState::store writes this value only in fixed start date mode.
    state.from = static_cast<double>(from.value_or(0));
    state.cycleDay = cycleDay;
    state.badgeType = badgeType;
    state.messageType = messageType;
    if (selectedPerson) {
        // Only the first number is kept; decodeSelectedPerson looks up the name and the record
        // again at the next load.
        state.selectedPersonNumber = selectedPerson->getFirstNumber();
    }
    state.billingPlan = billingPlan;
    state.excludedEntries = excludedPersonArray;
    state.excludedPeriods = periodArray;
    state.nearestMin = nearestMin;
    return state;
}

void MeterState::store(SettingsFile& settings) const {
    savedState().store(settings);
}

std::optional<TimePoint> MeterState::badgeFrom(TimePoint now) const {
    if (saveFromDate == RangeMode::FixedStartDate) {
        return from;
    }
    // Worked out afresh rather than taken from `from`, which dates from the last loadRange. With
    // billing day 15 and a range loaded on 14 June, `from` is 15 May, but a badge drawn on 16 June
    // must count from 15 June.
    return BillingCycle::cycleStart(cycleDay, now);
}

CallType MeterState::decodeMessageType(const SettingsFile& settings) {
    if (!settings.contains(SettingsKeys::kMessageType)) {
        return CallType::Both;
    }
    const auto text = settings.textValue(SettingsKeys::kMessageType);
    if (text && *text == "0") {
        return CallType::Both;
    }
    return text && *text == "1" ? CallType::Incoming : CallType::Outgoing;
}

bool MeterState::decodeNearestMin(const SettingsFile& settings) {
    // Absence has to be told apart from a value that is not a text: the first gives true, the
    // second falls through to false.
    if (!settings.contains(SettingsKeys::kNearestMin)) {
        return true;
    }
    const auto text = settings.textValue(SettingsKeys::kNearestMin);
    return text && *text == SettingsKeys::kYes;
}

std::optional<Person> MeterState::decodeSelectedPerson(const SettingsFile& settings,
                                                       const AddressBook& book) {
    const auto number = settings.textValue(SettingsKeys::kLastRecordNumber);
    if (!number) {
        return std::nullopt;
    }
    Person person;
    // Added before the lookup, so the filter holds the stored number alone, even if the matching
    // contact has several.
    person.addNumber(*number);
    if (const ABRecord* record = book.findPersonMatchingPhoneNumber(*number)) {
        auto name = CallHelper::contactName(*record, false);
        if (!name) {
            // Without a usable name the filter is dropped entirely, and personFilter then returns
            // null, which counts every contact.
            return std::nullopt;
        }
        person.setRecordID(record->recordID);
        person.setName(std::move(*name));
        return person;
    }
    person.setRecordID(Person::kNoRecord);
    person.setName(*number);
    return person;
}

}  // namespace tollmeter
