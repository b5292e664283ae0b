#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace tollmeter::test {

// Sets this process's umask for the life of the object; the programs it
// starts meanwhile inherit it.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask);
    ~ScopedUmask();
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t m_previous;
};

}  // namespace tollmeter::test
