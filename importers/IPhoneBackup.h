#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tollmeter::importers {

class BackupFileCopy;

// A backup of an iPhone as libimobiledevice's idevicebackup2 makes it (and
// iTunes): a folder named by the device's UDID holding Manifest.plist,
// Info.plist and every file of the phone under the SHA-1 of its domain and
// relative path ("HomeDomain-Library/CallHistoryDB/CallHistory.storedata"),
// since iOS 10 inside a folder of the hash's first two characters and
// listed in Manifest.db (table Files: fileID, domain, relativePath).
class IPhoneBackup {
public:
    static constexpr std::string_view kHomeDomain = "HomeDomain";
    // Where iOS 4 to 7 keep call_history.db.
    static constexpr std::string_view kWirelessDomain = "WirelessDomain";
    static constexpr std::string_view kCallHistoryStore =
        "Library/CallHistoryDB/CallHistory.storedata";  // iOS 8 and later
    static constexpr std::string_view kCallHistoryBefore8 = "Library/CallHistory/call_history.db";
    static constexpr std::string_view kAddressBook = "Library/AddressBook/AddressBook.sqlitedb";

    // The backup in `folder`, or in the one folder below it that holds a
    // backup (idevicebackup2 backs up into FOLDER/UDID). nullopt with
    // `error` set when there is none, or more than one below it, or its
    // Manifest.plist cannot be read.
    static std::optional<IPhoneBackup> open(const std::filesystem::path& folder,
                                            std::string& error);

    const std::filesystem::path& folder() const { return m_folder; }
    // Manifest.plist's IsEncrypted.
    bool encrypted() const { return m_encrypted; }
    // The phone's version (Info.plist's "Product Version", else Manifest.plist's
    // Lockdown ProductVersion); empty when neither says.
    const std::string& productVersion() const { return m_version; }

    // The backup's copy of a file of the phone: found through Manifest.db
    // when the backup has one, otherwise by its SHA-1 name in either layout.
    // nullopt when the backup does not hold it; nullopt with `error` set
    // when Manifest.db cannot be read or lists a file that is not there.
    std::optional<std::filesystem::path> find(std::string_view domain,
                                              std::string_view relativePath,
                                              std::string& error) const;

    // The SHA-1 of "DOMAIN-RELATIVEPATH" in lower-case hexadecimal: the
    // file's name in the backup.
    static std::string fileID(std::string_view domain, std::string_view relativePath);

    // The one-line message for an encrypted backup.
    static std::string encryptedMessage(const std::filesystem::path& folder);

private:
    std::filesystem::path m_folder;
    bool m_encrypted = false;
    std::string m_version;
    // Manifest.db is read from a private copy too (see BackupFileCopy).
    std::shared_ptr<const BackupFileCopy> m_manifestDb;
};

}  // namespace tollmeter::importers
