// Fuzz target: the settings file reader (the property list, XML or binary,
// through libplist) and the decoding of every key the programs read.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "settings/DaemonSettings.h"
#include "settings/ExclusionSettings.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsKeys.h"

namespace {

int g_file = -1;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Never the user's own device: the address book that the exclusions
    // may look into is an empty one.
    ::setenv("TOLLMETER_DEVICE_ROOT", "/nonexistent/tollmeter-fuzz-device", 1);
    ::setenv("TZ", "Asia/Singapore", 1);
    g_file = ::memfd_create("properties.plist", MFD_CLOEXEC);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (g_file < 0) {
        LLVMFuzzerInitialize(nullptr, nullptr);
    }
    if (::ftruncate(g_file, 0) != 0 ||
        ::pwrite(g_file, data, size, 0) != static_cast<ssize_t>(size)) {
        return 0;
    }
    using namespace tollmeter;
    SettingsFile settings = SettingsFile::loadFrom("/proc/self/fd/" + std::to_string(g_file));
    for (const char* key :
         {SettingsKeys::kCallQuota, SettingsKeys::kLastFromDate, SettingsKeys::kCycleMode,
          SettingsKeys::kCycleDay, SettingsKeys::kBadgeType, SettingsKeys::kMessageType,
          SettingsKeys::kBillingPlan, SettingsKeys::kNearestMin, SettingsKeys::kLastSyncRDate,
          SettingsKeys::kLastSyncSDate, SettingsKeys::kPeriodCount, SettingsKeys::kPersonCount}) {
        settings.integerValue(key);
        settings.int32Value(key, 0);
        settings.realValue(key);
        settings.textValue(key);
        settings.isIntegerNode(key);
    }
    ExclusionSettings::loadPeriods(settings);
    DaemonSettings::read(settings, 1700000000);
    return 0;
}
