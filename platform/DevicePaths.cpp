#include "platform/DevicePaths.h"

#include "platform/DeviceRoot.h"

namespace tollmeter {

std::filesystem::path DevicePaths::dataFolder() {
    return DeviceRoot::resolve(kDataFolder);
}
std::filesystem::path DevicePaths::callStore() {
    return DeviceRoot::resolve(kCallStore);
}
std::filesystem::path DevicePaths::settingsFile() {
    return DeviceRoot::resolve(kSettingsFile);
}
std::filesystem::path DevicePaths::seedCallStore() {
    return DeviceRoot::resolve(kSeedCallStore);
}
std::filesystem::path DevicePaths::seedSettingsFile() {
    return DeviceRoot::resolve(kSeedSettingsFile);
}
std::filesystem::path DevicePaths::addressBook() {
    return DeviceRoot::resolve(kAddressBook);
}
std::filesystem::path DevicePaths::badgeStore() {
    return DeviceRoot::resolve(kBadgeStore);
}
std::filesystem::path DevicePaths::systemVersion() {
    return DeviceRoot::resolve(kSystemVersion);
}

std::filesystem::path DevicePaths::homeDirectory() {
    return DeviceRoot::resolve(kHomeDirectory);
}

}  // namespace tollmeter
