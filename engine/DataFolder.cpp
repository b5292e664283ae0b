#include "DataFolder.h"

#include <system_error>

#include "DevicePaths.h"
#include "PrivateFile.h"

namespace tollmeter {

void DataFolder::copyIfNeeded(const CopyReport& report) {
    const std::pair<std::filesystem::path, std::filesystem::path> copies[] = {
        {DevicePaths::seedCallStore(), DevicePaths::callStore()},
        {DevicePaths::seedSettingsFile(), DevicePaths::settingsFile()},
    };
    for (const auto& [seed, target] : copies) {
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::symlink_status(target, ec))) {
            continue;
        }
        std::string error;
        const bool copied = PrivateFile::copyIfAbsent(seed, target, error);
        if (report) {
            report(copied, error);
        }
    }
}

}  // namespace tollmeter
