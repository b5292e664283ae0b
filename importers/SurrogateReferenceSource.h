#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "importers/ByteSource.h"

namespace tollmeter::importers {

// The bytes of another source with the character references of UTF-16
// surrogates rewritten as UTF-8, so that a strict XML parser accepts them.
// SMS Backup & Restore writes a character outside the Basic Multilingual
// Plane (an emoji in a contact's name) as its two UTF-16 halves, each a
// reference of its own: "&#55357;&#56832;" for U+1F600. XML allows no
// reference to a surrogate, so expat refuses the whole file for one name.
//
// A high half followed at once by a low half becomes the character's four
// UTF-8 bytes; a half without its partner becomes U+FFFD. Decimal and
// hexadecimal references are both read; every other byte passes unchanged
// (a line keeps its number). A reference cut by the end of one read is held
// until the next, so the result does not depend on where reads end.
class SurrogateReferenceSource : public ByteSource {
public:
    explicit SurrogateReferenceSource(ByteSource& inner) : m_inner(inner) {}
    ssize_t read(std::span<char> buffer) override;

private:
    // Rewrites m_raw into m_ready, keeping in m_raw a reference that the
    // next read may still complete (all of it when `atEnd`).
    void rewrite(bool atEnd);

    ByteSource& m_inner;
    std::string m_raw;
    std::string m_ready;
    std::size_t m_readyOffset = 0;
    bool m_atEnd = false;
};

}  // namespace tollmeter::importers
