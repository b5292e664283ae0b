#pragma once

#include <string>

namespace tollmeter {

// Localised texts, with the English text as the key: a text without an entry
// in the catalogue comes back unchanged.
class Localization {
public:
    static constexpr const char* kDomain = "tollmeter";

    static std::string localizedString(const char* englishText);
};

}  // namespace tollmeter
