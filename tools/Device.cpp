#include "tools/Device.h"

#include <ostream>

#include "platform/CallHistoryStore.h"
#include "platform/DevicePaths.h"
#include "platform/DeviceRoot.h"
#include "platform/OwnFile.h"
#include "platform/SystemVersion.h"

namespace tollmeter::tools {

std::optional<Device> Device::open(std::string_view command, Need need, std::ostream& err) {
    Device device;
    device.m_root = DeviceRoot::root();
    auto fail = [&](const std::string& message) -> std::optional<Device> {
        err << "tollphone: " << command << ": " << message << '\n';
        return std::nullopt;
    };
    // A file that is there but out of reach is named with the reason, never
    // taken for a missing one.
    auto unreachable = [](const std::filesystem::path& path, const std::error_code& ec) {
        const std::string problem = OwnFile::accessProblem(path);
        return "cannot read " + path.string() + ": " + (problem.empty() ? ec.message() : problem);
    };
    const std::filesystem::path versionFile = DevicePaths::systemVersion();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(versionFile, ec)) {
        if (ec && ec != std::errc::no_such_file_or_directory) {
            return fail(unreachable(versionFile, ec));
        }
        return fail("no device at " + device.m_root.string() + " (run 'tollphone init' first)");
    }
    std::string error;
    device.m_version = SystemVersion::systemVersion(&error);
    if (device.m_version.empty()) {
        return fail(!error.empty() ? "cannot read " + versionFile.string() + ": " + error
                                   : "the device has no ProductVersion in " + versionFile.string());
    }
    device.m_historyPath = CallHistoryStore::pathFor(device.m_version);
    if (need == Need::History && !std::filesystem::is_regular_file(device.m_historyPath, ec)) {
        if (ec && ec != std::errc::no_such_file_or_directory) {
            return fail(unreachable(device.m_historyPath, ec));
        }
        return fail("the device has no call history at " + device.m_historyPath.string());
    }
    return device;
}

bool Device::exists() {
    // Looser than open(): a data folder without a version file counts here, though open() would
    // refuse it.
    std::error_code ec;
    return std::filesystem::exists(DevicePaths::systemVersion(), ec) ||
           std::filesystem::exists(DevicePaths::dataFolder(), ec);
}

bool Device::hasFaceTime() const {
    // The comparison is by number because as text "10.0" would sort before "7.0".
    return SystemVersion::leadingNumber(m_version) >= 7.0f;
}

bool Device::isOutgoing(std::int64_t rawFlags) const {
    // The phone's own meaning of the raw value, as the sync reads it.
    return hasFaceTime() ? rawFlags != 0 : rawFlags == 5;
}

}  // namespace tollmeter::tools
