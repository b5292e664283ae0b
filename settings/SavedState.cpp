/*
 * Writes a saved set of preferences into the settings under the keys that the application and the
 * daemon read back, removing keys whose mere presence would select another mode.
 */
#include "settings/SavedState.h"

#include "settings/ExclusionSettings.h"
#include "settings/SettingsCodes.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsKeys.h"

namespace tollmeter {

void SavedState::store(SettingsFile& settings) const {
    settings.setInteger(SettingsKeys::kCallQuota, callQuota);
    // The two range modes exclude each other by key. A leftover lastfromdate would make appStart
    // choose the fixed date, and a leftover cyclemode would make daemonStart choose the billing
    // cycle.
    if (saveFromDate == RangeMode::FixedStartDate) {
        settings.setReal(SettingsKeys::kLastFromDate, from);
        settings.remove(SettingsKeys::kCycleMode);
    } else {
        settings.remove(SettingsKeys::kLastFromDate);
        settings.setText(SettingsKeys::kCycleDay, std::to_string(cycleDay));
        // With the badge off, cyclemode is neither set nor removed.
        if (badgeType != BadgeType::Off) {
            settings.setText(SettingsKeys::kCycleMode, SettingsKeys::kCycleModeOn);
        }
    }
    settings.setInteger(SettingsKeys::kBadgeType, SettingsCodes::code(badgeType));
    // A call type the picker does not offer is not written: the stored one
    // stays.
    const std::int32_t messageCode = SettingsCodes::code(messageType);
    // The range test relies on Both having the lowest and Outgoing the highest code on offer.
    if (messageCode >= SettingsCodes::code(CallType::Both) &&
        messageCode <= SettingsCodes::code(CallType::Outgoing)) {
        settings.setText(SettingsKeys::kMessageType, std::to_string(messageCode));
    }
    if (selectedPersonNumber) {
        settings.setText(SettingsKeys::kLastRecordNumber, *selectedPersonNumber);
    } else {
        // Removing the key is what clears the filter, since decodeSelectedPerson treats any stored
        // text as a number to match.
        settings.remove(SettingsKeys::kLastRecordNumber);
    }
    settings.setInteger(SettingsKeys::kBillingPlan, billingPlan);
    ExclusionSettings::storeEntries(settings, excludedEntries);
    ExclusionSettings::storePeriods(settings, excludedPeriods);
    // Written as the exact texts that decodeNearestMin and DaemonSettings::read compare with.
    settings.setText(SettingsKeys::kNearestMin,
                     nearestMin ? SettingsKeys::kYes : SettingsKeys::kNo);
}

}  // namespace tollmeter
