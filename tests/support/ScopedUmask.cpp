/*
 * Swaps the process umask and puts the replaced one back.
 */
#include "tests/support/ScopedUmask.h"

namespace tollmeter::test {

ScopedUmask::ScopedUmask(mode_t mask) : m_previous(::umask(mask)) {}

ScopedUmask::~ScopedUmask() {
    ::umask(m_previous);
}

}  // namespace tollmeter::test
