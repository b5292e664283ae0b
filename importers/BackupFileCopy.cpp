/*
 * Copies a backup file, and its write-ahead log if there is one, into a new temporary folder that
 * the object owns. make first drops any earlier copy, so an object holds one at a time, and the
 * destructor removes the last. The path is set only after every file is copied; a failure removes
 * the folder again.
 */
#include "importers/BackupFileCopy.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace tollmeter::importers {

namespace {

// Copies `from` into a new file `to` (0600); false with `error` set.
bool copyBytes(const std::filesystem::path& from, const std::filesystem::path& to,
               std::string& error) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error = from.string() + " cannot be read: " + std::strerror(errno);
        return false;
    }
    // O_EXCL makes the open fail if the name already exists, so nothing is overwritten.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        // The message is built before the close, which could change errno.
        error = "cannot copy " + from.string() + ": " + std::strerror(errno);
        ::close(in);
        return false;
    }
    std::vector<char> buffer(1 << 16);
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            error = from.string() + " cannot be read: " + std::strerror(errno);
            ok = false;
            break;
        }
        if (got == 0) {
            break;
        }
        // write may take less than it is given: of 65536 bytes it may accept 40000, and the next
        // round offers the other 25536.
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer.data() + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR) {
                continue;
            }
            if (put < 0) {
                error = "cannot copy " + from.string() + ": " + std::strerror(errno);
                ok = false;
                break;
            }
            done += put;
        }
        if (!ok) {
            break;
        }
    }
    ::close(in);
    // Some file systems report a failed write only at close. An earlier error keeps its message.
    if (::close(out) != 0 && ok) {
        error = "cannot copy " + from.string() + ": " + std::strerror(errno);
        ok = false;
    }
    return ok;
}

}  // namespace

BackupFileCopy::~BackupFileCopy() {
    remove();
}

// The error_code overload reports a failed removal without throwing, which matters because the
// destructor comes through here. Without a folder it does nothing, so repeated calls are harmless.
void BackupFileCopy::remove() {
    if (!m_folder.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
        m_folder.clear();
        m_path.clear();
    }
}

bool BackupFileCopy::make(const std::filesystem::path& file,
                          const std::optional<std::filesystem::path>& wal, std::string& error) {
    remove();
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) {
        base = "/tmp";
    }
    // mkdtemp replaces the six X in place and creates the folder for the owner alone, so the
    // string afterwards holds the real name.
    std::string pattern = (base / "tollphone-backup-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        error = "cannot make a temporary folder in " + base.string() + ": " + std::strerror(errno);
        return false;
    }
    m_folder = pattern;
    const std::filesystem::path copy = m_folder / file.filename();
    // SQLite looks for the log beside the database under the same name plus "-wal", so the copy is
    // named that way whatever the original log was called.
    if (!copyBytes(file, copy, error) || (wal && !copyBytes(*wal, copy.string() + "-wal", error))) {
        remove();
        return false;
    }
    m_path = copy;
    return true;
}

}  // namespace tollmeter::importers
