#include "BadgeStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "DevicePaths.h"
#include "PrivateFile.h"
#include "PropertyList.h"

namespace tollmeter {

namespace {

class FolderLock {
public:
    explicit FolderLock(const std::filesystem::path& folder)
        : m_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (m_fd >= 0) {
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~FolderLock() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int m_fd;
};

}  // namespace

bool BadgeStore::setBadge(std::string_view bundleIdentifier, std::string_view text,
                          std::string* failure) {
    const std::filesystem::path path = DevicePaths::badgeStore();
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    FolderLock lock(path.parent_path());
    // Every writer holds the lock: a temporary found now was left by a
    // writer that died.
    PrivateFile::removeStaleTemporaries(path);
    PlistNode root;
    if (std::filesystem::exists(path, ec)) {
        root = PropertyList::readDictionary(path);
        if (!root) {
            if (failure != nullptr) {
                *failure = path.string() +
                           " cannot be read as a dictionary of badges; it is left as it is";
            }
            return false;
        }
    } else {
        root = PlistNode(plist_new_dict());
    }
    auto* dict = static_cast<plist_t>(root.get());
    plist_dict_set_item(dict, std::string(bundleIdentifier).c_str(),
                        plist_new_string(std::string(text).c_str()));
    if (!PropertyList::writeFile(path, dict)) {
        if (failure != nullptr) {
            *failure = "cannot write " + path.string();
        }
        return false;
    }
    return true;
}

std::optional<std::string> BadgeStore::badge(std::string_view bundleIdentifier) {
    PlistNode root = PropertyList::readDictionary(DevicePaths::badgeStore());
    if (!root) {
        return std::nullopt;
    }
    plist_t item = plist_dict_get_item(static_cast<plist_t>(root.get()),
                                       std::string(bundleIdentifier).c_str());
    if (item == nullptr || plist_get_node_type(item) != PLIST_STRING) {
        return std::nullopt;
    }
    return PropertyList::stringValue(item);
}

}  // namespace tollmeter
