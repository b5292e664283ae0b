#include "tools/VCardParser.h"

#include <algorithm>
#include <cctype>

#include "platform/PhoneNumberText.h"
#include "tools/Command.h"

namespace tollmeter::tools {

namespace {

// The casts are needed because `tolower` is undefined for negative values, which bytes of
// non-ASCII text can have where `char` is signed.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// Returns a view into the caller's text, so it must not outlive that text. Text of blanks and tabs
// alone gives an empty view.
std::string_view trim(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == text.npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

struct LogicalLine {
    std::string text;
    std::size_t number;  // of its first physical line, counting from 1
};

// The text's lines with folding undone and line ends removed.
std::vector<LogicalLine> unfoldedLines(std::string_view text) {
    // Skips a UTF-8 byte order mark. Left in place, it would become part of the first property
    // name, and a BEGIN there would not be recognised.
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    std::vector<LogicalLine> lines;
    size_t pos = 0;
    std::size_t number = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // The last line may lack a line feed. `pos` then moves past the size and ends the loop.
        if (end == text.npos) {
            end = text.size();
        }
        std::string_view line = text.substr(pos, end - pos);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        pos = end + 1;
        ++number;
        // Removes exactly one leading character, so "FN:An" followed by " n Lee" becomes "FN:Ann
        // Lee". The emptiness test protects `front()`, and a first line that starts with a blank
        // has nothing to continue, so it stands as its own line.
        if (!line.empty() && (line.front() == ' ' || line.front() == '\t') && !lines.empty()) {
            lines.back().text.append(line.substr(1));
        } else {
            lines.push_back({std::string(line), number});
        }
    }
    return lines;
}

struct ContentLine {
    std::string name;  // upper case, without group
    std::string value;
};

// "group.NAME;param=value;...:value"; the colon inside a quoted parameter
// value does not end the parameters.
std::optional<ContentLine> splitContentLine(std::string_view line) {
    // Each double quote flips the state, so `TEL;X="a:b":123` splits at the second colon and gives
    // the value 123.
    bool quoted = false;
    size_t colon = line.npos;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') {
            quoted = !quoted;
        } else if (line[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon == line.npos) {
        return std::nullopt;
    }
    // The name ends at the first semicolon or at the colon, whichever comes first; with no
    // semicolon `find` gives `npos`, the largest value, and the colon wins.
    // "item1.tel;TYPE=CELL:123" is cut to "item1.tel", then "tel", and ends as "TEL".
    std::string_view name = line.substr(0, std::min(colon, line.find(';')));
    if (const size_t dot = name.rfind('.'); dot != name.npos) {
        name.remove_prefix(dot + 1);
    }
    ContentLine content;
    for (char c : trim(name)) {
        content.name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    content.value = std::string(line.substr(colon + 1));
    return content;
}

// The components of a structured value, split at unescaped ';' (unless
// `structured` is false), with the text escapes (\\, \; \, \n) undone.
std::vector<std::string> components(std::string_view value, bool structured = true) {
    // Starting with one empty part means the result is never empty, which the `front()` call in
    // `parse` relies on.
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        // Takes the escaped character along, so an escaped semicolon does not split: `Lee\;Co;Ann`
        // gives "Lee;Co" and "Ann". An escaped line break becomes a blank, and a lone backslash at
        // the end is kept.
        if (c == '\\' && i + 1 < value.size()) {
            const char next = value[++i];
            parts.back() += (next == 'n' || next == 'N') ? ' ' : next;
        } else if (c == ';' && structured) {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

std::optional<std::string> nonEmpty(std::string_view text) {
    text = trim(text);
    if (text.empty()) {
        return std::nullopt;
    }
    return std::string(text);
}

// A missing component and a blank one both give nullopt: the N value "Lee" has no given name, just
// like "Lee; ".
std::optional<std::string> component(const std::vector<std::string>& parts, size_t index) {
    return index < parts.size() ? nonEmpty(parts[index]) : std::nullopt;
}

// A TEL value: a text ("+65 9123 4567") or a tel URI
// ("tel:+65-9123-4567;ext=12", whose parameters are dropped).
std::string telephoneNumber(std::string_view value) {
    value = trim(value);
    if (value.size() >= 4 && equalsIgnoringCase(value.substr(0, 4), "tel:")) {
        value.remove_prefix(4);
        value = value.substr(0, value.find(';'));
    }
    std::string number;
    // Drops each escaping backslash and keeps the character after it, so `\,` becomes a plain
    // comma.
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            ++i;
        }
        number += value[i];
    }
    return number;
}

}  // namespace

// While `inCard` is true, the last element of `cards` is the open card and receives the
// properties.
std::vector<VCard> VCardParser::parse(std::string_view text) {
    std::vector<VCard> cards;
    bool inCard = false;
    for (const LogicalLine& line : unfoldedLines(text)) {
        std::optional<ContentLine> content = splitContentLine(line.text);
        if (!content) {
            continue;
        }
        if (content->name == "BEGIN" && equalsIgnoringCase(trim(content->value), "VCARD")) {
            // The open card must be marked before the next one is appended, because `back()` then
            // means the new card.
            if (inCard) {
                cards.back().unendedAt = line.number;
            }
            cards.emplace_back();
            cards.back().line = line.number;
            inCard = true;
            continue;
        }
        // Besides ignoring properties between cards, this keeps `back()` from being called while
        // there are no cards.
        if (!inCard) {
            continue;
        }
        VCard& card = cards.back();
        if (content->name == "END" && equalsIgnoringCase(trim(content->value), "VCARD")) {
            inCard = false;
            continue;
        }
        // FN is one text, so its semicolons stay. A repeated FN, N or ORG replaces the earlier
        // value, even with nothing, while TEL entries add up.
        if (content->name == "FN") {
            card.formattedName = nonEmpty(components(content->value, false).front());
        } else if (content->name == "N") {
            const std::vector<std::string> parts = components(content->value);
            card.familyName = component(parts, 0);
            card.givenName = component(parts, 1);
        } else if (content->name == "ORG") {
            card.organization = component(components(content->value), 0);
        } else if (content->name == "TEL") {
            card.telephones.push_back({telephoneNumber(content->value), line.number});
        }
    }
    // Zero can mean the end of the file because real line numbers start at 1.
    if (inCard) {
        cards.back().unendedAt = 0;
    }
    return cards;
}

VCardParser::Reading VCardParser::read(const VCard& card, std::size_t number) {
    Reading reading;
    AddressBookWriter::Contact contact;
    contact.firstName = card.givenName;
    contact.lastName = card.familyName;
    contact.organization = card.organization;
    // FN steps in only when N gave neither name. With FN and ORG both "City Library", the contact
    // keeps just the organization and does not show the name twice.
    if (!contact.firstName && !contact.lastName && card.formattedName &&
        card.formattedName != card.organization) {
        contact.firstName = card.formattedName;
    }

    // "card 3 'Ann Lee'": the card by its place in the file and its name.
    std::string label = "card " + std::to_string(number);
    // The label prefers FN, then the names joined by a blank, then the organization; a card with
    // none of them is identified by its number alone.
    std::string name = card.formattedName.value_or("");
    if (name.empty()) {
        name = contact.firstName.value_or("");
        if (contact.lastName) {
            name += (name.empty() ? "" : " ") + *contact.lastName;
        }
        if (name.empty()) {
            name = contact.organization.value_or("");
        }
    }
    if (!name.empty()) {
        label += " " + Command::quote(name);
    }
    auto note = [&](std::size_t line, const std::string& text) {
        reading.notes.push_back("line " + std::to_string(line) + " (" + label + "): " + text);
    };

    for (const VCard::Telephone& telephone : card.telephones) {
        // A rejected number costs only itself, not the card. The contact receives the text that
        // `plausible` returns, not the raw value.
        if (std::optional<std::string> plausible = PhoneNumberText::plausible(telephone.text)) {
            contact.phoneNumbers.push_back(std::move(*plausible));
        } else {
            note(telephone.line, "TEL " + Command::quote(telephone.text) +
                                     " left out, not a phone number (" +
                                     PhoneNumberText::problem(telephone.text) + ")");
        }
    }
    if (card.unendedAt) {
        note(card.line, std::string("no END:VCARD before ") +
                            (*card.unendedAt == 0 ? "the end of the file"
                                                  : "the next BEGIN:VCARD on line " +
                                                        std::to_string(*card.unendedAt)) +
                            "; read as far as it goes");
    }
    // Comes after the telephone loop because only accepted numbers count. On the early return
    // `contact` stays nullopt while the notes gathered so far are still delivered. A card lacking
    // both name and number is reported for the name only.
    const bool named = contact.firstName || contact.lastName || contact.organization;
    if (!named || contact.phoneNumbers.empty()) {
        note(card.line, std::string("skipped, the card has no ") +
                            (!named ? "name (N, FN or ORG)" : "usable phone number (TEL)"));
        return reading;
    }
    reading.contact = std::move(contact);
    return reading;
}

}  // namespace tollmeter::tools
