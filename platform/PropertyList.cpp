#include "PropertyList.h"

#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "PrivateFile.h"
#include "PropertyListDepth.h"
#include "SystemLog.h"

namespace tollmeter {

namespace {

// A file refused for its shape is told once while it keeps that content:
// the daemon reads its files at every call event, and one line says it all.
// One content is kept per path, so that the memory stays that of the paths.
void logOnce(const std::filesystem::path& path, const std::string& contents,
             const std::string& reason) {
    static std::mutex mutex;
    static std::unordered_map<std::string, std::size_t> told;
    const std::size_t content = std::hash<std::string>{}(contents);
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto [entry, added] = told.try_emplace(path.string(), content);
        if (!added && entry->second == content) {
            return;
        }
        entry->second = content;
    }
    SystemLog::log("cannot read " + path.string() + ": " + reason);
}

}  // namespace

PlistNode PropertyList::readFile(const std::filesystem::path& path) {
    std::optional<std::string> contents = PrivateFile::read(path);
    if (!contents || contents->empty() || contents->size() > std::numeric_limits<uint32_t>::max()) {
        return PlistNode();
    }
    // libplist recurses once per level or more where it builds, copies,
    // writes and frees a tree: a list nested deeply enough would end the
    // program here or when it writes the file back.
    switch (PropertyListDepth::measure(*contents)) {
        case PropertyListDepth::Verdict::Fits:
            break;
        case PropertyListDepth::Verdict::TooDeep:
            logOnce(path, *contents,
                    "its dictionaries and arrays nest more than " +
                        std::to_string(PropertyListDepth::kMaxDepth) +
                        " levels deep, which no property list of the phone does");
            return PlistNode();
        case PropertyListDepth::Verdict::TooLarge:
            logOnce(path, *contents,
                    "its objects are shared so often that reading them would make more objects "
                    "than the file has bytes");
            return PlistNode();
        case PropertyListDepth::Verdict::Damaged:
            return PlistNode();
    }
    plist_t root = nullptr;
    auto length = static_cast<uint32_t>(contents->size());
    if (plist_is_binary(contents->data(), length)) {
        plist_from_bin(contents->data(), length, &root);
    } else {
        plist_from_xml(contents->data(), length, &root);
    }
    return PlistNode(root);
}

std::string PropertyList::stringValue(plist_t node) {
    if (node == nullptr || plist_get_node_type(node) != PLIST_STRING) {
        return {};
    }
    uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    if (text == nullptr) {
        return {};
    }
    return std::string(text, ::strnlen(text, static_cast<size_t>(length)));
}

PlistNode PropertyList::readDictionary(const std::filesystem::path& path) {
    PlistNode root = readFile(path);
    if (root && plist_get_node_type(static_cast<plist_t>(root.get())) != PLIST_DICT) {
        return PlistNode();
    }
    return root;
}

bool PropertyList::writeFile(const std::filesystem::path& path, plist_t root) {
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    if (xml == nullptr) {
        return false;
    }
    std::string text(xml, length);
    plist_to_xml_free(xml);
    return PrivateFile::replaceAtomically(path, text);
}

}  // namespace tollmeter
