#include "TelephonyCenter.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string_view>
#include <system_error>

#include "CallHistoryStore.h"
#include "RunLoop.h"
#include "SystemVersion.h"

namespace tollmeter {

namespace {

// Changes that arrive within this time of each other are one write; a
// stream of writes is still told at least this often.
constexpr int kQuietMs = 5;
constexpr int kLongestWaitMs = 100;

constexpr uint32_t kFolderMask = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE |
                                 IN_DELETE_SELF | IN_MOVE_SELF;
constexpr uint32_t kAncestorMask = IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

}  // namespace

TelephonyCenter& TelephonyCenter::getDefault() {
    static TelephonyCenter center;
    return center;
}

TelephonyCenter::~TelephonyCenter() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

bool TelephonyCenter::addObserver(const std::string& notification, Callback callback) {
    if (notification != kCTCallHistoryRecordAddNotification) {
        return false;
    }
    if (m_fd < 0) {
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd < 0) {
            return false;
        }
        m_history = CallHistoryStore::pathFor(SystemVersion::systemVersion());
        watch();
        RunLoop::current().addSource(m_fd, [this] { onInput(); });
    }
    m_observers.push_back(std::move(callback));
    return true;
}

// Watches the history's folder, or while it is missing its nearest existing
// ancestor, to see the folder appear.
void TelephonyCenter::watch() {
    // A folder made between the look and the watch would go unseen: look
    // again until the deepest existing folder is the one watched.
    for (;;) {
        std::filesystem::path target = m_history.parent_path();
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
        const bool folder = target == m_history.parent_path();
        m_watch = ::inotify_add_watch(m_fd, target.c_str(), folder ? kFolderMask : kAncestorMask);
        m_watched = target;
        if (m_watch < 0) {
            return;
        }
    }
}

// Reads the pending events; true when one of them concerns the history.
bool TelephonyCenter::drain() {
    bool relevant = false;
    const std::string base = m_history.filename().string();
    alignas(inotify_event) std::array<char, 16384> buffer;
    for (;;) {
        ssize_t n = ::read(m_fd, buffer.data(), buffer.size());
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
            if (m_watched != m_history.parent_path()) {
                relevant = true;  // an ancestor changed: look again
                continue;
            }
            if (event->len == 0) {
                continue;
            }
            std::string_view name(event->name);
            // A reader of a history in WAL mode opens and closes the -wal
            // file for writing too, the daemon's own reads among them: only
            // a write into it is a change.
            if (name == base || name == base + "-journal" ||
                (name == base + "-wal" && (event->mask & IN_MODIFY))) {
                relevant = true;
            }
        }
    }
    return relevant;
}

void TelephonyCenter::onInput() {
    bool relevant = drain();
    // Let the rest of one write arrive before telling anybody.
    pollfd fd{m_fd, POLLIN, 0};
    int waited = 0;
    while (waited<kLongestWaitMs&& ::poll(&fd, 1, kQuietMs)> 0) {
        relevant = drain() || relevant;
        waited += kQuietMs;
    }
    if (m_watched != m_history.parent_path()) {
        watch();
        std::error_code ec;
        relevant = m_watched == m_history.parent_path() && std::filesystem::exists(m_history, ec);
    }
    if (!relevant) {
        return;
    }
    for (const Callback& observer : m_observers) {
        observer();
    }
}

}  // namespace tollmeter
