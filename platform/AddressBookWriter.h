#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tollmeter {

// The phone's side of the address book: creates AddressBook.sqlitedb and adds
// contacts to it. The programs only read the book (AddressBook); the device
// tool and tests write it.
class AddressBookWriter {
public:
    static constexpr int kPhoneProperty = 3;

    struct Contact {
        std::optional<std::string> firstName;
        std::optional<std::string> lastName;
        std::optional<std::string> organization;
        std::vector<std::string> phoneNumbers;
    };

    // Creates the tables when they are missing. False with `error` set when
    // the file cannot be written.
    static bool create(const std::filesystem::path& path, std::string& error);

    // Adds a contact; returns its record identifier, or nullopt with `error`.
    static std::optional<std::int32_t> add(const std::filesystem::path& path,
                                           const Contact& contact, std::string& error);
};

}  // namespace tollmeter
