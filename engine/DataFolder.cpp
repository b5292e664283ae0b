#include "engine/DataFolder.h"

#include <system_error>

#include "platform/DataFolderLock.h"
#include "platform/DevicePaths.h"
#include "platform/OwnFile.h"
#include "platform/PrivateFile.h"

namespace tollmeter {

namespace {

// A journal beside an empty call store belongs to no data, and SQLite would
// play it back over the seed (truncating it to the empty store it
// recorded). SQLite itself drops it when it opens the empty file.
void removeJournalsOf(const std::filesystem::path& store) {
    std::error_code ec;
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        std::filesystem::remove(store.string() + suffix, ec);
    }
}

}  // namespace

void DataFolder::copyIfNeeded(const CopyReport& report) {
    struct Copy {
        std::filesystem::path seed;
        std::filesystem::path target;
        bool isDatabase;
    };
    const Copy copies[] = {
        {DevicePaths::seedCallStore(), DevicePaths::callStore(), true},
        {DevicePaths::seedSettingsFile(), DevicePaths::settingsFile(), false},
    };
    // The other program may seed at the same moment, and its sync may be
    // about to write into the store.
    DataFolderLock lock;
    for (const Copy& copy : copies) {
        std::error_code ec;
        const bool exists =
            std::filesystem::exists(std::filesystem::symlink_status(copy.target, ec));
        // An empty file holds nothing (a store that an operation created
        // after its seeding had failed, on a full disk): it is seeded like a
        // missing one. Anything else is never touched.
        const bool empty = exists && PrivateFile::isEmptyFile(copy.target);
        if (exists && !empty) {
            continue;
        }
        std::string error = OwnFile::refusal(copy.target, OwnFile::Use::Write);
        bool copied = false;
        if (!error.empty()) {
            // Not the user's place (or file) to fill.
        } else if (empty) {
            if (copy.isDatabase) {
                removeJournalsOf(copy.target);
            }
            copied = PrivateFile::copyOverEmpty(copy.seed, copy.target, error);
        } else {
            copied = PrivateFile::copyIfAbsent(copy.seed, copy.target, error);
        }
        if (report) {
            report(copied, error);
        }
    }
}

}  // namespace tollmeter
