#include "platform/PrivateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/OwnFile.h"

namespace tollmeter {

namespace {

// Owns one descriptor and closes it on an early return; -1 means none is held.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    void reset(int fd) {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = fd;
    }
    // Gives the descriptor up, so that a caller can close it and check the result without the
    // destructor closing it again.
    int release() {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// write() may take fewer bytes than it was offered: if 4 of 10 are taken, the loop goes on with
// the remaining 6.
bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// A temporary sibling of `path`, created with O_EXCL so that two writers never
// share one.
std::filesystem::path makeTemporary(const std::filesystem::path& path, Fd& fd) {
    // mkstemp fills in the six X in place, so `pattern` holds the real name afterwards. Staying in
    // the target's folder keeps both on one file system, which rename and link need.
    std::string pattern = path.string() + PrivateFile::kTemporaryInfix + "XXXXXX";
    int raw = ::mkstemp(pattern.data());
    if (raw < 0) {
        return {};
    }
    ::fchmod(raw, PrivateFile::kMode);
    fd.reset(raw);
    return pattern;
}

// Makes a rename or link in `folder` survive a crash.
void syncFolder(const std::filesystem::path& folder) {
    // Best effort: a folder that cannot be opened or synced is not reported.
    Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid()) {
        ::fsync(fd.get());
    }
}

// Writes the contents of `from` into a new temporary sibling of `to` and
// syncs it to disk. Returns its path, or an empty one with `error` set.
std::filesystem::path writeTemporaryCopy(const std::filesystem::path& from,
                                         const std::filesystem::path& to, std::string& error) {
    std::optional<std::string> contents = PrivateFile::read(from);
    if (!contents) {
        error = "The file \"" + from.filename().string() +
                "\" couldn't be opened: " + std::strerror(errno);
        return {};
    }
    Fd fd(-1);
    std::filesystem::path temporary = makeTemporary(to, fd);
    if (temporary.empty()) {
        error = "The file \"" + to.filename().string() +
                "\" couldn't be created: " + std::strerror(errno);
        return {};
    }
    // Keeps the errno of the first step that failed, because the close and unlink that follow may
    // overwrite it.
    int failure = 0;
    if (!writeAll(fd.get(), *contents) || ::fsync(fd.get()) != 0) {
        failure = errno;
    }
    // close() can be the first to report a failed write, so its result counts as well.
    if (::close(fd.release()) != 0 && failure == 0) {
        failure = errno;
    }
    if (failure != 0) {
        error = "\"" + to.filename().string() + "\" couldn't be written: " + std::strerror(failure);
        ::unlink(temporary.c_str());
        return {};
    }
    return temporary;
}

}  // namespace

std::optional<std::string> PrivateFile::read(const std::filesystem::path& path,
                                             std::string* error) {
    auto fail = [&](std::string why) -> std::optional<std::string> {
        if (error != nullptr) {
            *error = std::move(why);
        }
        return std::nullopt;
    };
    if (error != nullptr) {
        error->clear();
    }
    const bool kept = OwnFile::isKept(path);
    // A link in the place of a kept file is never followed, and a FIFO there
    // must not block the reader.
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | (kept ? O_NOFOLLOW | O_NONBLOCK : 0)));
    if (!fd.valid()) {
        const int failure = errno;
        if (failure == ENOENT) {
            return fail({});
        }
        if (failure == ELOOP && kept) {
            return fail(OwnFile::refusal(path, OwnFile::Use::Read));
        }
        const std::string problem = OwnFile::accessProblem(path);
        return fail(problem.empty() ? std::string(std::strerror(failure)) : problem);
    }
    if (kept) {
        struct stat info {};
        if (::fstat(fd.get(), &info) != 0) {
            return fail(std::strerror(errno));
        }
        if (std::string refusal = OwnFile::refusal(info, OwnFile::Use::Read); !refusal.empty()) {
            return fail(std::move(refusal));
        }
        ::fcntl(fd.get(), F_SETFL, 0);
    }
    std::string contents;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return fail(std::strerror(errno));
        }
        if (n == 0) {
            break;
        }
        contents.append(buffer, static_cast<size_t>(n));
    }
    return contents;
}

bool PrivateFile::replaceAtomically(const std::filesystem::path& path, std::string_view contents,
                                    std::string* error) {
    auto fail = [&](std::string why) {
        if (error != nullptr) {
            *error = std::move(why);
        }
        return false;
    };
    if (OwnFile::isKept(path)) {
        if (std::string refusal = OwnFile::refusal(path, OwnFile::Use::Write); !refusal.empty()) {
            return fail(std::move(refusal));
        }
    }
    Fd fd(-1);
    std::filesystem::path temporary = makeTemporary(path, fd);
    if (temporary.empty()) {
        const int failure = errno;
        const std::string problem = OwnFile::accessProblem(path.parent_path(), true);
        return fail(problem.empty() ? std::string(std::strerror(failure)) : problem);
    }
    // The replacement stays its owner's file: written by root, it would
    // otherwise become root's (it stays private, 0600, as every file written).
    struct stat old {};
    if (::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
        (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
        [[maybe_unused]] const int kept = ::fchown(fd.get(), old.st_uid, old.st_gid);
    }
    bool ok = writeAll(fd.get(), contents) && ::fsync(fd.get()) == 0;
    int failure = ok ? 0 : errno;
    if (::close(fd.release()) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        return fail(std::strerror(failure));
    }
    return true;
}

bool PrivateFile::copyIfAbsent(const std::filesystem::path& from, const std::filesystem::path& to,
                               std::string& error) {
    const std::filesystem::path temporary = writeTemporaryCopy(from, to, error);
    if (temporary.empty()) {
        return false;
    }
    // link() fails when the target exists: the copy never replaces a file.
    const bool linked = ::link(temporary.c_str(), to.c_str()) == 0;
    if (!linked) {
        error = "\"" + to.filename().string() + "\" couldn't be copied: " + std::strerror(errno);
    }
    ::unlink(temporary.c_str());
    // Until the unlink above, the file had two names; one sync of the folder covers both changes.
    if (linked) {
        syncFolder(to.parent_path());
    }
    return linked;
}

bool PrivateFile::copyOverEmpty(const std::filesystem::path& from, const std::filesystem::path& to,
                                std::string& error) {
    if (!isEmptyFile(to)) {
        error = "\"" + to.filename().string() + "\" is not an empty file";
        return false;
    }
    const std::filesystem::path temporary = writeTemporaryCopy(from, to, error);
    if (temporary.empty()) {
        return false;
    }
    // The copy took time, so the target is looked at again: rename would replace whatever is there
    // by now. The caller's lock covers the moment between this look and the rename.
    const bool stillEmpty = isEmptyFile(to);
    if (!stillEmpty || ::rename(temporary.c_str(), to.c_str()) != 0) {
        error = "\"" + to.filename().string() + "\" couldn't be copied: " +
                (stillEmpty ? std::strerror(errno) : "it is no longer empty");
        ::unlink(temporary.c_str());
        return false;
    }
    syncFolder(to.parent_path());
    return true;
}

bool PrivateFile::isEmptyFile(const std::filesystem::path& path) {
    // lstat judges a symbolic link itself, so a link to an empty file does not count as one.
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0;
}

void PrivateFile::removeStaleTemporaries(const std::filesystem::path& path) {
    const std::string prefix = path.filename().string() + kTemporaryInfix;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        // The exact length leaves longer names alone: for "voxtally.db" the prefix has 16
        // characters, so only names of 22 match.
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0) {
            std::filesystem::remove(entry.path(), ec);
        }
    }
}

bool PrivateFile::createFolders(const std::filesystem::path& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        return true;
    }
    if (path.has_parent_path() && path.parent_path() != path &&
        !createFolders(path.parent_path())) {
        return false;
    }
    if (::mkdir(path.c_str(), kFolderMode) == 0) {
        // The umask may have taken bits away that the owner needs.
        ::chmod(path.c_str(), kFolderMode);
    } else if (errno != EEXIST) {
        return false;
    }
    return std::filesystem::is_directory(path, ec);
}

void PrivateFile::createIfAbsent(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kMode);
    if (fd >= 0) {
        ::fchmod(fd, kMode);  // whatever the umask took away
        ::close(fd);
    }
}

}  // namespace tollmeter
