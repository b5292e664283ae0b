#include "platform/PhoneNumberText.h"

namespace tollmeter {

namespace {

std::string_view trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == text.npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isSeparator(char c) {
    return c == ' ' || c == '-' || c == '(' || c == ')' || c == '*' || c == '#';
}

}  // namespace

std::optional<std::string> PhoneNumberText::plausible(std::string_view text) {
    if (!problem(text).empty()) {
        return std::nullopt;
    }
    return std::string(trimmed(text));
}

std::string PhoneNumberText::problem(std::string_view text) {
    text = trimmed(text);
    if (text.empty()) {
        return "no number given";
    }
    if (text.size() > kMaxLength) {
        return "too long: " + std::to_string(text.size()) + " characters, at most " +
               std::to_string(kMaxLength);
    }
    bool digit = false;
    bool plusInside = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (isDigit(c)) {
            digit = true;
        } else if (c == '+') {
            plusInside = plusInside || i != 0;
        } else if (!isSeparator(c)) {
            return "digits, +, spaces, -, (, ), *, # expected";
        }
    }
    if (plusInside) {
        return "a '+' only at the start";
    }
    if (!digit) {
        return "no digit";
    }
    return {};
}

}  // namespace tollmeter
