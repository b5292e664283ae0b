#include "platform/Localization.h"

#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <optional>

#include "platform/DeviceLocale.h"

namespace tollmeter {

std::string Localization::localizedString(const char* englishText) {
    return dgettext(kDomain, englishText);
}

std::string Localization::localizedString(const char* context, const char* englishText) {
    // gettext keeps a text of a context under "context\004text"; a lookup
    // that finds no entry hands back the key it was given.
    const std::string key = std::string(context) + '\004' + englishText;
    const char* found = dgettext(kDomain, key.c_str());
    return found == key.c_str() ? localizedString(englishText) : std::string(found);
}

void Localization::bindCatalogue(const std::string& localeDir) {
    if (std::setlocale(LC_MESSAGES, "") == nullptr) {
        // The locale the environment names is not generated on this machine
        // (LANG=de_DE.UTF-8 without the German locale): keep its language
        // for the catalogue through LANGUAGE, which gettext reads whenever
        // the message locale is not plain C. Dates, collation and the phone
        // region do not depend on this: DeviceLocale reads the names itself.
        std::setlocale(LC_MESSAGES, "C.UTF-8");
        const std::optional<DeviceLocale::PosixName> name =
            DeviceLocale::parse(DeviceLocale::environmentName(DeviceLocale::Category::Messages));
        if (name) {
            std::string language = name->language;
            if (!name->territory.empty()) {
                language += "_" + name->territory;
            }
            if (!name->modifier.empty()) {
                language += "@" + name->modifier;
            }
            ::setenv("LANGUAGE", language.c_str(), 0);
        }
    }
    bindtextdomain(kDomain, localeDir.c_str());
    bind_textdomain_codeset(kDomain, "UTF-8");
}

}  // namespace tollmeter
