/*
 * Works out locales and a phone region from the POSIX environment variables. The name found for a
 * category is split by parse into language, territory, codeset and modifier, and icuLocale
 * rebuilds the parts as an ICU id; a name that does not parse, C and POSIX among them, gets the
 * fallback of the method that asked. A region set by setPhoneRegion is process-wide, without a
 * lock, and goes before the environment.
 */
#include "platform/DeviceLocale.h"

#include "platform/SystemTimeZone.h"

#include <phonenumbers/phonenumberutil.h>

#include <algorithm>
#include <cstdlib>
#include <set>

namespace tollmeter {

namespace {

// Plain ASCII ranges, independent of the C locale, which can change the answer of std::isalpha.
bool isAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isNameChar(char c) {
    return isAlpha(c) || isDigit(c) || c == '-' || c == '_';
}

template <typename Predicate>
bool allOf(std::string_view text, Predicate predicate) {
    // all_of is true for an empty range, hence the extra test: the empty codeset of "de_DE." must
    // not pass.
    return !text.empty() && std::all_of(text.begin(), text.end(), predicate);
}

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return out;
}

std::string upper(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](char c) {
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    });
    return out;
}

// The C library's modifiers that name a script; "euro" only chose a codeset
// and means nothing to ICU. Any other modifier is the ICU variant of the same
// name (ca_ES@valencia is ca_ES_VALENCIA).
std::optional<std::string> scriptOfModifier(std::string_view modifier) {
    const std::string name = lower(modifier);
    if (name == "latin" || name == "iqtelif") {
        return "Latn";
    }
    if (name == "cyrillic") {
        return "Cyrl";
    }
    if (name == "devanagari") {
        return "Deva";
    }
    return std::nullopt;
}

// The region chosen for the process, if any (setPhoneRegion).
std::optional<std::string> g_phoneRegion;

}  // namespace

const char* DeviceLocale::variableName(Category category) {
    switch (category) {
        case Category::Time:
            return "LC_TIME";
        case Category::Collate:
            return "LC_COLLATE";
        case Category::Telephone:
            return "LC_TELEPHONE";
        case Category::Messages:
            return "LC_MESSAGES";
    }
    return "LC_ALL";
}

std::string DeviceLocale::environmentName(Category category) {
    // The precedence of POSIX, with an empty variable counting as unset: if LC_ALL is empty,
    // LC_TIME is de_DE.UTF-8 and LANG is en_US.UTF-8, the time category gives de_DE.UTF-8.
    for (const char* name : {"LC_ALL", variableName(category), "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return {};
}

std::optional<DeviceLocale::PosixName> DeviceLocale::parse(std::string_view name) {
    std::string_view rest = name;
    PosixName parts;
    // The name is cut from its end, so that each search sees only what is left:
    // "sr_RS.UTF-8@latin" gives up the modifier "latin", then the codeset "UTF-8", then splits
    // into "RS" and "sr".
    if (const size_t at = rest.find('@'); at != std::string_view::npos) {
        parts.modifier = rest.substr(at + 1);
        rest = rest.substr(0, at);
        if (!allOf(parts.modifier, isNameChar)) {
            return std::nullopt;
        }
    }
    if (const size_t dot = rest.find('.'); dot != std::string_view::npos) {
        parts.codeset = rest.substr(dot + 1);
        rest = rest.substr(0, dot);
        if (!allOf(parts.codeset, isNameChar)) {
            return std::nullopt;
        }
    }
    if (rest == "C" || rest == "POSIX") {
        return std::nullopt;
    }
    std::string_view language = rest;
    if (const size_t underscore = rest.find('_'); underscore != std::string_view::npos) {
        language = rest.substr(0, underscore);
        const std::string_view territory = rest.substr(underscore + 1);
        // Two letters are a country code; three digits are an area code, such as 419 for Latin
        // America in es_419.
        const bool letters = territory.size() == 2 && allOf(territory, isAlpha);
        const bool digits = territory.size() == 3 && allOf(territory, isDigit);
        if (!letters && !digits) {
            return std::nullopt;
        }
        parts.territory = upper(territory);
    }
    if (language.size() < 2 || language.size() > 8 || !allOf(language, isAlpha)) {
        return std::nullopt;
    }
    parts.language = lower(language);
    return parts;
}

icu::Locale DeviceLocale::icuLocale(std::string_view name) {
    const std::optional<PosixName> parts = parse(name);
    if (!parts) {
        return icu::Locale("en_US_POSIX");
    }
    std::string id = parts->language;
    std::string variant;
    if (!parts->modifier.empty()) {
        if (const auto script = scriptOfModifier(parts->modifier)) {
            id += "_" + *script;
        } else if (lower(parts->modifier) != "euro") {
            variant = upper(parts->modifier);
        }
    }
    // An empty territory must keep its place before a variant, or ICU could take the variant for
    // something else: "ca@valencia" becomes "ca__VALENCIA", while "sr_RS@latin" needs no variant
    // and becomes "sr_Latn_RS".
    if (!parts->territory.empty() || !variant.empty()) {
        id += "_" + parts->territory;
    }
    if (!variant.empty()) {
        id += "_" + variant;
    }
    icu::Locale locale = icu::Locale::createCanonical(id.c_str());
    return locale.isBogus() ? icu::Locale("en_US_POSIX") : locale;
}

icu::Locale DeviceLocale::dates() {
    return icuLocale(environmentName(Category::Time));
}

icu::Locale DeviceLocale::collation() {
    // ICU's collation for en_US_POSIX is the C library's byte order, upper
    // case before all lower case; the root order is the neutral one.
    const std::string name = environmentName(Category::Collate);
    return parse(name) ? icuLocale(name) : icu::Locale::getRoot();
}

std::string DeviceLocale::phoneRegion() {
    if (g_phoneRegion) {
        return *g_phoneRegion;
    }
    const std::optional<PosixName> parts = parse(environmentName(Category::Telephone));
    if (!parts || parts->territory.empty()) {
        return kDefaultRegion;
    }
    // parse checks only the form of a territory. One such as 419 passes there but is no region of
    // the phone library, so it gives the default too.
    return isPhoneRegion(parts->territory) ? parts->territory : kDefaultRegion;
}

// Passing nullopt returns the choice to the environment.
void DeviceLocale::setPhoneRegion(std::optional<std::string> region) {
    g_phoneRegion = std::move(region);
}

bool DeviceLocale::isPhoneRegion(std::string_view region) {
    // The library lists its regions in upper case, so "DE" is found and "de" is not; parse already
    // delivers territories in upper case.
    std::set<std::string> regions;
    i18n::phonenumbers::PhoneNumberUtil::GetInstance()->GetSupportedRegions(&regions);
    return regions.contains(std::string(region));
}

void DeviceLocale::applyToProcess() {
    UErrorCode status = U_ZERO_ERROR;
    // ICU objects created without a locale of their own follow this default, and thus the time
    // category.
    icu::Locale::setDefault(dates(), status);
    SystemTimeZone::applyToProcess();
}

}  // namespace tollmeter
