#include "platform/FileWatch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace tollmeter {

namespace {

// Changes that arrive within this time of each other are one write; a
// stream of writes is still told at least this often.
constexpr int kQuietMs = 5;
constexpr int kLongestWaitMs = 100;

constexpr std::uint32_t kFolderMask = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO |
                                      IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr std::uint32_t kAncestorMask = IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

}  // namespace

FileWatch::~FileWatch() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

bool FileWatch::start(const std::filesystem::path& file, std::string& error) {
    m_file = std::filesystem::absolute(file);
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0) {
        error = std::string("cannot watch files (inotify: ") + std::strerror(errno) + ")";
        return false;
    }
    watch();
    if (m_watch < 0) {
        error = "cannot watch " + m_watched.string() + " (" + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

// A folder made between the look and the watch would go unseen: look again
// until the deepest existing folder is the one watched.
void FileWatch::watch() {
    for (;;) {
        std::filesystem::path target = m_file.parent_path();
        std::error_code ec;
        while (!std::filesystem::is_directory(target, ec) && target.has_parent_path() &&
               target != target.parent_path()) {
            target = target.parent_path();
        }
        if (target == m_watched && m_watch >= 0) {
            return;
        }
        if (m_watch >= 0) {
            ::inotify_rm_watch(m_fd, m_watch);  // its IN_IGNORED carries the old wd
        }
        const bool folder = target == m_file.parent_path();
        m_watch = ::inotify_add_watch(m_fd, target.c_str(), folder ? kFolderMask : kAncestorMask);
        m_watched = target;
        if (m_watch < 0) {
            return;
        }
    }
}

bool FileWatch::drain() {
    bool relevant = false;
    const std::string base = m_file.filename().string();
    alignas(inotify_event) std::array<char, 16384> buffer;
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer.data(), buffer.size());
        if (n <= 0) {
            break;
        }
        for (ssize_t offset = 0; offset < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + offset);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->wd != m_watch) {
                continue;  // a watch given up earlier
            }
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                // The watched folder went away: the kernel drops the watch.
                m_watch = -1;
                m_watched.clear();
                relevant = true;
                continue;
            }
            if (m_watched != m_file.parent_path()) {
                relevant = true;  // an ancestor changed: look again
                continue;
            }
            if (event->len == 0) {
                continue;
            }
            const std::string_view name(event->name);
            // Readers open and close the -wal file too (the bridge's own
            // reads among them): only a write into it is a change. Readers
            // open the file itself for writing as well (to roll back a dead
            // writer's change): closing it without a write changed nothing.
            const bool closedOnly =
                (event->mask & ~static_cast<std::uint32_t>(IN_CLOSE_WRITE)) == 0;
            if ((name == base && !closedOnly) || name == base + "-journal" ||
                (name == base + "-wal" && (event->mask & IN_MODIFY))) {
                relevant = true;
            }
        }
    }
    return relevant;
}

bool FileWatch::changed() {
    bool relevant = drain();
    pollfd fd{m_fd, POLLIN, 0};
    int waited = 0;
    while (waited<kLongestWaitMs&& ::poll(&fd, 1, kQuietMs)> 0) {
        relevant = drain() || relevant;
        waited += kQuietMs;
    }
    if (m_watched != m_file.parent_path()) {
        watch();
        std::error_code ec;
        relevant = m_watched == m_file.parent_path() && std::filesystem::exists(m_file, ec);
    }
    return relevant;
}

}  // namespace tollmeter
