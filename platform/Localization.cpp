#include "Localization.h"

#include <libintl.h>

namespace tollmeter {

std::string Localization::localizedString(const char* englishText) {
    return dgettext(kDomain, englishText);
}

}  // namespace tollmeter
