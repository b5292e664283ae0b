#include "importers/SurrogateReferenceSource.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

namespace tollmeter::importers {

namespace {

// No surrogate needs more digits than "0000DBFF" or "0000056319"; a longer
// reference is left for the parser to judge.
constexpr std::size_t kLongestDigits = 10;

enum class Scan { Reference, NotOne, CutOff };

struct Reference {
    std::uint32_t value = 0;
    std::size_t length = 0;  // from '&' through ';'
};

// Reads "&#DDDD;" or "&#xHHHH;" at `text[at]` (which is '&').
Scan scanReference(const std::string& text, std::size_t at, Reference& reference) {
    std::size_t i = at + 1;
    if (i >= text.size()) {
        return Scan::CutOff;
    }
    if (text[i] != '#') {
        return Scan::NotOne;
    }
    ++i;
    if (i >= text.size()) {
        return Scan::CutOff;
    }
    const bool hex = text[i] == 'x' || text[i] == 'X';
    if (hex) {
        ++i;
    }
    const std::size_t firstDigit = i;
    std::uint64_t value = 0;
    for (;; ++i) {
        if (i >= text.size()) {
            return Scan::CutOff;
        }
        const char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (hex && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (hex && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        }
        if (digit < 0) {
            break;
        }
        if (i - firstDigit >= kLongestDigits) {
            return Scan::NotOne;
        }
        value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
    }
    if (i == firstDigit || text[i] != ';') {
        return Scan::NotOne;
    }
    reference.value = static_cast<std::uint32_t>(value);
    reference.length = i + 1 - at;
    return Scan::Reference;
}

bool isHigh(std::uint32_t value) {
    return value >= 0xD800 && value <= 0xDBFF;
}
bool isLow(std::uint32_t value) {
    return value >= 0xDC00 && value <= 0xDFFF;
}

void appendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
        return;
    }
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
}

constexpr std::uint32_t kReplacement = 0xFFFD;

}  // namespace

void SurrogateReferenceSource::rewrite(bool atEnd) {
    std::size_t done = 0;
    std::size_t i = 0;
    while (i < m_raw.size()) {
        const char* amp =
            static_cast<const char*>(std::memchr(m_raw.data() + i, '&', m_raw.size() - i));
        if (amp == nullptr) {
            break;
        }
        i = static_cast<std::size_t>(amp - m_raw.data());
        Reference first;
        const Scan scan = scanReference(m_raw, i, first);
        if (scan == Scan::CutOff && !atEnd) {
            break;
        }
        if (scan != Scan::Reference || (!isHigh(first.value) && !isLow(first.value))) {
            ++i;
            continue;
        }
        std::uint32_t code = kReplacement;
        std::size_t length = first.length;
        if (isHigh(first.value)) {
            const std::size_t next = i + first.length;
            Reference second;
            const Scan after = next < m_raw.size() && m_raw[next] == '&'
                                   ? scanReference(m_raw, next, second)
                               : next < m_raw.size() ? Scan::NotOne
                                                     : Scan::CutOff;
            if (after == Scan::CutOff && !atEnd) {
                break;
            }
            if (after == Scan::Reference && isLow(second.value)) {
                code = 0x10000 + ((first.value - 0xD800) << 10) + (second.value - 0xDC00);
                length += second.length;
            }
        }
        m_ready.append(m_raw, done, i - done);
        appendUtf8(m_ready, code);
        i += length;
        done = i;
    }
    // Without a cut reference, everything up to `i` is final.
    const std::size_t keep = i < m_raw.size() && m_raw[i] == '&' && !atEnd ? i : m_raw.size();
    m_ready.append(m_raw, done, keep - done);
    m_raw.erase(0, keep);
}

ssize_t SurrogateReferenceSource::read(std::span<char> buffer) {
    if (buffer.empty()) {
        return 0;
    }
    while (m_readyOffset == m_ready.size()) {
        m_ready.clear();
        m_readyOffset = 0;
        if (m_atEnd) {
            return 0;
        }
        const std::size_t held = m_raw.size();
        m_raw.resize(held + buffer.size());
        const ssize_t n = m_inner.read(std::span<char>(m_raw.data() + held, buffer.size()));
        if (n < 0) {
            m_raw.resize(held);
            return -1;
        }
        m_raw.resize(held + static_cast<std::size_t>(n));
        m_atEnd = n == 0;
        rewrite(m_atEnd);
    }
    const std::size_t n = std::min(buffer.size(), m_ready.size() - m_readyOffset);
    std::memcpy(buffer.data(), m_ready.data() + m_readyOffset, n);
    m_readyOffset += n;
    return static_cast<ssize_t>(n);
}

}  // namespace tollmeter::importers
