#pragma once

#include <string>

#include "tests/support/ScopedEnvironment.h"

namespace tollmeter::test {

// The build's catalogues for the life of the object, in the language that
// `environment` gives the process (for instance {{"LANGUAGE", "de"}}), bound
// as the application binds them; the process's variables and message locale
// come back at its end, and with them the texts of the language before.
class ScopedCatalogue {
public:
    explicit ScopedCatalogue(const ScopedEnvironment::Entries& environment);
    ~ScopedCatalogue();
    ScopedCatalogue(const ScopedCatalogue&) = delete;
    ScopedCatalogue& operator=(const ScopedCatalogue&) = delete;

    // True when the build holds the compiled catalogue of `language`.
    static bool built(const std::string& language);

private:
    std::string m_messagesLocale;
    ScopedEnvironment m_environment;
};

}  // namespace tollmeter::test
