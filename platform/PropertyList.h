#pragma once

#include <plist/plist.h>

#include <filesystem>
#include <memory>
#include <string>

namespace tollmeter {

struct PlistDeleter {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};

// An owned libplist node; freeing it frees the whole tree below it.
using PlistNode = std::unique_ptr<void, PlistDeleter>;

// Property-list files, read whole (XML or binary) and written whole as XML.
class PropertyList {
public:
    // The root node of the file, or null when the file is missing, cannot be
    // read or does not parse, or when its dictionaries and arrays nest deeper
    // than any real list (PropertyListDepth), which the log tells once.
    static PlistNode readFile(const std::filesystem::path& path);

    // The root node when it is a dictionary, otherwise null.
    static PlistNode readDictionary(const std::filesystem::path& path);

    // The text of a string node as C reads it: up to its first NUL, which a
    // damaged file may hold (libplist's own plist_get_string_val asserts on
    // one and ends the program). Empty for a node that is not a string.
    static std::string stringValue(plist_t node);

    // Writes `root` as an XML property list, replacing the file atomically
    // with mode 0600. Returns false and leaves the old file on failure.
    static bool writeFile(const std::filesystem::path& path, plist_t root);
};

}  // namespace tollmeter
