#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tollmeter::test {

// Sets (a value) or unsets (nullopt) environment variables for the life of
// the object and puts the old values back at its end.
class ScopedEnvironment {
public:
    using Entries = std::vector<std::pair<std::string, std::optional<std::string>>>;

    explicit ScopedEnvironment(const Entries& entries);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    // Every locale variable unset (LC_ALL, LANG, each LC_* category,
    // LANGUAGE), then `entries` applied: the phone's locale is exactly what
    // the entries say.
    static Entries locale(const Entries& entries);

    // Puts the old values back now (the end of the object then changes
    // nothing more).
    void restore();

private:
    Entries m_saved;
};

}  // namespace tollmeter::test
