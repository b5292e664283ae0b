/*
 * Takes an exclusive flock on the data folder for the outermost guard and lets nested guards of
 * the same thread share it through a depth count; the recursive mutex, held from constructor to
 * destructor, protects the count and the descriptor.
 */
#include "platform/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "platform/DevicePaths.h"

namespace tollmeter {

namespace {

std::recursive_mutex g_mutex;
int g_depth = 0;
int g_fd = -1;

}  // namespace

DataFolderLock::DataFolderLock() {
    g_mutex.lock();
    if (g_depth++ > 0) {
        m_held = g_fd >= 0;
        return;
    }
    g_fd = ::open(DevicePaths::dataFolder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (g_fd >= 0) {
        while (::flock(g_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    m_held = g_fd >= 0;
}

DataFolderLock::~DataFolderLock() {
    if (--g_depth == 0 && g_fd >= 0) {
        ::close(g_fd);  // closing releases the flock
        g_fd = -1;
    }
    g_mutex.unlock();
}

}  // namespace tollmeter
