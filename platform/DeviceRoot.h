#pragma once

#include <filesystem>
#include <string_view>

namespace tollmeter {

// The simulated phone's file system. Every absolute device path is resolved
// under this root: TOLLMETER_DEVICE_ROOT when it is set and not empty,
// otherwise $XDG_DATA_HOME/tollmeter/device (~/.local/share when
// XDG_DATA_HOME is unset). The environment is read at every call, so a test
// may point the process at a fresh device between operations.
class DeviceRoot {
public:
    static std::filesystem::path root();

    // Maps a device path such as "/private/var/mobile/Library/Tollmeter/voxtally.db"
    // to its place under root().
    static std::filesystem::path resolve(std::string_view devicePath);
};

}  // namespace tollmeter
