#pragma once

#include <plist/plist.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/PropertyList.h"

namespace tollmeter::test {

// Calls `visit(key, value)` for every entry of the root dictionary of the
// property-list file at `path`, in the order the file holds them; calls it
// for none when the file cannot be read as a dictionary. `value` belongs to
// the dictionary and lives only for the call.
template <typename Visit>
void forEachRootEntry(const std::filesystem::path& path, Visit visit) {
    PlistNode root = PropertyList::readDictionary(path);
    if (!root) {
        return;
    }
    auto* dict = static_cast<plist_t>(root.get());
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(dict, &iter);
    for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(dict, iter, &key, &value);
        if (key == nullptr) {
            break;
        }
        const std::string name(key);
        std::free(key);
        visit(name, value);
    }
    std::free(iter);
}

}  // namespace tollmeter::test
