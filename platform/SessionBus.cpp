#include "platform/SessionBus.h"

#include <systemd/sd-bus.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/RunLoop.h"

namespace tollmeter {

namespace {

// A flush waits for a socket that the bus does not read; the bus daemon
// reads quickly, so this only bounds a bus that hangs.
constexpr std::chrono::seconds kFlushLimit{2};

std::string reason(int negativeErrno) {
    return std::strerror(-negativeErrno);
}

// Where sd_bus_open_user looks for the bus, for the log.
std::string busPlace() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        address != nullptr && *address != '\0') {
        return address;
    }
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        runtime != nullptr && *runtime != '\0') {
        return std::string(runtime) + "/bus";
    }
    return {};
}

}  // namespace

std::unique_ptr<SessionBus> SessionBus::connect(std::string* failure) {
    sd_bus* bus = nullptr;
    const int result = sd_bus_open_user(&bus);
    if (result < 0) {
        if (failure != nullptr) {
            const std::string place = busPlace();
            *failure = place.empty() ? "neither DBUS_SESSION_BUS_ADDRESS nor XDG_RUNTIME_DIR is set"
                                     : place + ": " + reason(result);
        }
        return nullptr;
    }
    return std::unique_ptr<SessionBus>(new SessionBus(bus));
}

SessionBus::~SessionBus() {
    if (m_loop != nullptr && !m_closed) {
        m_loop->removeSource(m_fd);
    }
    // Whatever is still queued goes out before the connection closes.
    sd_bus_flush_close_unref(m_bus);
}

void SessionBus::attach(RunLoop& loop) {
    if (m_loop != nullptr || m_closed) {
        return;
    }
    const int fd = sd_bus_get_fd(m_bus);
    if (fd < 0) {
        m_closed = true;
        return;
    }
    m_loop = &loop;
    m_fd = fd;
    loop.addSource(fd, [this] {
        dispatch();
        if (m_afterInput) {
            // A copy: the hook may end this connection, and with it the
            // hook itself.
            const std::function<void()> hook = m_afterInput;
            hook();
        }
    });
}

bool SessionBus::connected() const {
    return !m_closed && sd_bus_is_open(m_bus) > 0;
}

void SessionBus::dispatch() {
    int result = 0;
    do {
        result = sd_bus_process(m_bus, nullptr);
    } while (result > 0);
    if (result < 0 || sd_bus_is_open(m_bus) <= 0) {
        // sd-bus has closed the descriptor (which it no longer tells) or
        // its end stays readable for ever: either way the loop must not
        // wait on it again.
        if (m_loop != nullptr && !m_closed) {
            m_loop->removeSource(m_fd);
        }
        m_closed = true;
    }
}

bool SessionBus::flush(std::string* failure) {
    auto fail = [&](std::string why) {
        if (failure != nullptr) {
            *failure = std::move(why);
        }
        return false;
    };
    // sd_bus_flush would wait for the socket without a limit, and a new
    // connection writes nothing before the bus has taken it (the
    // authentication): this runs the connection until its queue is
    // written, for a moment at most.
    const auto deadline = std::chrono::steady_clock::now() + kFlushLimit;
    for (;;) {
        if (m_closed) {
            return fail("the session bus closed the connection");
        }
        dispatch();
        if (m_closed) {
            return fail("the session bus closed the connection");
        }
        std::uint64_t queued = 0;
        if (const int result = sd_bus_get_n_queued_write(m_bus, &queued); result < 0) {
            return fail(reason(result));
        }
        if (queued == 0) {
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return fail("the session bus does not take the messages");
        }
        if (const int result = sd_bus_wait(m_bus, static_cast<std::uint64_t>(left.count()));
            result < 0) {
            return fail(reason(result));
        }
    }
}

}  // namespace tollmeter
