#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AddressBookWriter.h"

namespace tollmeter::tools {

// The properties of one vCard that the address book keeps.
struct VCard {
    std::optional<std::string> formattedName;  // FN
    std::optional<std::string> givenName;      // N, second component
    std::optional<std::string> familyName;     // N, first component
    std::optional<std::string> organization;   // ORG, first component
    std::vector<std::string> phoneNumbers;     // TEL, in file order
};

// Reads vCard 3.0 and 4.0 files (RFC 2426, RFC 6350): any number of cards
// between BEGIN:VCARD and END:VCARD, lines ending in CRLF or LF, folded lines
// (a line starting with a blank or a tab continues the previous one),
// property groups ("item1.TEL"), parameters (TEL;TYPE=CELL:...) and
// telephone URIs (TEL;VALUE=uri:tel:+65-9123-4567). Other properties are
// ignored. A card left open at the end of the text still counts.
class VCardParser {
public:
    static std::vector<VCard> parse(std::string_view text);

    // The contact a card gives: the names of N, or else FN as the first name
    // (unless FN only repeats the organisation), the organisation, and the
    // plausible phone numbers. nullopt when the card has no name and no
    // organisation, or no phone number.
    static std::optional<AddressBookWriter::Contact> toContact(const VCard& card);
};

}  // namespace tollmeter::tools
