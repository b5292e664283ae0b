/*
 * Gathers the daemon's badge settings in one pass, rewriting badgetype and nearestmin where their
 * stored form differs from the expected one, and stops early when the badge is off.
 */
#include "settings/DaemonSettings.h"

#include "settings/BillingCycle.h"
#include "settings/ExclusionSettings.h"
#include "settings/SettingsCodes.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsKeys.h"

namespace tollmeter {

DaemonSettings DaemonSettings::read(SettingsFile& settings, TimePoint now) {
    DaemonSettings result;
    const std::int32_t badgeCode = settings.int32Value(SettingsKeys::kBadgeType, 0);
    result.badgeType = SettingsCodes::badgeType(badgeCode);
    // The second test catches an integer whose full value differs from its 32-bit reading. The raw
    // code goes back, not the decoded badge type.
    if (!settings.isIntegerNode(SettingsKeys::kBadgeType) ||
        settings.integerValue(SettingsKeys::kBadgeType, 0) != badgeCode) {
        settings.setInteger(SettingsKeys::kBadgeType, badgeCode);
    }
    result.billingPlan = settings.int32Value(SettingsKeys::kBillingPlan, 0);
    result.callQuota = settings.int32Value(SettingsKeys::kCallQuota, 0);
    // The plan and the quota are read above this return, so they are filled even with the badge
    // off.
    if (result.badgeType == BadgeType::Off) {
        return result;
    }
    result.start = BillingCycle::daemonStart(settings, now);

    std::optional<std::string> nearest = settings.textValue(SettingsKeys::kNearestMin);
    // A missing value counts as YES; one such as "yes" becomes NO, because the match is exact.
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
