#include "PhoneNumberText.h"

namespace tollmeter::tools {

std::optional<std::string> PhoneNumberText::plausible(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == text.npos) {
        return std::nullopt;
    }
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    if (text.size() > kMaxLength) {
        return std::nullopt;
    }
    bool digit = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == '+') {
            if (i != 0) {
                return std::nullopt;
            }
        } else if (c != ' ' && c != '-' && c != '(' && c != ')' && c != '*' && c != '#') {
            return std::nullopt;
        }
    }
    if (!digit) {
        return std::nullopt;
    }
    return std::string(text);
}

}  // namespace tollmeter::tools
