/*
 * Keeps the key names and the fixed texts stored under some of them in one place, so that readers
 * and writers of the settings file agree on the spelling.
 */
#pragma once

namespace tollmeter {

// The keys of the settings file.
struct SettingsKeys {
    static constexpr const char* kCallQuota = "callquota";
    static constexpr const char* kLastFromDate = "lastfromdate";
    // Set to kCycleModeOn for a billing cycle and removed when a fixed start date is stored.
    static constexpr const char* kCycleMode = "cyclemode";
    static constexpr const char* kCycleDay = "cycleday";
    static constexpr const char* kBadgeType = "badgetype";
    static constexpr const char* kMessageType = "messagetype";
    static constexpr const char* kLastRecordNumber = "lastrecordnumber";
    static constexpr const char* kBillingPlan = "billingplan";
    static constexpr const char* kPersonCount = "epersoncount";
    // The index follows directly, so "eperson1" cannot clash with "epersonnum1" or "epersonNA1",
    // which share its beginning.
    static constexpr const char* kPerson = "eperson";        // + index: record identifier
    static constexpr const char* kPersonNum = "epersonnum";  // + index: its number
    static constexpr const char* kPersonCountNA = "epersoncountNA";
    static constexpr const char* kPersonNA = "epersonNA";          // + index: bare number
    static constexpr const char* kPersonPeriod = "epersonperiod";  // + an entry's key
    static constexpr const char* kPeriodCount = "eperiodcount";
    static constexpr const char* kPeriod = "eperiod";  // + index
    static constexpr const char* kNearestMin = "nearestmin";
    // How far the call sync has come; both go back to 0 when the calls are cleared.
    static constexpr const char* kLastSyncRDate = "lastsyncrdate";
    static constexpr const char* kLastSyncSDate = "lastsyncsdate";

    static constexpr const char* kCycleModeOn = "Y";
    static constexpr const char* kNoWindow = "X";
    // Texts, not booleans: read as an integer, either one gives 0.
    static constexpr const char* kYes = "YES";
    static constexpr const char* kNo = "NO";
};

}  // namespace tollmeter
