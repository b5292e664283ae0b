/*
 * Keeps the device's paths in one place, in two forms. The constants are absolute paths as the
 * phone knows them; the static functions give the matching places below this machine's device
 * root, and those are the ones to open. The bundle and the two call history paths exist only as
 * constants here.
 */
#pragma once

#include <filesystem>
#include <string_view>

namespace tollmeter {

// The fixed device paths of the system, and their places on this machine.
class DevicePaths {
public:
    // The trailing slash survives resolving, and joining a file name with the path operator adds
    // no second one.
    static constexpr std::string_view kDataFolder = "/private/var/mobile/Library/Tollmeter/";
    static constexpr std::string_view kCallStore =
        "/private/var/mobile/Library/Tollmeter/voxtally.db";
    static constexpr std::string_view kSettingsFile =
        "/private/var/mobile/Library/Tollmeter/properties.plist";
    static constexpr std::string_view kBundle = "/Applications/Tollmeter.app/";
    // Has the same file name as kCallStore and differs only in its folder.
    static constexpr std::string_view kSeedCallStore = "/Applications/Tollmeter.app/voxtally.db";
    static constexpr std::string_view kSeedSettingsFile =
        "/Applications/Tollmeter.app/properties.plist";
    static constexpr std::string_view kCallHistoryBefore4 =
        "/private/var/mobile/Library/CallHistory/call_history.db";
    // Differs from the earlier path only in lying below "wireless" instead of "mobile".
    static constexpr std::string_view kCallHistoryFrom4 =
        "/private/var/wireless/Library/CallHistory/call_history.db";
    static constexpr std::string_view kAddressBook =
        "/private/var/mobile/Library/AddressBook/AddressBook.sqlitedb";
    static constexpr std::string_view kBadgeStore =
        "/private/var/mobile/Library/SpringBoard/badges.plist";
    static constexpr std::string_view kSystemVersion =
        "/System/Library/CoreServices/SystemVersion.plist";
    // The application's home folder (the phone's NSHomeDirectory), which
    // holds its Documents folder.
    static constexpr std::string_view kHomeDirectory = "/private/var/mobile";

    static std::filesystem::path dataFolder();
    static std::filesystem::path callStore();
    static std::filesystem::path settingsFile();
    static std::filesystem::path seedCallStore();
    static std::filesystem::path seedSettingsFile();
    static std::filesystem::path addressBook();
    static std::filesystem::path badgeStore();
    static std::filesystem::path systemVersion();
    static std::filesystem::path homeDirectory();
};

}  // namespace tollmeter
