#include "settings/SyncCycle.h"

#include "engine/CallHelper.h"
#include "platform/DataFolderLock.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsKeys.h"

namespace tollmeter {

int SyncCycle::syncCallStore(SettingsFile& settings, std::string* reason) {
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
    settings.save();
    return code;
}

bool SyncCycle::clearCallStore(SettingsFile& settings, std::string* reason) {
    DataFolderLock lock;
    if (!CallHelper::clearDB(reason)) {
        return false;
    }
    settings.setInteger(SettingsKeys::kLastSyncRDate, 0);
    settings.setInteger(SettingsKeys::kLastSyncSDate, 0);
    settings.save();
    return true;
}

}  // namespace tollmeter
