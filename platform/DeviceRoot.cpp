#include "platform/DeviceRoot.h"

#include <cstdlib>

namespace tollmeter {

namespace {

const char* nonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

}  // namespace

std::filesystem::path DeviceRoot::root() {
    if (const char* root = nonEmptyEnv("TOLLMETER_DEVICE_ROOT")) {
        return root;
    }
    std::filesystem::path dataHome;
    if (const char* xdg = nonEmptyEnv("XDG_DATA_HOME")) {
        dataHome = xdg;
    } else if (const char* home = nonEmptyEnv("HOME")) {
        dataHome = std::filesystem::path(home) / ".local" / "share";
    } else {
        dataHome = ".local/share";
    }
    return dataHome / "tollmeter" / "device";
}

std::filesystem::path DeviceRoot::resolve(std::string_view devicePath) {
    // Joining an absolute path would discard the root, so the leading slashes must go first.
    while (!devicePath.empty() && devicePath.front() == '/') {
        devicePath.remove_prefix(1);
    }
    return root() / std::filesystem::path(devicePath);
}

}  // namespace tollmeter
