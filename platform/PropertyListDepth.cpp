#include "platform/PropertyListDepth.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tollmeter {

namespace {

using Verdict = PropertyListDepth::Verdict;

constexpr std::string_view kBinaryMagic = "bplist00";

// --- Binary lists -------------------------------------------------------------
//
// "bplist00", the objects, a table of their offsets, and a trailer of 32
// bytes: 6 unused, the size of an offset, the size of a reference, then the
// number of objects, the top object and the offset of the table as 64-bit
// big-endian numbers. A dictionary or array starts with a marker byte (high
// nibble 0xA array, 0xB ordered set, 0xC set, 0xD dictionary) whose low
// nibble is its count, or 0xF with an integer object of the count after it;
// then the references: count of them, or count keys and count values.

constexpr std::size_t kTrailerBytes = 32;

std::uint64_t bigEndian(const unsigned char* bytes, std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        value = value << 8 | bytes[i];
    }
    return value;
}

std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) {
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

class BinaryWalk {
public:
    BinaryWalk(std::string_view contents, std::size_t maxDepth)
        : m_bytes(reinterpret_cast<const unsigned char*>(contents.data())),
          m_size(contents.size()),
          m_maxDepth(maxDepth) {}

    Verdict run() {
        if (m_size < kBinaryMagic.size() + kTrailerBytes) {
            return Verdict::Damaged;
        }
        const unsigned char* trailer = m_bytes + m_size - kTrailerBytes;
        m_offsetSize = trailer[6];
        m_refSize = trailer[7];
        const std::uint64_t count = bigEndian(trailer + 8, 8);
        const std::uint64_t root = bigEndian(trailer + 16, 8);
        const std::uint64_t table = bigEndian(trailer + 24, 8);
        const std::size_t tableEnd = m_size - kTrailerBytes;
        if (m_offsetSize == 0 || m_offsetSize > 8 || m_refSize == 0 || m_refSize > 8 ||
            count == 0 || root >= count || table < kBinaryMagic.size() || table > tableEnd ||
            count > (tableEnd - table) / m_offsetSize) {
            return Verdict::Damaged;
        }
        m_table = static_cast<std::size_t>(table);
        m_count = static_cast<std::size_t>(count);
        m_state.assign(m_count, State::Unseen);
        m_depth.assign(m_count, 0);
        m_expanded.assign(m_count, 0);

        if (Verdict entered = enter(root); entered != Verdict::Fits) {
            return entered;
        }
        while (!m_stack.empty()) {
            Frame& frame = m_stack.back();
            if (frame.next == frame.refs) {
                const std::size_t object = frame.object;
                m_depth[object] = frame.deepest + 1;
                m_expanded[object] = saturatingAdd(frame.expanded, 1);
                m_state[object] = State::Done;
                m_stack.pop_back();
                if (Verdict merged = mergeIntoTop(object); merged != Verdict::Fits) {
                    return merged;
                }
                continue;
            }
            const std::uint64_t child =
                bigEndian(m_bytes + frame.firstRef + frame.next * m_refSize, m_refSize);
            ++frame.next;
            if (child >= m_count) {
                return Verdict::Damaged;
            }
            const auto index = static_cast<std::size_t>(child);
            if (m_state[index] == State::Open) {
                return Verdict::Damaged;  // a cycle: libplist refuses it as well
            }
            if (m_state[index] == State::Unseen) {
                if (Verdict entered = enter(index); entered != Verdict::Fits) {
                    return entered;
                }
                if (m_state[index] == State::Open) {
                    continue;  // its references come first
                }
            }
            if (Verdict merged = mergeIntoTop(index); merged != Verdict::Fits) {
                return merged;
            }
        }
        return Verdict::Fits;
    }

private:
    enum class State : std::uint8_t { Unseen, Open, Done };

    // A dictionary or array on the way from the top object, with the
    // deepest and the expanded size of the references it has seen so far.
    struct Frame {
        std::size_t object;
        std::size_t firstRef;
        std::uint64_t refs;
        std::uint64_t next;
        std::size_t deepest;
        std::uint64_t expanded;
    };

    // Starts an object: a leaf is done at once, a dictionary or array goes
    // on the stack.
    Verdict enter(std::uint64_t object) {
        const auto index = static_cast<std::size_t>(object);
        const std::uint64_t offset =
            bigEndian(m_bytes + m_table + index * m_offsetSize, m_offsetSize);
        if (offset < kBinaryMagic.size() || offset >= m_table) {
            return Verdict::Damaged;
        }
        std::size_t at = static_cast<std::size_t>(offset);
        const unsigned char marker = m_bytes[at++];
        const unsigned type = marker >> 4;
        if (type < 0xA || type > 0xD) {
            m_state[index] = State::Done;
            m_depth[index] = 0;
            m_expanded[index] = 1;
            return Verdict::Fits;
        }
        std::uint64_t count = marker & 0xF;
        if (count == 0xF) {
            if (at >= m_table) {
                return Verdict::Damaged;
            }
            const unsigned char intMarker = m_bytes[at++];
            if (intMarker >> 4 != 0x1 || (intMarker & 0xF) > 3) {
                return Verdict::Damaged;
            }
            const std::size_t width = std::size_t{1} << (intMarker & 0xF);
            if (width > m_table - at) {
                return Verdict::Damaged;
            }
            count = bigEndian(m_bytes + at, width);
            at += width;
        }
        const std::uint64_t room = (m_table - at) / m_refSize;
        if (count > room || (type == 0xD && count > room / 2)) {
            return Verdict::Damaged;
        }
        if (m_stack.size() >= m_maxDepth) {
            return Verdict::TooDeep;
        }
        m_state[index] = State::Open;
        m_stack.push_back({index, at, type == 0xD ? count * 2 : count, 0, 0, 0});
        return Verdict::Fits;
    }

    // Adds a finished object to the dictionary or array that refers to it.
    Verdict mergeIntoTop(std::size_t object) {
        if (m_stack.empty()) {
            return Verdict::Fits;
        }
        Frame& parent = m_stack.back();
        if (m_stack.size() + m_depth[object] > m_maxDepth) {
            return Verdict::TooDeep;
        }
        parent.deepest = std::max(parent.deepest, m_depth[object]);
        parent.expanded = saturatingAdd(parent.expanded, m_expanded[object]);
        if (parent.expanded > m_size) {
            return Verdict::TooLarge;
        }
        return Verdict::Fits;
    }

    const unsigned char* m_bytes;
    std::size_t m_size;
    std::size_t m_maxDepth;
    std::size_t m_offsetSize = 0;
    std::size_t m_refSize = 0;
    std::size_t m_table = 0;
    std::size_t m_count = 0;
    std::vector<State> m_state;
    std::vector<std::size_t> m_depth;
    std::vector<std::uint64_t> m_expanded;
    std::vector<Frame> m_stack;
};

// --- XML lists ------------------------------------------------------------------
//
// The scan follows libplist's parser: a tag's name ends at a blank, "<" or
// ">"; inside a tag double quotes hide ">" and "<"; "<?" runs to "?>" and a
// DOCTYPE to its ">" (or "]>" after an internal subset), both past
// double-quoted parts; a comment runs to "-->" and a CDATA section to "]]>"
// whatever they hold. Text between tags plays no part: "<" cannot occur in
// it, only as "&lt;".

class XmlScan {
public:
    XmlScan(std::string_view text, std::size_t maxDepth) : m_text(text), m_maxDepth(maxDepth) {}

    Verdict run() {
        std::size_t pos = 0;
        while ((pos = m_text.find('<', pos)) != std::string_view::npos) {
            ++pos;
            if (pos >= m_text.size()) {
                return Verdict::Damaged;
            }
            const std::size_t next = m_text[pos] == '?'   ? skipProcessingInstruction(pos)
                                     : m_text[pos] == '!' ? skipDeclaration(pos)
                                                          : tag(pos);
            if (next == kFailed) {
                return m_verdict;
            }
            pos = next;
        }
        return Verdict::Fits;
    }

private:
    static constexpr std::size_t kFailed = std::string_view::npos;

    static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    std::size_t fail(Verdict verdict) {
        m_verdict = verdict;
        return kFailed;
    }

    // The position of the first of `stops` from `pos`, past double-quoted
    // parts; kFailed at an unclosed quote or the end.
    std::size_t findOutsideQuotes(std::size_t pos, std::string_view stops) const {
        while (pos < m_text.size()) {
            if (m_text[pos] == '"') {
                pos = m_text.find('"', pos + 1);
                if (pos == std::string_view::npos) {
                    return kFailed;
                }
            } else if (stops.find(m_text[pos]) != std::string_view::npos) {
                return pos;
            }
            ++pos;
        }
        return kFailed;
    }

    // The position of `marker` from `pos`, past double-quoted parts.
    std::size_t findMarkerOutsideQuotes(std::size_t pos, std::string_view marker) const {
        while (pos < m_text.size()) {
            if (m_text.compare(pos, marker.size(), marker) == 0) {
                return pos;
            }
            if (m_text[pos] == '"') {
                pos = m_text.find('"', pos + 1);
                if (pos == std::string_view::npos) {
                    return kFailed;
                }
            }
            ++pos;
        }
        return kFailed;
    }

    // `pos` at the "?" of "<?".
    std::size_t skipProcessingInstruction(std::size_t pos) {
        const std::size_t end = findMarkerOutsideQuotes(pos, "?>");
        return end == kFailed ? fail(Verdict::Damaged) : end + 2;
    }

    // `pos` at the "!" of "<!".
    std::size_t skipDeclaration(std::size_t pos) {
        std::string_view rest = m_text.substr(pos);
        if (rest.starts_with("!--")) {
            const std::size_t end = m_text.find("-->", pos + 3);
            return end == std::string_view::npos ? fail(Verdict::Damaged) : end + 3;
        }
        if (rest.starts_with("![CDATA[")) {
            const std::size_t end = m_text.find("]]>", pos + 8);
            return end == std::string_view::npos ? fail(Verdict::Damaged) : end + 3;
        }
        if (rest.starts_with("!DOCTYPE")) {
            const std::size_t end = findOutsideQuotes(pos + 8, "[>");
            if (end == kFailed) {
                return fail(Verdict::Damaged);
            }
            if (m_text[end] == '>') {
                return end + 1;
            }
            const std::size_t subsetEnd = findMarkerOutsideQuotes(end, "]>");
            return subsetEnd == kFailed ? fail(Verdict::Damaged) : subsetEnd + 2;
        }
        return fail(Verdict::Damaged);
    }

    // `pos` just after the "<" of an opening or closing tag.
    std::size_t tag(std::size_t pos) {
        std::size_t nameEnd = pos;
        while (nameEnd < m_text.size() && !isBlank(m_text[nameEnd]) && m_text[nameEnd] != '<' &&
               m_text[nameEnd] != '>') {
            ++nameEnd;
        }
        std::size_t end = nameEnd;
        if (end < m_text.size() && m_text[end] != '>') {
            end = findOutsideQuotes(end, "<>");
        }
        if (end == kFailed || end >= m_text.size() || m_text[end] != '>') {
            return fail(Verdict::Damaged);
        }
        std::string_view name = m_text.substr(pos, nameEnd - pos);
        const bool empty = m_text[end - 1] == '/';
        if (empty && name.ends_with('/')) {
            name.remove_suffix(1);
        }
        if (name.empty()) {
            return fail(Verdict::Damaged);
        }
        if (name.front() == '/') {
            name.remove_prefix(1);
            if (m_open.empty() || m_open.back() != name) {
                return fail(Verdict::Damaged);
            }
            if (name == "dict" || name == "array") {
                --m_containers;
            }
            m_open.pop_back();
            return end + 1;
        }
        if (empty) {
            return end + 1;
        }
        // Within the deepest container lie at most the <plist> element and
        // a key or value; an element deeper than that is no property list.
        if (name == "dict" || name == "array") {
            ++m_containers;
        }
        m_open.push_back(name);
        if (m_containers > m_maxDepth || m_open.size() > m_maxDepth + 2) {
            return fail(Verdict::TooDeep);
        }
        return end + 1;
    }

    std::string_view m_text;
    std::size_t m_maxDepth;
    std::vector<std::string_view> m_open;
    std::size_t m_containers = 0;
    Verdict m_verdict = Verdict::Fits;
};

}  // namespace

PropertyListDepth::Verdict PropertyListDepth::measure(std::string_view contents,
                                                      std::size_t maxDepth) {
    return contents.starts_with(kBinaryMagic) ? measureBinary(contents, maxDepth)
                                              : measureXml(contents, maxDepth);
}

PropertyListDepth::Verdict PropertyListDepth::measureBinary(std::string_view contents,
                                                            std::size_t maxDepth) {
    return BinaryWalk(contents, maxDepth).run();
}

PropertyListDepth::Verdict PropertyListDepth::measureXml(std::string_view contents,
                                                         std::size_t maxDepth) {
    return XmlScan(contents, maxDepth).run();
}

}  // namespace tollmeter
