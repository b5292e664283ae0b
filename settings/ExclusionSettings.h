#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Period.h"
#include "engine/Person.h"

namespace tollmeter {

class AddressBook;
class SettingsFile;

// The exclusion lists in the settings file: excluded weekly periods
// (eperiodcount, eperiodK) and excluded entries (epersoncount, epersonI,
// epersonnumI for contacts; epersoncountNA, epersonNAJ for bare numbers;
// epersonperiod + entry key for an entry's window).
class ExclusionSettings {
public:
    // Which names make a contact entry usable when it is loaded.
    enum class Naming {
        FirstLastOrOrganization,  // the application
        FirstOrLast,              // the daemon
    };

    // "%d %d %d %d %d %d": start day, hour, minute, end day, hour, minute.
    static std::string windowText(const Period& period);
    // A text of exactly six parts separated by single spaces; nullopt otherwise.
    [[nodiscard]] static std::optional<Period> parseWindow(std::string_view text);

    // The periods in file order; an entry that is not a window text is
    // skipped, the first missing key ends the list.
    static std::vector<Period> loadPeriods(const SettingsFile& settings);

    // All contact entries (whose contact is still in `book` and has a usable
    // name), then all bare numbers, each with its window.
    static std::vector<Person> loadEntries(const SettingsFile& settings, const AddressBook& book,
                                           Naming naming);
    // The same with the process's address book, which is read only when
    // there is a contact entry to look up.
    static std::vector<Person> loadEntries(const SettingsFile& settings, Naming naming);

private:
    static std::vector<Person> loadEntries(const SettingsFile& settings,
                                           const std::function<const AddressBook&()>& book,
                                           Naming naming);

public:
    static void storeEntries(SettingsFile& settings, std::span<const Person> entries);
    static void storePeriods(SettingsFile& settings, std::span<const Period> periods);
};

}  // namespace tollmeter
