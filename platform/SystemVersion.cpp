#include "platform/SystemVersion.h"

#include <cctype>
#include <charconv>
#include <cstdlib>

#include "platform/DevicePaths.h"
#include "platform/PropertyList.h"

namespace tollmeter {

std::string SystemVersion::systemVersion(std::string* error) {
    PlistNode root = PropertyList::readDictionary(DevicePaths::systemVersion(), error);
    if (!root) {
        return {};
    }
    plist_t item = plist_dict_get_item(static_cast<plist_t>(root.get()), "ProductVersion");
    if (item == nullptr || plist_get_node_type(item) != PLIST_STRING) {
        return {};
    }
    return PropertyList::stringValue(item);
}

float SystemVersion::leadingNumber(std::string_view version) {
    // Like a decimal scan of the text's start: optional blanks and sign, digits,
    // at most one decimal point. "4.2.1" stops at the second point.
    size_t i = 0;
    while (i < version.size() && std::isspace(static_cast<unsigned char>(version[i]))) {
        ++i;
    }
    std::string number;
    if (i < version.size() && (version[i] == '+' || version[i] == '-')) {
        number += version[i++];
    }
    bool point = false;
    bool digits = false;
    for (; i < version.size(); ++i) {
        char c = version[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digits = true;
            number += c;
        } else if (c == '.' && !point) {
            point = true;
            number += c;
        } else {
            break;
        }
    }
    if (!digits) {
        return 0.0f;
    }
    // from_chars ignores the C locale's decimal separator, unlike strtof.
    float value = 0.0f;
    const char* begin = number.data() + (number[0] == '+' ? 1 : 0);
    std::from_chars(begin, number.data() + number.size(), value);
    return value;
}

float SystemVersion::current() {
    return leadingNumber(systemVersion());
}

}  // namespace tollmeter
