#include "VCardParser.h"

#include <algorithm>
#include <cctype>

#include "PhoneNumberText.h"

namespace tollmeter::tools {

namespace {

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

std::string_view trim(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == text.npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The text's lines with folding undone and line ends removed.
std::vector<std::string> unfoldedLines(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == text.npos) {
            end = text.size();
        }
        std::string_view line = text.substr(pos, end - pos);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        pos = end + 1;
        if (!line.empty() && (line.front() == ' ' || line.front() == '\t') && !lines.empty()) {
            lines.back().append(line.substr(1));
        } else {
            lines.emplace_back(line);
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
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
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
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            ++i;
        }
        number += value[i];
    }
    return number;
}

}  // namespace

std::vector<VCard> VCardParser::parse(std::string_view text) {
    std::vector<VCard> cards;
    bool inCard = false;
    for (const std::string& line : unfoldedLines(text)) {
        std::optional<ContentLine> content = splitContentLine(line);
        if (!content) {
            continue;
        }
        if (content->name == "BEGIN" && equalsIgnoringCase(trim(content->value), "VCARD")) {
            cards.emplace_back();
            inCard = true;
            continue;
        }
        if (!inCard) {
            continue;
        }
        if (content->name == "END" && equalsIgnoringCase(trim(content->value), "VCARD")) {
            inCard = false;
            continue;
        }
        VCard& card = cards.back();
        if (content->name == "FN") {
            card.formattedName = nonEmpty(components(content->value, false).front());
        } else if (content->name == "N") {
            const std::vector<std::string> parts = components(content->value);
            card.familyName = component(parts, 0);
            card.givenName = component(parts, 1);
        } else if (content->name == "ORG") {
            card.organization = component(components(content->value), 0);
        } else if (content->name == "TEL") {
            std::string number = telephoneNumber(content->value);
            if (!number.empty()) {
                card.phoneNumbers.push_back(std::move(number));
            }
        }
    }
    return cards;
}

std::optional<AddressBookWriter::Contact> VCardParser::toContact(const VCard& card) {
    AddressBookWriter::Contact contact;
    contact.firstName = card.givenName;
    contact.lastName = card.familyName;
    contact.organization = card.organization;
    if (!contact.firstName && !contact.lastName && card.formattedName &&
        card.formattedName != card.organization) {
        contact.firstName = card.formattedName;
    }
    for (const std::string& number : card.phoneNumbers) {
        if (std::optional<std::string> plausible = PhoneNumberText::plausible(number)) {
            contact.phoneNumbers.push_back(std::move(*plausible));
        }
    }
    if ((!contact.firstName && !contact.lastName && !contact.organization) ||
        contact.phoneNumbers.empty()) {
        return std::nullopt;
    }
    return contact;
}

}  // namespace tollmeter::tools
