#include "tools/ContactsCommand.h"

#include <algorithm>
#include <memory>
#include <ostream>
#include <set>

#include "platform/AddressBook.h"
#include "platform/AddressBookBulkWriter.h"
#include "platform/AddressBookWriter.h"
#include "platform/ContactIdentity.h"
#include "platform/DevicePaths.h"
#include "platform/PhoneNumberText.h"
#include "platform/PrivateFile.h"
#include "tools/Device.h"
#include "tools/OptionParser.h"
#include "tools/VCardParser.h"

namespace tollmeter::tools {

namespace {

// Text of only blanks and tabs counts as absent, so callers can test for a missing name with the
// optional alone. Inner blanks stay: "  Ann Lee " gives "Ann Lee".
std::optional<std::string> trimmedName(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    const size_t first = text->find_first_not_of(" \t");
    if (first == std::string::npos) {
        return std::nullopt;
    }
    // The last position exists because a character that is not blank was found above. For " Ann "
    // the positions are 1 and 3, which gives a length of 3.
    return text->substr(first, text->find_last_not_of(" \t") - first + 1);
}

// "First Last", the organisation alone, or "First Last (Organisation)".
std::string displayName(const std::optional<std::string>& first,
                        const std::optional<std::string>& last,
                        const std::optional<std::string>& organization) {
    // Each later part looks at whether the name is still empty, so a missing first name leaves no
    // leading blank and an organisation on its own gets no brackets.
    std::string name = first.value_or("");
    if (last && !last->empty()) {
        name += name.empty() ? *last : " " + *last;
    }
    if (organization && !organization->empty()) {
        name = name.empty() ? *organization : name + " (" + *organization + ")";
    }
    return name;
}

std::string joined(const std::vector<std::string>& numbers) {
    std::string text;
    for (const std::string& number : numbers) {
        text += text.empty() ? number : ", " + number;
    }
    return text;
}

// "1 contact", "3 contacts".
std::string counted(size_t count, const std::string& noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// Characters on screen of a UTF-8 text, for lining up columns.
size_t displayWidth(std::string_view text) {
    // Continuation bytes of UTF-8 have the form 10xxxxxx and are left out, so each character
    // counts once, at its first byte: "é" is two bytes but counts 1. Characters that a terminal
    // draws double width also count 1.
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

}  // namespace

std::string_view ContactsCommand::summary() const {
    return "add, import (vCard) or list the contacts of the address book";
}

std::string_view ContactsCommand::usage() const {
    return "contacts add [--first F] [--last L] [--org O] --phone P [--phone P2 ...]\n"
           "    Adds a contact with a name or an organisation (or both) and its numbers.\n"
           "contacts import FILE.vcf\n"
           "    Adds every card of a vCard 3.0 or 4.0 file (N, FN, ORG, TEL); cards\n"
           "    without a name or a phone number are skipped, and so are contacts\n"
           "    already in the address book (the same names and numbers).\n"
           "contacts list\n"
           "    One line per contact: record identifier, name, phone numbers.\n";
}

int ContactsCommand::run(const std::vector<std::string>& args, std::ostream& out,
                         std::ostream& err) {
    if (args.empty()) {
        return failure(err, kExitUsage, "missing add, import or list");
    }
    const std::string& action = args.front();
    // The action word is removed because the methods treat any positional word as an argument of
    // their own: `add` and `list` accept none, `import` accepts one.
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (action == "add") {
        return add(rest, out, err);
    }
    if (action == "import") {
        return import(rest, out, err);
    }
    if (action == "list") {
        return list(rest, out, err);
    }
    // Help is handled here only when it stands in place of the action. After an action, as in
    // "contacts add --help", the parseOptions() call of that action deals with it.
    if (action == "--help" || action == "-h") {
        printUsage(out);
        return kExitOk;
    }
    return failure(err, kExitUsage,
                   "unknown action " + quote(action) + " (add, import or list expected)");
}

int ContactsCommand::add(const std::vector<std::string>& args, std::ostream& out,
                         std::ostream& err) {
    OptionParser options;
    options.option("--first").option("--last").option("--org").repeated("--phone");
    if (std::optional<int> done = parseOptions(options, args, out, err)) {
        return *done;
    }
    std::string error;
    AddressBookWriter::Contact contact;
    contact.firstName = trimmedName(options.value("--first"));
    contact.lastName = trimmedName(options.value("--last"));
    contact.organization = trimmedName(options.value("--org"));
    // Names are tested after trimming, so --first " " alone is refused like a missing name.
    if (!contact.firstName && !contact.lastName && !contact.organization) {
        return failure(err, kExitUsage, "add needs --first, --last or --org");
    }
    // One bad number refuses the whole contact; nothing has been written at this point.
    for (const std::string& phone : options.values("--phone")) {
        std::optional<std::string> number = PhoneNumberText::plausible(phone);
        if (!number) {
            return failure(
                err, kExitUsage,
                "bad phone number " + quote(phone) + " (" + PhoneNumberText::problem(phone) + ")");
        }
        contact.phoneNumbers.push_back(std::move(*number));
    }
    if (contact.phoneNumbers.empty()) {
        return failure(err, kExitUsage, "add needs at least one --phone");
    }
    // The opened device is dropped at once. The call serves as a check that writes its own
    // message, which is why nothing more is reported here.
    if (!Device::open(name(), Device::Need::Version, err)) {
        return kExitFailure;
    }
    std::optional<std::int32_t> id =
        AddressBookWriter::add(DevicePaths::addressBook(), contact, error);
    if (!id) {
        return failure(err, kExitFailure, "cannot add the contact: " + error);
    }
    out << "Added contact " << *id << ": "
        << displayName(contact.firstName, contact.lastName, contact.organization) << " ("
        << joined(contact.phoneNumbers) << ")\n";
    return kExitOk;
}

int ContactsCommand::import(const std::vector<std::string>& args, std::ostream& out,
                            std::ostream& err) {
    OptionParser options;
    if (std::optional<int> done = parseOptions(options, args, out, err, 1)) {
        return *done;
    }
    if (options.positionals().empty()) {
        return failure(err, kExitUsage, "import needs a FILE.vcf");
    }
    std::string error;
    const std::filesystem::path file = options.positionals().front();
    if (!Device::open(name(), Device::Need::Version, err)) {
        return kExitFailure;
    }
    std::error_code ec;
    std::optional<std::string> text;
    // A directory is not passed to read() and ends in the same "cannot read" message as a file
    // that gives no text. The error code overload keeps a failed lookup from throwing.
    if (!std::filesystem::is_directory(file, ec)) {
        text = PrivateFile::read(file);
    }
    if (!text) {
        return failure(err, kExitFailure, "cannot read " + file.string());
    }
    const std::vector<VCard> cards = VCardParser::parse(*text);
    if (cards.empty()) {
        return failure(err, kExitFailure, "no vCard in " + file.string());
    }
    const std::unique_ptr<AddressBook> book =
        AddressBook::load(DevicePaths::addressBook(), AddressBook::deviceRegion());
    // Starts with the identities of the whole book and grows with each new card, so a card
    // repeated within the file is also found and is counted as already present.
    std::set<std::string> known;
    for (const ABRecord& person : book->allPeople()) {
        known.insert(ContactIdentity::of(person.firstName, person.lastName, person.organization,
                                         person.phoneNumbers));
    }
    std::vector<AddressBookWriter::Contact> contacts;
    size_t unusable = 0;
    size_t present = 0;
    for (size_t i = 0; i < cards.size(); ++i) {
        // Cards are numbered from 1 for the reader, while the vector counts from 0.
        VCardParser::Reading reading = VCardParser::read(cards[i], i + 1);
        // What was left out goes where problems go, one line each.
        for (const std::string& note : reading.notes) {
            // Only the message is wanted here: the returned status is ignored, and a note does not
            // stop the import or change its exit status.
            failure(err, kExitOk, file.string() + ", " + note);
        }
        if (!reading.contact) {
            // insert() does two jobs in the next branch: it records the identity and tells whether
            // it was new. The identity must be built before the contact is moved into the list,
            // which leaves the card's own fields unspecified.
            ++unusable;
        } else if (!known
                        .insert(ContactIdentity::of(
                            reading.contact->firstName, reading.contact->lastName,
                            reading.contact->organization, reading.contact->phoneNumbers))
                        .second) {
            ++present;
        } else {
            contacts.push_back(std::move(*reading.contact));
        }
    }
    // A file whose usable cards are all in the book already is a success with 0 imported, so
    // importing the same file twice does not fail. Only a file without a usable card is an error.
    if (contacts.empty() && present == 0) {
        return failure(err, kExitFailure,
                       "no card of " + file.string() + " has a name and a phone number");
    }
    // With nothing new to add, the address book is not opened for writing by this method.
    if (!contacts.empty() &&
        !AddressBookBulkWriter::addAll(DevicePaths::addressBook(), contacts, error)) {
        return failure(err, kExitFailure, "cannot write the address book: " + error);
    }
    out << "Imported " << counted(contacts.size(), "contact") << " from " << file.string();
    if (unusable > 0 || present > 0) {
        out << "; skipped ";
        // The two reasons share one sentence: 1 unusable card and 3 known contacts give "skipped 1
        // card without a name or a phone number and 3 contacts already in the address book".
        if (unusable > 0) {
            out << counted(unusable, "card") << " without a name or a phone number"
                << (present > 0 ? " and " : "");
        }
        if (present > 0) {
            out << counted(present, "contact") << " already in the address book";
        }
    }
    out << '\n';
    return kExitOk;
}

int ContactsCommand::list(const std::vector<std::string>& args, std::ostream& out,
                          std::ostream& err) {
    OptionParser options;
    if (std::optional<int> done = parseOptions(options, args, out, err)) {
        return *done;
    }
    if (!Device::open(name(), Device::Need::Version, err)) {
        return kExitFailure;
    }
    std::unique_ptr<AddressBook> book =
        AddressBook::load(DevicePaths::addressBook(), AddressBook::deviceRegion());
    if (book->personCount() == 0) {
        out << "(no contacts)\n";
        return kExitOk;
    }
    // A first pass builds the names and measures the columns, because the heading and every row
    // need the final widths. The names are kept in the order of allPeople(), so the second pass
    // can pair them by index.
    std::vector<std::string> names;
    // The starting widths are those of the headings "NAME" and "ID", so short data cannot make a
    // column narrower than its title.
    size_t nameWidth = 4;
    size_t idWidth = 2;
    for (const ABRecord& person : book->allPeople()) {
        names.push_back(displayName(person.firstName, person.lastName, person.organization));
        // One very long name widens the column to 40 at most. Such a name is still printed in full
        // and pushes its own numbers to the right.
        nameWidth = std::max(nameWidth, std::min<size_t>(displayWidth(names.back()), 40));
        idWidth = std::max(idWidth, std::to_string(person.recordID).size());
    }
    auto line = [&](const std::string& id, const std::string& contactName,
                    const std::string& numbers) {
        // The widths are unsigned, so min() keeps the subtraction from wrapping round when a text
        // is wider than its column; the padding is then empty. Identifiers are aligned right,
        // names left.
        out << std::string(idWidth - std::min(idWidth, id.size()), ' ') << id << "  " << contactName
            << std::string(nameWidth - std::min(nameWidth, displayWidth(contactName)), ' ') << "  "
            << numbers << '\n';
    };
    line("ID", "NAME", "NUMBERS");
    for (size_t i = 0; i < names.size(); ++i) {
        const ABRecord& person = book->allPeople()[i];
        line(std::to_string(person.recordID), names[i], joined(person.phoneNumbers));
    }
    return kExitOk;
}

}  // namespace tollmeter::tools
