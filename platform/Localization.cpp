#include "Localization.h"

#include <libintl.h>

#include <clocale>
#include <cstdlib>

namespace tollmeter {

std::string Localization::localizedString(const char* englishText) {
    return dgettext(kDomain, englishText);
}

void Localization::bindCatalogue(const std::string& localeDir) {
    if (std::setlocale(LC_MESSAGES, "") == nullptr) {
        // The locale the environment names is not generated on this machine
        // (LANG=de_DE.UTF-8 without the German locale): keep its language
        // for the catalogue through LANGUAGE, which gettext reads whenever
        // the message locale is not plain C.
        std::setlocale(LC_MESSAGES, "C.UTF-8");
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* value = std::getenv(name);
            if (value != nullptr && *value != '\0') {
                std::string language(value);
                language = language.substr(0, language.find_first_of(".@"));
                ::setenv("LANGUAGE", language.c_str(), 0);
                break;
            }
        }
    }
    bindtextdomain(kDomain, localeDir.c_str());
    bind_textdomain_codeset(kDomain, "UTF-8");
}

}  // namespace tollmeter
