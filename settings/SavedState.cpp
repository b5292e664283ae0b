#include "settings/SavedState.h"

#include "settings/ExclusionSettings.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsKeys.h"

namespace tollmeter {

void SavedState::store(SettingsFile& settings) const {
    settings.setInteger(SettingsKeys::kCallQuota, callQuota);
    if (saveFromDate == 1) {
        settings.setReal(SettingsKeys::kLastFromDate, from);
        settings.remove(SettingsKeys::kCycleMode);
    } else {
        settings.remove(SettingsKeys::kLastFromDate);
        settings.setText(SettingsKeys::kCycleDay, std::to_string(cycleDay));
        if (badgeType != 3) {
            settings.setText(SettingsKeys::kCycleMode, SettingsKeys::kCycleModeOn);
        }
    }
    settings.setInteger(SettingsKeys::kBadgeType, badgeType);
    if (messageType >= 0 && messageType <= 2) {
        settings.setText(SettingsKeys::kMessageType, std::to_string(messageType));
    }
    if (selectedPersonNumber) {
        settings.setText(SettingsKeys::kLastRecordNumber, *selectedPersonNumber);
    } else {
        settings.remove(SettingsKeys::kLastRecordNumber);
    }
    settings.setInteger(SettingsKeys::kBillingPlan, billingPlan);
    ExclusionSettings::storeEntries(settings, excludedEntries);
    ExclusionSettings::storePeriods(settings, excludedPeriods);
    settings.setText(SettingsKeys::kNearestMin,
                     nearestMin ? SettingsKeys::kYes : SettingsKeys::kNo);
}

}  // namespace tollmeter
