#include "Localization.h"

#include <libintl.h>

#include <clocale>

namespace tollmeter {

std::string Localization::localizedString(const char* englishText) {
    return dgettext(kDomain, englishText);
}

void Localization::bindCatalogue(const std::string& localeDir) {
    std::setlocale(LC_MESSAGES, "");
    bindtextdomain(kDomain, localeDir.c_str());
    bind_textdomain_codeset(kDomain, "UTF-8");
}

}  // namespace tollmeter
