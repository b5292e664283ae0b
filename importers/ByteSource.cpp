/*
 * Hands out bytes piece by piece, from a file descriptor or from memory, and both sources report
 * the end as a count of 0. A FileByteSource has to be opened before it is read, and it owns its
 * descriptor until it is destroyed.
 */
#include "importers/ByteSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tollmeter::importers {

FileByteSource::~FileByteSource() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

bool FileByteSource::open(const std::filesystem::path& path, std::string& error) {
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) {
        error = "cannot open " + path.string() + " (" + std::strerror(errno) + ")";
        return false;
    }
    struct stat status {};
    // A folder can be opened for reading, so the kind is checked on the open descriptor.
    if (::fstat(m_fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = path.string() + " is not a file";
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    // The whole file is read once from start to end.
    ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return true;
}

ssize_t FileByteSource::read(std::span<char> buffer) {
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer.data(), buffer.size());
        // EINTR means a signal came before any byte was read, so the call is repeated.
        if (n >= 0 || errno != EINTR) {
            return n;
        }
    }
}

ssize_t MemoryByteSource::read(std::span<char> buffer) {
    // The offset never passes the size, so the subtraction cannot wrap; at the end n is 0.
    const std::size_t n = std::min(buffer.size(), m_bytes.size() - m_offset);
    std::copy_n(m_bytes.data() + m_offset, n, buffer.data());
    m_offset += n;
    return static_cast<ssize_t>(n);
}

}  // namespace tollmeter::importers
