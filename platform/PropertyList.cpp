#include "platform/PropertyList.h"

#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "platform/PrivateFile.h"
#include "platform/PropertyListDepth.h"

namespace tollmeter {

static_assert(PropertyListDepth::kMaxDepth == 64, "kTooDeep names the depth");

bool PropertyList::isDamage(std::string_view error) {
    return error == kNotAPropertyList || error == kNoDictionary || error == kTooDeep ||
           error == kTooShared;
}

PlistNode PropertyList::readFile(const std::filesystem::path& path, std::string* error) {
    std::optional<std::string> contents = PrivateFile::read(path, error);
    if (!contents) {
        return PlistNode();
    }
    auto refuse = [error](const char* reason) {
        if (error != nullptr) {
            *error = reason;
        }
        return PlistNode();
    };
    if (contents->empty() || contents->size() > std::numeric_limits<uint32_t>::max()) {
        return refuse(kNotAPropertyList);
    }
    // libplist recurses once per level or more where it builds, copies,
    // writes and frees a tree: a list nested deeply enough would end the
    // program here or when it writes the file back.
    switch (PropertyListDepth::measure(*contents)) {
        case PropertyListDepth::Verdict::Fits:
            break;
        case PropertyListDepth::Verdict::TooDeep:
            return refuse(kTooDeep);
        case PropertyListDepth::Verdict::TooLarge:
            return refuse(kTooShared);
        case PropertyListDepth::Verdict::Damaged:
            return refuse(kNotAPropertyList);
    }
    plist_t root = nullptr;
    auto length = static_cast<uint32_t>(contents->size());
    if (plist_is_binary(contents->data(), length)) {
        plist_from_bin(contents->data(), length, &root);
    } else {
        plist_from_xml(contents->data(), length, &root);
    }
    if (root == nullptr) {
        return refuse(kNotAPropertyList);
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
    // strnlen stops at the first NUL but never runs past the node's length: "ab\0cd" with length 5
    // gives "ab".
    return std::string(text, ::strnlen(text, static_cast<size_t>(length)));
}

PlistNode PropertyList::readDictionary(const std::filesystem::path& path, std::string* error) {
    PlistNode root = readFile(path, error);
    if (root && plist_get_node_type(static_cast<plist_t>(root.get())) != PLIST_DICT) {
        if (error != nullptr) {
            *error = kNoDictionary;
        }
        return PlistNode();
    }
    return root;
}

bool PropertyList::writeFile(const std::filesystem::path& path, plist_t root, std::string* error) {
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    if (xml == nullptr) {
        if (error != nullptr) {
            *error = "the property list has no XML form";
        }
        return false;
    }
    std::string text(xml, length);
    plist_to_xml_free(xml);
    return PrivateFile::replaceAtomically(path, text, error);
}

}  // namespace tollmeter
