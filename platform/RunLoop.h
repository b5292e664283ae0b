#pragma once

#include <deque>
#include <functional>

namespace tollmeter {

// The thread's run loop: sleeps until one of its sources has input and runs
// that source's handler, one at a time. The daemon's only loop.
class RunLoop {
public:
    using Handler = std::function<void()>;

    static RunLoop& current();

    // Watches a file descriptor for input; the handler reads what is there.
    // A source added by a handler is watched from the next round on.
    void addSource(int fd, Handler handler);
    // Stops watching a descriptor; also from inside a handler (its own or
    // another's): the source goes after the round of handlers.
    void removeSource(int fd);

    // Runs until stop() or until waiting fails. Returns normally only then.
    void run();
    void stop() { m_stopped = true; }

private:
    struct Source {
        int fd;
        Handler handler;
        bool removed = false;
    };
    // A deque: a handler may add a source while it runs, which must not
    // move the handler's own.
    std::deque<Source> m_sources;
    bool m_stopped = false;
};

}  // namespace tollmeter
