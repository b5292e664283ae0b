#include "platform/OwnFile.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/DevicePaths.h"
#include "platform/DeviceRoot.h"

namespace tollmeter {

namespace {

std::string modeText(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%03o", static_cast<unsigned>(mode & 07777));
    return text;
}

std::string ownerAndMode(const struct stat& info) {
    return "it belongs to " + OwnFile::userName(info.st_uid) + " and has mode " +
           modeText(info.st_mode);
}

// `subject` is "it" for the file itself, or names the folder.
std::string ownerRefusal(const std::string& subject, const struct stat& info, OwnFile::Use use) {
    const uid_t me = ::geteuid();
    if (info.st_uid == me || (me == 0 && use == OwnFile::Use::Read)) {
        return {};
    }
    if (me == 0) {
        return subject + " belongs to " + OwnFile::userName(info.st_uid) +
               ", and a program run as root does not change another user's files";
    }
    return subject + " belongs to " + OwnFile::userName(info.st_uid) + ", not to " +
           OwnFile::userName(me);
}

}  // namespace

bool OwnFile::isKept(const std::filesystem::path& path) {
    const std::filesystem::path normal = path.lexically_normal();
    for (const std::filesystem::path& kept :
         {DevicePaths::callStore(), DevicePaths::settingsFile(), DevicePaths::badgeStore()}) {
        if (normal == kept.lexically_normal()) {
            return true;
        }
    }
    return false;
}

std::string OwnFile::refusal(const std::filesystem::path& path, Use use) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno != ENOENT || use == Use::Read || ::geteuid() != 0) {
            return {};  // nothing to refuse; opening it tells what is wrong
        }
        // A file that root creates (and any folder made for it) is root's:
        // on another user's device, the device's nearest folder tells.
        const std::filesystem::path root = DeviceRoot::root().lexically_normal();
        for (std::filesystem::path folder = path.lexically_normal().parent_path(); !folder.empty();
             folder = folder.parent_path()) {
            struct stat folderInfo {};
            if (::stat(folder.c_str(), &folderInfo) == 0) {
                return ownerRefusal("the folder " + folder.string(), folderInfo, use);
            }
            if (errno != ENOENT || folder == root || folder == folder.parent_path()) {
                break;
            }
        }
        return {};
    }
    return refusal(info, use);
}

std::string OwnFile::refusal(const struct stat& info, Use use) {
    if (S_ISLNK(info.st_mode)) {
        return "it is a symbolic link, and only a file of its own is used in its place";
    }
    if (!S_ISREG(info.st_mode)) {
        return "it is not a regular file";
    }
    return ownerRefusal("it", info, use);
}

std::string OwnFile::accessProblem(const std::filesystem::path& path, bool write) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec).lexically_normal();
    const std::string user = userName(::geteuid());
    // Every folder on the way must be searchable, from the root down.
    std::filesystem::path folder = absolute.root_path();
    std::vector<std::filesystem::path> folders = {folder};
    for (const std::filesystem::path& part : absolute.parent_path().relative_path()) {
        folder /= part;
        folders.push_back(folder);
    }
    for (const std::filesystem::path& each : folders) {
        if (::faccessat(AT_FDCWD, each.c_str(), X_OK, AT_EACCESS) != 0 && errno == EACCES) {
            struct stat info {};
            ::stat(each.c_str(), &info);
            return "permission denied: " + user + " may not enter the folder " + each.string() +
                   " (" + ownerAndMode(info) + ")";
        }
    }
    struct stat info {};
    if (::stat(absolute.c_str(), &info) != 0) {
        return {};
    }
    const int wanted = write ? R_OK | W_OK : R_OK;
    if (::faccessat(AT_FDCWD, absolute.c_str(), wanted, AT_EACCESS) != 0 && errno == EACCES) {
        return "permission denied: " + user + " may not " + (write ? "change" : "read") + " it (" +
               ownerAndMode(info) + ")";
    }
    return {};
}

std::string OwnFile::userName(uid_t uid) {
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
        return std::string(found->pw_name) + " (uid " + std::to_string(uid) + ")";
    }
    return "uid " + std::to_string(uid);
}

}  // namespace tollmeter
