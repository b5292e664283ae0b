#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace tollmeter::tools {

// The simulated phone under the device root, as the commands that use it
// find it: its version and the place of its call history.
class Device {
public:
    enum class Need {
        Version,  // SystemVersion.plist with a ProductVersion
        History,  // and the call history at the version's path
    };

    // The device of the current device root. When it lacks what `need` asks
    // for, writes one line "tollphone: <command>: ..." to `err` and returns
    // nullopt.
    static std::optional<Device> open(std::string_view command, Need need, std::ostream& err);

    // True when the root holds a device: its version file or its data folder.
    static bool exists();

    const std::filesystem::path& root() const { return m_root; }
    const std::string& version() const { return m_version; }
    const std::filesystem::path& historyPath() const { return m_historyPath; }
    // From 7.0 on the history records FaceTime calls (face_time_data).
    bool hasFaceTime() const;
    // Whether a raw flags value of this version's history is an outgoing call.
    bool isOutgoing(std::int64_t rawFlags) const;

private:
    std::filesystem::path m_root;
    std::string m_version;
    std::filesystem::path m_historyPath;
};

}  // namespace tollmeter::tools
