#include "tests/support/ScopedCatalogue.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>

#include "platform/Localization.h"

namespace tollmeter::test {

namespace {

// Saved before the variables change.
std::string messagesLocale() {
    const char* name = std::setlocale(LC_MESSAGES, nullptr);
    return name != nullptr ? name : "C";
}

// The variables that the catalogue's binding may change besides the caller's
// (its fallback sets LANGUAGE), kept as they are, so that they are put back.
ScopedEnvironment::Entries withBindingVariables(const ScopedEnvironment::Entries& environment) {
    ScopedEnvironment::Entries all;
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        all.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }
    all.insert(all.end(), environment.begin(), environment.end());
    return all;
}

}  // namespace

ScopedCatalogue::ScopedCatalogue(const ScopedEnvironment::Entries& environment)
    : m_messagesLocale(messagesLocale()), m_environment(withBindingVariables(environment)) {
    Localization::bindCatalogue(TOLLMETER_BUILD_LOCALE);
}

ScopedCatalogue::~ScopedCatalogue() {
    // glibc goes on serving the texts it found through LANGUAGE under a
    // C.UTF-8 message locale after LANGUAGE is gone, until the message locale
    // passes through plain C. The variables go back first: setting the locale
    // reads them.
    m_environment.restore();
    std::setlocale(LC_MESSAGES, "C");
    std::setlocale(LC_MESSAGES, m_messagesLocale.c_str());
}

bool ScopedCatalogue::built(const std::string& language) {
    std::error_code error;
    return std::filesystem::exists(
        std::filesystem::path(TOLLMETER_BUILD_LOCALE) / language / "LC_MESSAGES" / "tollmeter.mo",
        error);
}

}  // namespace tollmeter::test
