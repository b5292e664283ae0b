/*
 * Changes environment variables and remembers what they held, so that restore() or the destructor
 * can undo it. An absent value stands for an unset variable both in the entries and in the saved
 * list.
 */
#include "tests/support/ScopedEnvironment.h"

#include <algorithm>
#include <cstdlib>

namespace tollmeter::test {

namespace {

void apply(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name.c_str());
    }
}

}  // namespace

ScopedEnvironment::ScopedEnvironment(const Entries& entries) {
    for (const auto& [name, value] : entries) {
        // A name listed twice is saved only once, before its first change; a second save would
        // record this object's own value as the old one.
        const bool seen = std::any_of(m_saved.begin(), m_saved.end(),
                                      [&name](const auto& saved) { return saved.first == name; });
        if (!seen) {
            const char* old = std::getenv(name.c_str());
            m_saved.emplace_back(name,
                                 old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        }
        apply(name, value);
    }
}

ScopedEnvironment::~ScopedEnvironment() {
    restore();
}

void ScopedEnvironment::restore() {
    for (const auto& [name, value] : m_saved) {
        apply(name, value);
    }
    // Emptying the list makes a second restore, such as the destructor's, do nothing.
    m_saved.clear();
}

ScopedEnvironment::Entries ScopedEnvironment::locale(const Entries& entries) {
    Entries all;
    for (const char* name : {"LC_ALL", "LANG", "LANGUAGE", "LC_CTYPE", "LC_NUMERIC", "LC_TIME",
                             "LC_COLLATE", "LC_MONETARY", "LC_MESSAGES", "LC_PAPER", "LC_NAME",
                             "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION"}) {
        all.emplace_back(name, std::nullopt);
    }
    // The caller's entries come last, so they win over the unset ones before them.
    all.insert(all.end(), entries.begin(), entries.end());
    return all;
}

}  // namespace tollmeter::test
