#include "importers/IPhoneBackup.h"

#include <nettle/sha1.h>

#include <cstdlib>
#include <vector>

#include "importers/BackupFileCopy.h"
#include "importers/SqliteSource.h"
#include "platform/PropertyList.h"
#include "platform/SqliteDatabase.h"
#include "platform/SqliteStatement.h"

namespace tollmeter::importers {

namespace {

constexpr const char* kManifest = "Manifest.plist";
constexpr const char* kManifestDb = "Manifest.db";
constexpr const char* kInfo = "Info.plist";

bool isBackup(const std::filesystem::path& folder) {
    std::error_code ec;
    return std::filesystem::is_regular_file(folder / kManifest, ec);
}

std::string stringOf(plist_t node) {
    return PropertyList::stringValue(node);
}

}  // namespace

std::string IPhoneBackup::fileID(std::string_view domain, std::string_view relativePath) {
    sha1_ctx context;
    sha1_init(&context);
    sha1_update(&context, domain.size(), reinterpret_cast<const std::uint8_t*>(domain.data()));
    sha1_update(&context, 1, reinterpret_cast<const std::uint8_t*>("-"));
    sha1_update(&context, relativePath.size(),
                reinterpret_cast<const std::uint8_t*>(relativePath.data()));
    std::uint8_t digest[SHA1_DIGEST_SIZE];
    sha1_digest(&context, SHA1_DIGEST_SIZE, digest);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (const std::uint8_t byte : digest) {
        hex += kHex[byte >> 4];
        hex += kHex[byte & 0xf];
    }
    return hex;
}

std::string IPhoneBackup::encryptedMessage(const std::filesystem::path& folder) {
    return folder.string() +
           " is an encrypted backup, which cannot be read: turn the phone's backup encryption "
           "off ('idevicebackup2 encryption off PASSWORD') and make an unencrypted backup "
           "('idevicebackup2 backup --full FOLDER'); nothing was imported";
}

std::optional<IPhoneBackup> IPhoneBackup::open(const std::filesystem::path& folder,
                                               std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        error = folder.string() + " is not a folder";
        return std::nullopt;
    }
    IPhoneBackup backup;
    backup.m_folder = folder;
    if (!isBackup(folder)) {
        std::vector<std::filesystem::path> below;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            if (entry.is_directory(ec) && isBackup(entry.path())) {
                below.push_back(entry.path());
            }
        }
        if (below.empty()) {
            error = folder.string() + " is not an iPhone backup (it has no " + kManifest + ")";
            return std::nullopt;
        }
        if (below.size() > 1) {
            error = folder.string() + " holds the backups of several phones: give one of them (" +
                    below.front().string() + ", ...)";
            return std::nullopt;
        }
        backup.m_folder = below.front();
    }
    const PlistNode manifest = PropertyList::readDictionary(backup.m_folder / kManifest);
    if (!manifest) {
        error = (backup.m_folder / kManifest).string() + " cannot be read as a property list";
        return std::nullopt;
    }
    plist_t encrypted = plist_dict_get_item(manifest.get(), "IsEncrypted");
    if (encrypted != nullptr && plist_get_node_type(encrypted) == PLIST_BOOLEAN) {
        std::uint8_t value = 0;
        plist_get_bool_val(encrypted, &value);
        backup.m_encrypted = value != 0;
    }
    if (const PlistNode info = PropertyList::readDictionary(backup.m_folder / kInfo)) {
        backup.m_version = stringOf(plist_dict_get_item(info.get(), "Product Version"));
    }
    if (backup.m_version.empty()) {
        plist_t lockdown = plist_dict_get_item(manifest.get(), "Lockdown");
        if (lockdown != nullptr && plist_get_node_type(lockdown) == PLIST_DICT) {
            backup.m_version = stringOf(plist_dict_get_item(lockdown, "ProductVersion"));
        }
    }
    const std::filesystem::path manifestDb = backup.m_folder / kManifestDb;
    if (std::filesystem::is_regular_file(manifestDb, ec)) {
        auto copy = std::make_shared<BackupFileCopy>();
        if (!copy->make(manifestDb, std::nullopt, error)) {
            error = manifestDb.string() + ": " + error;
            return std::nullopt;
        }
        backup.m_manifestDb = std::move(copy);
    }
    return backup;
}

std::optional<std::filesystem::path> IPhoneBackup::find(std::string_view domain,
                                                        std::string_view relativePath,
                                                        std::string& error) const {
    std::error_code ec;
    const std::filesystem::path manifestDb = m_folder / kManifestDb;
    std::string id = fileID(domain, relativePath);
    if (m_manifestDb) {
        SqliteDatabase db;
        std::vector<std::string> columns;
        if (!db.open(m_manifestDb->path(), SqliteDatabase::Mode::Reading) ||
            !SqliteSource::columns(db.get(), "Files", columns, error)) {
            error = manifestDb.string() + ": " + (db.isOpen() ? error : db.errorMessage());
            return std::nullopt;
        }
        SqliteStatement lookup(
            db.get(), "SELECT fileID FROM Files WHERE domain = ? AND relativePath = ? LIMIT 1");
        if (!lookup.prepared()) {
            error = manifestDb.string() + ": " + SqliteSource::failure(db.get());
            return std::nullopt;
        }
        lookup.bindText(1, domain);
        lookup.bindText(2, relativePath);
        std::optional<std::string> found;
        if (!lookup.forEachRow([&] {
                found = std::string(lookup.columnText(0));
                return false;
            })) {
            error = manifestDb.string() + ": " + SqliteSource::failure(db.get());
            return std::nullopt;
        }
        if (!found) {
            return std::nullopt;
        }
        const std::string_view listed = *found;
        // A file ID is a hash in hexadecimal, never a path.
        if (listed.size() < 2 ||
            listed.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos) {
            error = manifestDb.string() + " lists " + std::string(domain) + "-" +
                    std::string(relativePath) + " under a file ID that is no hash";
            return std::nullopt;
        }
        id = std::string(listed);
    }
    for (const std::filesystem::path& candidate :
         {m_folder / id.substr(0, 2) / id, m_folder / id}) {
        if (std::filesystem::is_regular_file(candidate, ec)) {
            return candidate;
        }
    }
    if (m_manifestDb) {
        error = "the backup lists " + std::string(relativePath) + " (" + id +
                ") but does not hold it: the backup is incomplete";
    }
    return std::nullopt;
}

}  // namespace tollmeter::importers
