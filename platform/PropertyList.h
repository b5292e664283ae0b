#pragma once

#include <plist/plist.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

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
    // than any real list (PropertyListDepth); `error` (when given) then says
    // why (without the path), and is left empty for a missing file.
    static PlistNode readFile(const std::filesystem::path& path, std::string* error = nullptr);

    // The reasons of a file that was read but is no (dictionary) property
    // list, and whether `error` is one of them.
    static constexpr const char* kNotAPropertyList = "it is not a property list";
    static constexpr const char* kNoDictionary = "it holds no dictionary";
    // Refused before libplist reads it (PropertyListDepth).
    static constexpr const char* kTooDeep =
        "its dictionaries and arrays nest more than 64 levels deep, which no property list of the "
        "phone does";
    static constexpr const char* kTooShared =
        "its objects are shared so often that reading them would make more objects than the file "
        "has bytes";
    static bool isDamage(std::string_view error);

    // The root node when it is a dictionary, otherwise null (and `error` as
    // above).
    static PlistNode readDictionary(const std::filesystem::path& path,
                                    std::string* error = nullptr);

    // The text of a string node as C reads it: up to its first NUL, which a
    // damaged file may hold (libplist's own plist_get_string_val asserts on
    // one and ends the program). Empty for a node that is not a string.
    static std::string stringValue(plist_t node);

    // Writes `root` as an XML property list, replacing the file atomically
    // (PrivateFile::replaceAtomically). Returns false and leaves the old file
    // on failure, with `error` (when given) saying why.
    [[nodiscard]] static bool writeFile(const std::filesystem::path& path, plist_t root,
                                        std::string* error = nullptr);
};

}  // namespace tollmeter
