#include "settings/DaemonSettings.h"

#include "settings/BillingCycle.h"
#include "settings/ExclusionSettings.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsKeys.h"

namespace tollmeter {

DaemonSettings DaemonSettings::read(SettingsFile& settings, TimePoint now) {
    DaemonSettings result;
    result.badgeType = settings.int32Value(SettingsKeys::kBadgeType, 0);
    if (!settings.isIntegerNode(SettingsKeys::kBadgeType) ||
        settings.integerValue(SettingsKeys::kBadgeType, 0) != result.badgeType) {
        settings.setInteger(SettingsKeys::kBadgeType, result.badgeType);
    }
    result.billingPlan = settings.int32Value(SettingsKeys::kBillingPlan, 0);
    result.callQuota = settings.int32Value(SettingsKeys::kCallQuota, 0);
    if (result.badgeType == kBadgeOff) {
        return result;
    }
    result.start = BillingCycle::daemonStart(settings, now);

    std::optional<std::string> nearest = settings.textValue(SettingsKeys::kNearestMin);
    const char* wanted =
        !nearest || *nearest == SettingsKeys::kYes ? SettingsKeys::kYes : SettingsKeys::kNo;
    if (!nearest || *nearest != wanted || settings.isIntegerNode(SettingsKeys::kNearestMin)) {
        settings.setText(SettingsKeys::kNearestMin, wanted);
    }

    result.excludedPeriods = ExclusionSettings::loadPeriods(settings);
    result.excludedEntries =
        ExclusionSettings::loadEntries(settings, ExclusionSettings::Naming::FirstOrLast);
    return result;
}

}  // namespace tollmeter
