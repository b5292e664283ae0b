#include "settings/SyncCycle.h"

#include "engine/CallHelper.h"
#include "platform/DataFolderLock.h"
#include "platform/DevicePaths.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsKeys.h"

namespace tollmeter {

namespace {

// Writes `settings`; a write that fails is told in `saveFailure` (when
// given), with the file and the reason.
void save(SettingsFile& settings, std::string* saveFailure) {
    if (saveFailure != nullptr) {
        saveFailure->clear();
    }
    // A map that could not be read is never written: that is no failure of
    // the write, and the caller has told the read already.
    if (!settings.save() && settings.readable() && saveFailure != nullptr) {
        *saveFailure = "cannot save the settings file " + DevicePaths::settingsFile().string() +
                       ": " + settings.failure();
    }
}

}  // namespace

int SyncCycle::syncCallStore(SettingsFile& settings, std::string* reason,
                             std::string* saveFailure) {
    DataFolderLock lock;
    // The watermarks on disk may be newer than the caller's copy of the map.
    SettingsFile current = SettingsFile::load();
    const SettingsFile& source = current.readable() ? current : settings;
    const CallStoreSync::Watermarks stored{source.integerValue(SettingsKeys::kLastSyncRDate, 0),
                                           source.integerValue(SettingsKeys::kLastSyncSDate, 0)};

    CallStoreSync::Watermarks next = stored;
    const int code = CallHelper::syncFromWatermarks(stored, next, reason);
    if (code == CallHelper::kSyncOK) {
        settings.setInteger(SettingsKeys::kLastSyncRDate, next.received);
        settings.setInteger(SettingsKeys::kLastSyncSDate, next.sent);
    }
    save(settings, saveFailure);
    return code;
}

bool SyncCycle::clearCallStore(SettingsFile& settings, std::string* reason,
                               std::string* saveFailure) {
    DataFolderLock lock;
    if (!CallHelper::clearDB(reason)) {
        return false;
    }
    settings.setInteger(SettingsKeys::kLastSyncRDate, 0);
    settings.setInteger(SettingsKeys::kLastSyncSDate, 0);
    save(settings, saveFailure);
    return true;
}

}  // namespace tollmeter
