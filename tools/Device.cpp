#include "Device.h"

#include <ostream>

#include "CallHistoryStore.h"
#include "DevicePaths.h"
#include "DeviceRoot.h"
#include "SystemVersion.h"

namespace tollmeter::tools {

std::optional<Device> Device::open(std::string_view command, Need need, std::ostream& err) {
    Device device;
    device.m_root = DeviceRoot::root();
    auto fail = [&](const std::string& message) -> std::optional<Device> {
        err << "tollphone: " << command << ": " << message << '\n';
        return std::nullopt;
    };
    std::error_code ec;
    if (!std::filesystem::is_regular_file(DevicePaths::systemVersion(), ec)) {
        return fail("no device at " + device.m_root.string() + " (run 'tollphone init' first)");
    }
    device.m_version = SystemVersion::systemVersion();
    if (device.m_version.empty()) {
        return fail("the device has no ProductVersion in " + DevicePaths::systemVersion().string());
    }
    device.m_historyPath = CallHistoryStore::pathFor(device.m_version);
    if (need == Need::History && !std::filesystem::is_regular_file(device.m_historyPath, ec)) {
        return fail("the device has no call history at " + device.m_historyPath.string());
    }
    return device;
}

bool Device::exists() {
    std::error_code ec;
    return std::filesystem::exists(DevicePaths::systemVersion(), ec) ||
           std::filesystem::exists(DevicePaths::dataFolder(), ec);
}

bool Device::hasFaceTime() const {
    return SystemVersion::leadingNumber(m_version) >= 7.0f;
}

bool Device::isOutgoing(std::int64_t rawFlags) const {
    // The phone's own meaning of the raw value, as the sync reads it.
    return hasFaceTime() ? rawFlags != 0 : rawFlags == 5;
}

}  // namespace tollmeter::tools
