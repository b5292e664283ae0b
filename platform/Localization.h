#pragma once

#include <string>

namespace tollmeter {

// Localised texts, with the English text as the key: a text without an entry
// in the catalogue comes back unchanged.
class Localization {
public:
    static constexpr const char* kDomain = "tollmeter";

    static std::string localizedString(const char* englishText);
    // The same for a text whose translation depends on where it is shown
    // (gettext's message context, msgctxt): "Num" as a count and "Num" as a
    // phone number's label are one English text. Without an entry for the
    // context, the text's plain entry.
    static std::string localizedString(const char* context, const char* englishText);

    // Points the catalogue at a locale folder (<dir>/<lang>/LC_MESSAGES/
    // tollmeter.mo) and takes the language from the process locale.
    static void bindCatalogue(const std::string& localeDir);
};

}  // namespace tollmeter
