#pragma once

#include <string>
#include <string_view>

namespace tollmeter::test {

// A parameterised test's name made from a text of its case ("+65*",
// "Europe/Berlin", "(02) 9123"), as GoogleTest allows it: letters and digits
// stay, the signs of phone numbers are spelt out ("Plus65Star",
// "Open02Close_9123"), anything else becomes one '_'.
inline std::string testNameOf(std::string_view text) {
    std::string name;
    for (const char c : text) {
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            name += c;
        } else if (c == '+') {
            name += "Plus";
        } else if (c == '*') {
            name += "Star";
        } else if (c == '#') {
            name += "Hash";
        } else if (c == '-') {
            name += "Dash";
        } else if (c == '(') {
            name += "Open";
        } else if (c == ')') {
            name += "Close";
        } else if (!name.empty() && name.back() != '_') {
            name += '_';
        }
    }
    while (!name.empty() && name.back() == '_') {
        name.pop_back();
    }
    return name.empty() ? "Empty" : name;
}

}  // namespace tollmeter::test
