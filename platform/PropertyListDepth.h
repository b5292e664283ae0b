#pragma once

#include <cstddef>
#include <string_view>

namespace tollmeter {

// How deep the dictionaries and arrays of a property list nest, measured on
// the file's bytes before libplist builds anything: libplist builds, copies,
// writes and frees its trees by recursion, one stack frame or more per
// level, so a file nested some tens of thousands of levels deep ends the
// program that reads it or writes it back. The measure itself keeps no more
// than one entry per open level (and refuses past the limit), and looks at
// each byte, and each object of a binary list, a bounded number of times.
class PropertyListDepth {
public:
    // Deeper than any property list a phone or a person writes: settings,
    // badges, a backup's Manifest.plist and Info.plist, SystemVersion.plist
    // all stay within a few levels.
    static constexpr std::size_t kMaxDepth = 64;

    enum class Verdict {
        Fits,
        // A dictionary or array lies within kMaxDepth others or more (a lone
        // dictionary is one level).
        TooDeep,
        // The objects of a binary list that are referred to from several
        // places would, copied into each, make more objects than the file
        // has bytes (a list whose dictionaries and arrays are not shared
        // never does: each reference takes a byte at least).
        TooLarge,
        // A text that libplist could not read to its end either: an unclosed
        // comment or tag, a closing tag that does not match, a reference
        // cycle, an offset that leads outside the file.
        Damaged,
    };

    // Binary lists ("bplist00") follow the objects' references from the top
    // object. XML lists count the open elements, past comments, CDATA
    // sections, processing instructions, the DOCTYPE and double-quoted
    // attribute values, the way libplist's parser reads them.
    static Verdict measure(std::string_view contents, std::size_t maxDepth = kMaxDepth);

private:
    static Verdict measureBinary(std::string_view contents, std::size_t maxDepth);
    static Verdict measureXml(std::string_view contents, std::size_t maxDepth);
};

}  // namespace tollmeter
