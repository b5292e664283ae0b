#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AddressBookWriter.h"

namespace tollmeter::tools {

// The properties of one vCard that the address book keeps, with where they
// stand in the file.
struct VCard {
    struct Telephone {
        std::string text;  // the TEL value; of a tel URI only the number
        std::size_t line;  // counting from 1
    };

    std::size_t line = 0;  // of BEGIN:VCARD, counting from 1
    // Where the card should have ended but did not: the line of the next
    // BEGIN:VCARD, or 0 for the end of the file. nullopt when END:VCARD
    // closed it.
    std::optional<std::size_t> unendedAt;
    std::optional<std::string> formattedName;  // FN
    std::optional<std::string> givenName;      // N, second component
    std::optional<std::string> familyName;     // N, first component
    std::optional<std::string> organization;   // ORG, first component
    std::vector<Telephone> telephones;         // TEL, in file order
};

// Reads vCard 3.0 and 4.0 files (RFC 2426, RFC 6350): any number of cards
// between BEGIN:VCARD and END:VCARD, lines ending in CRLF or LF, folded lines
// (a line starting with a blank or a tab continues the previous one),
// property groups ("item1.TEL"), parameters (TEL;TYPE=CELL:...) and
// telephone URIs (TEL;VALUE=uri:tel:+65-9123-4567). Other properties are
// ignored. A card left open, at the end of the text or by the next
// BEGIN:VCARD, still counts, as far as it goes.
class VCardParser {
public:
    static std::vector<VCard> parse(std::string_view text);

    // What a card gives the address book.
    struct Reading {
        // The names of N, or else FN as the first name (unless FN only
        // repeats the organisation), the organisation, and the plausible
        // phone numbers. nullopt when the card has no name and no
        // organisation, or no plausible phone number.
        std::optional<AddressBookWriter::Contact> contact;
        // One line for each thing that a person importing the card should
        // know: a number left out, a card skipped or not ended, each with
        // its line and the card ("line 9 (card 3, Ann Lee): ...").
        std::vector<std::string> notes;
    };
    // `number` counts the cards of the file from 1.
    static Reading read(const VCard& card, std::size_t number);
};

}  // namespace tollmeter::tools
