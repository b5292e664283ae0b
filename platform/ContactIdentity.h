#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tollmeter {

// What makes two contacts of the address book the same one: the same names
// and organisation and the same numbers, in any order and layout. Importers
// of contacts skip a contact whose identity the book already holds.
class ContactIdentity {
public:
    // A text that two contacts share exactly when they are the same contact.
    static std::string of(const std::optional<std::string>& first,
                          const std::optional<std::string>& last,
                          const std::optional<std::string>& organization,
                          const std::vector<std::string>& numbers);

    // A number as its digits and dialling signs, without the blanks, dashes
    // and brackets that only lay it out.
    static std::string dialled(const std::string& number);
};

}  // namespace tollmeter
