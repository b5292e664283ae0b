#pragma once

#include <functional>
#include <vector>

namespace tollmeter {

// The thread's run loop: sleeps until one of its sources has input and runs
// that source's handler, one at a time. The daemon's only loop.
class RunLoop {
public:
    using Handler = std::function<void()>;

    static RunLoop& current();

    // Watches a file descriptor for input; the handler reads what is there.
    void addSource(int fd, Handler handler);

    // Runs until stop() or until waiting fails. Returns normally only then.
    void run();
    void stop() { m_stopped = true; }

private:
    struct Source {
        int fd;
        Handler handler;
    };
    std::vector<Source> m_sources;
    bool m_stopped = false;
};

}  // namespace tollmeter
