/*
 * Writes a deeply nested property list straight into a string, as XML text or as a binary list.
 * Both forms use loops instead of recursion, so depth costs no stack. The binary form notes the
 * offset of each object as it is appended, then writes the offset table and the trailer.
 */
#include "tests/support/NestedPropertyList.h"

#include <cstdint>
#include <vector>

namespace tollmeter::test {

namespace {

// The fewest bytes that hold the value, at least one: 255 takes 1, 256 takes 2. Stopping at 8
// avoids a shift by 64 bits, which is undefined.
std::size_t bytesFor(std::uint64_t value) {
    std::size_t bytes = 1;
    while (bytes < 8 && value >> (8 * bytes) != 0) {
        ++bytes;
    }
    return bytes;
}

void appendBigEndian(std::string& out, std::uint64_t value, std::size_t width) {
    for (std::size_t i = width; i-- > 0;) {
        out += static_cast<char>(value >> (8 * i) & 0xFF);
    }
}

std::string xml(std::size_t depth, const std::string& entries) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD "
        "PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist "
        "version=\"1.0\">\n<dict>\n" +
        entries + "<key>nested</key>";
    // The dictionary is the first level, so depth must be at least 1; 0 would wrap around.
    const std::size_t arrays = depth - 1;
    // 15 is the length of one opening and one closing array tag.
    out.reserve(out.size() + arrays * 15 + 64);
    for (std::size_t i = 0; i < arrays; ++i) {
        out += "<array>";
    }
    out += "<integer>7</integer>";
    for (std::size_t i = 0; i < arrays; ++i) {
        out += "</array>";
    }
    out += "\n</dict>\n</plist>\n";
    return out;
}

// Objects: 0 the dictionary, 1 its key, 2 .. depth the arrays, the last
// one the integer.
std::string binary(std::size_t depth) {
    const std::size_t arrays = depth - 1;
    // The three others are the dictionary, its key and the integer: depth 3 gives 2 arrays and 5
    // objects, numbered 0 to 4.
    const std::uint64_t count = arrays + 3;
    const std::size_t refSize = bytesFor(count - 1);
    std::string objects = "bplist00";
    std::vector<std::uint64_t> offsets;
    offsets.push_back(objects.size());
    objects += '\xD1';
    appendBigEndian(objects, 1, refSize);
    appendBigEndian(objects, 2, refSize);
    offsets.push_back(objects.size());
    objects += "\x56nested";
    for (std::size_t i = 0; i < arrays; ++i) {
        offsets.push_back(objects.size());
        objects += '\xA1';
        // Array i is object 2 + i and holds only the next object; for the last array that is the
        // integer.
        appendBigEndian(objects, 3 + i, refSize);
    }
    offsets.push_back(objects.size());
    objects += "\x10\x07";
    const std::uint64_t table = objects.size();
    // Every object starts before the table, so a width that fits the table's position fits all
    // offsets.
    const std::size_t offsetSize = bytesFor(table);
    for (std::uint64_t offset : offsets) {
        appendBigEndian(objects, offset, offsetSize);
    }
    objects.append(6, '\0');
    objects += static_cast<char>(offsetSize);
    objects += static_cast<char>(refSize);
    appendBigEndian(objects, count, 8);
    appendBigEndian(objects, 0, 8);
    appendBigEndian(objects, table, 8);
    return objects;
}

}  // namespace

std::string nestedPropertyList(ListForm form, std::size_t depth, const std::string& entries) {
    return form == ListForm::Xml ? xml(depth, entries) : binary(depth);
}

const char* listFormName(ListForm form) {
    return form == ListForm::Xml ? "Xml" : "Binary";
}

}  // namespace tollmeter::test
