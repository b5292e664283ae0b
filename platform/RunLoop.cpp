#include "platform/RunLoop.h"

#include <poll.h>

#include <cerrno>
#include <vector>

namespace tollmeter {

RunLoop& RunLoop::current() {
    thread_local RunLoop loop;
    return loop;
}

void RunLoop::addSource(int fd, Handler handler) {
    m_sources.push_back({fd, std::move(handler)});
}

void RunLoop::removeSource(int fd) {
    for (Source& source : m_sources) {
        if (source.fd == fd) {
            source.removed = true;
        }
    }
}

void RunLoop::run() {
    m_stopped = false;
    while (!m_stopped && !m_sources.empty()) {
        std::vector<pollfd> fds;
        for (const Source& source : m_sources) {
            fds.push_back({source.fd, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        for (size_t i = 0; i < fds.size() && !m_stopped; ++i) {
            if (!m_sources[i].removed && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                m_sources[i].handler();
            }
        }
        std::erase_if(m_sources, [](const Source& source) { return source.removed; });
    }
}

}  // namespace tollmeter
