#pragma once

#include <cstddef>
#include <string>

namespace tollmeter::test {

// Property lists whose top dictionary holds, under the key "nested", arrays
// within arrays down to an integer 7: `depth` dictionaries and arrays on the
// way from the top to the integer (1: the dictionary alone, the integer its
// value). Built here, since libplist's own writers recurse as deep as the
// list goes. `entries` are more items of the top dictionary, already
// formatted plist elements ("<key>badgetype</key><integer>4</integer>"),
// for the XML form only.
enum class ListForm { Xml, Binary };

std::string nestedPropertyList(ListForm form, std::size_t depth, const std::string& entries = {});

const char* listFormName(ListForm form);

}  // namespace tollmeter::test
