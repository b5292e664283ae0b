#include "platform/BadgeStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/DevicePaths.h"
#include "platform/OwnFile.h"
#include "platform/PrivateFile.h"
#include "platform/PropertyList.h"

namespace tollmeter {

namespace {

// Holds an exclusive flock on a folder for the life of the object. The folder is locked rather
// than the file because replacing the file would leave the lock on the old one.
class FolderLock {
public:
    explicit FolderLock(const std::filesystem::path& folder)
        : m_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (m_fd >= 0) {
            // flock() waits for the current holder; a signal can interrupt the wait, which then
            // starts again.
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~FolderLock() {
        // Closing the descriptor also gives up the lock.
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    // A copy would close the same descriptor a second time.
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int m_fd;
};

}  // namespace

bool BadgeStore::setBadge(std::string_view bundleIdentifier, std::string_view text,
                          std::string* error) {
    const std::filesystem::path path = DevicePaths::badgeStore();
    std::string failure;
    auto fail = [&] {
        if (error != nullptr) {
            *error = "the badge store " + path.string() + " is left as it is: " + failure;
        }
        return false;
    };
    // Checked before anything is made, cleaned up or locked in another
    // user's folder.
    failure = OwnFile::refusal(path, OwnFile::Use::Write);
    if (!failure.empty()) {
        return fail();
    }
    if (!PrivateFile::createFolders(path.parent_path())) {
        failure =
            "cannot create the folder " + path.parent_path().string() + ": " + std::strerror(errno);
        return fail();
    }
    FolderLock lock(path.parent_path());
    // Every writer holds the lock: a temporary found now was left by a
    // writer that died.
    PrivateFile::removeStaleTemporaries(path);
    PlistNode root = PropertyList::readDictionary(path, &failure);
    if (!root) {
        if (!failure.empty()) {
            return fail();
        }
        // No store yet: the first badge makes it.
        root = PlistNode(plist_new_dict());
    }
    auto* dict = static_cast<plist_t>(root.get());
    plist_dict_set_item(dict, std::string(bundleIdentifier).c_str(),
                        plist_new_string(std::string(text).c_str()));
    return PropertyList::writeFile(path, dict, &failure) || fail();
}

std::optional<std::string> BadgeStore::badge(std::string_view bundleIdentifier,
                                             std::string* error) {
    PlistNode root = PropertyList::readDictionary(DevicePaths::badgeStore(), error);
    if (!root && error != nullptr && PropertyList::isDamage(*error)) {
        error->clear();  // a damaged store holds no badge
    }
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
