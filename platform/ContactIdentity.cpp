#include "platform/ContactIdentity.h"

#include <algorithm>

namespace tollmeter {

std::string ContactIdentity::dialled(const std::string& number) {
    std::string digits;
    for (char c : number) {
        if ((c >= '0' && c <= '9') || c == '+' || c == '*' || c == '#') {
            digits += c;
        }
    }
    return digits;
}

std::string ContactIdentity::of(const std::optional<std::string>& first,
                                const std::optional<std::string>& last,
                                const std::optional<std::string>& organization,
                                const std::vector<std::string>& numbers) {
    std::vector<std::string> dialledNumbers;
    for (const std::string& number : numbers) {
        dialledNumbers.push_back(dialled(number));
    }
    std::sort(dialledNumbers.begin(), dialledNumbers.end());
    // Each part is prefixed by its presence and length, so that no two
    // different contacts give the same text.
    std::string key;
    auto part = [&key](const std::optional<std::string>& text) {
        key += text ? std::to_string(text->size()) + ":" + *text : "-";
        key += '|';
    };
    part(first);
    part(last);
    part(organization);
    for (const std::string& number : dialledNumbers) {
        part(number);
    }
    return key;
}

}  // namespace tollmeter
