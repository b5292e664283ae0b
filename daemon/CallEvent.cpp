#include "daemon/CallEvent.h"

#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include "daemon/BadgeUpdate.h"
#include "daemon/DesktopSession.h"
#include "daemon/FailureLog.h"
#include "daemon/QuotaAlert.h"
#include "engine/CallHelper.h"
#include "engine/DataFolder.h"
#include "platform/BadgeStore.h"
#include "platform/Clock.h"
#include "platform/DevicePaths.h"
#include "platform/OwnFile.h"
#include "platform/SystemLog.h"
#include "settings/DaemonSettings.h"
#include "settings/SettingsFile.h"
#include "settings/SyncCycle.h"

namespace tollmeter::tollwatch {

namespace {

// Standard output goes to a pipe or a service manager: every text is flushed
// at once, also those without a line end.
void print(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

}  // namespace

void copyIfNeeded() {
    DataFolder::copyIfNeeded([](bool copied, const std::string& error) {
        SystemLog::log(copied ? std::string("successful in copying") : "copy error!!! " + error);
    });
}

void CTCallEvent() {
    print("handling call event");
    SettingsFile settings = SettingsFile::load();
    // Read at every event: a file that stays unreadable is told once.
    static FailureLog settingsFailures;
    if (!settings.readable() && !settings.failure().empty()) {
        settingsFailures.tell("cannot read the settings file " +
                              DevicePaths::settingsFile().string() + ": " + settings.failure() +
                              "; the defaults apply and none are saved");
    } else {
        settingsFailures.clear();
    }
    std::string reason;
    // A write of the settings that fails leaves its changes in the map: the
    // save below writes them with the badge's, or tells why it cannot.
    const int code = SyncCycle::syncCallStore(settings, &reason);
    if (code != CallHelper::kSyncOK) {
        SystemLog::log("sync failed: error code " + std::to_string(code) + " (" + reason +
                       "); the next call event tries again");
        // A store that is not the user's to write takes no calls.
        if (const std::string refusal =
                OwnFile::refusal(DevicePaths::callStore(), OwnFile::Use::Write);
            !refusal.empty()) {
            SystemLog::log("the call store " + DevicePaths::callStore().string() +
                           " takes no calls: " + refusal);
        }
    } else if (!reason.empty()) {
        SystemLog::log("sync kept nothing: " + reason);
    }

    const TimePoint now = Clock::now();
    const DaemonSettings badge = DaemonSettings::read(settings, now);
    if (badge.badgeType == BadgeType::Off) {
        // The phone's badge is left alone; the dock shows none.
        DesktopSession::shared().hideBadge();
    } else {
        SqliteFailure failure;
        const std::optional<std::int64_t> seconds = CallHelper::countBadgeFrom(
            badge.start, {badge.excludedPeriods, badge.excludedEntries}, badge.billingPlan,
            badge.badgeType, badge.callQuota, &failure);
        if (seconds) {
            updateBadgeForID(BadgeStore::kBundleIdentifier,
                             CallHelper::badgeNumber(*seconds, badge.badgeType));
        } else {
            // A figure of a part of the calls would be a wrong badge: the
            // one set last stays.
            SystemLog::log("cannot count the badge, which stays as it was: " + failure.message);
        }
    }
    if (!settings.save() && settings.readable()) {
        SystemLog::log("cannot save the settings file " + DevicePaths::settingsFile().string() +
                       ": " + settings.failure());
    }
    QuotaAlert::shared().check(settings, badge, now);
    print("done with CTCall Event\n");
}

void signalHandler(int) {
    // Only async-signal-safe calls here: the signal may arrive inside stdio.
    static const char kText[] = "\nInterrupted.\n";
    [[maybe_unused]] ssize_t written = ::write(STDOUT_FILENO, kText, sizeof kText - 1);
    ::_exit(0);
}

}  // namespace tollmeter::tollwatch
