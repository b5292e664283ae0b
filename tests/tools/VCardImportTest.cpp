// contacts import: vCard files as phones and address-book programs write
// them, and what lands in the address book.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/AddressBook.h"
#include "platform/DevicePaths.h"
#include "tests/support/TestDevice.h"
#include "tests/tools/CommandRun.h"
#include "tools/ContactsCommand.h"
#include "tools/InitCommand.h"

namespace tollmeter::test {

namespace {

// Runs the contacts command and hands back its exit status and both output streams for the tests
// to compare.
CommandOutcome contacts(const std::vector<std::string>& args) {
    return runCommand<tools::ContactsCommand>(args);
}

// A contact of the book as "First|Last|Organization|phone,phone" (NULL as -).
std::vector<std::string> book() {
    std::vector<std::string> lines;
    // The book is loaded afresh from its file on each call, so a test sees what the command saved
    // and not what it held in memory.
    const std::unique_ptr<AddressBook> loaded = AddressBook::load(DevicePaths::addressBook(), "SG");
    for (const ABRecord& person : loaded->allPeople()) {
        // The dash keeps a field that was never set apart from one set to an empty string: a card
        // with only FN:Grandma must give 'Grandma|-|-|', and a stored empty last name would show
        // as 'Grandma||-|'.
        std::string line = person.firstName.value_or("-") + "|" + person.lastName.value_or("-") +
                           "|" + person.organization.value_or("-") + "|";
        for (size_t i = 0; i < person.phoneNumbers.size(); ++i) {
            line += (i ? "," : "") + person.phoneNumbers[i];
        }
        lines.push_back(line);
    }
    return lines;
}

// Sets up a device with an empty address book. GoogleTest builds a new fixture object per test, so
// contacts added by one test are not expected in the next.
class ImportDevice : public ::testing::Test {
protected:
    void SetUp() override {
        std::ostringstream ignored;
        ASSERT_EQ(tools::InitCommand().run({}, ignored, ignored), tools::kExitOk);
    }
    std::filesystem::path write(const std::string& name, const std::string& text) {
        const std::filesystem::path path = m_device.root() / name;
        // Binary mode keeps the bytes as the case spells them, CRLF and NUL included. The unnamed
        // stream is destroyed at the end of the statement, which flushes and closes the file
        // before the command opens it.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    TestDevice m_device{"7.1", /*install=*/false};
};

// One file to import and what the command should show for it. An import that leaves out some
// numbers or cards still succeeds as long as one card is usable.
struct ImportCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold just
    // letters, digits and underscores.
    const char* name;
    std::string text;
    std::vector<std::string> contacts;
    // Empty when the line ends after the file name, otherwise it starts with the semicolon. Cards
    // without a name or number and contacts already in the book are counted in separate phrases.
    std::string summary;  // the printed line, after the file name
    // The lines of the error stream, after "tollphone: contacts: FILE, ".
    std::vector<std::string> notes;
};

std::ostream& operator<<(std::ostream& out, const ImportCase& c) {
    return out << c.name;
}

const ImportCase kImports[] = {
    {"Version3WithCrlf",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Tan;Wei Ming;;;\r\nFN:Wei Ming Tan\r\n"
     "TEL;TYPE=CELL:+65 9123 4567\r\nEND:VCARD\r\n",
     {"Wei Ming|Tan|-|+65 9123 4567"},
     "",
     {}},
    {"Version4TelUri",
     "BEGIN:VCARD\nVERSION:4.0\nFN:Priya Nair\nN:Nair;Priya;;;\n"
     "TEL;VALUE=uri;TYPE=\"voice,cell\";PREF=1:tel:+65-9876-5432\n"
     "TEL;VALUE=uri;TYPE=work:tel:+65-6123-4567;ext=89\nEND:VCARD\n",
     {"Priya|Nair|-|+65-9876-5432,+65-6123-4567"},
     "",
     {}},
    {"FoldedLines",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Abdullah;Siti Nur\r\n haliza;;;\r\n"
     "ORG:Harbourfront\r\n\t Dental\r\nTEL;TYPE=WORK,VOICE:+65 6\r\n 234 5678\r\nEND:VCARD\r\n",
     {"Siti Nurhaliza|Abdullah|Harbourfront Dental|+65 6234 5678"},
     "",
     {}},
    {"SeveralTelWithGroupsAndTypes",
     "BEGIN:VCARD\nVERSION:3.0\nN:Lim;Marcus;;;\nitem1.TEL;type=pref:91112222\n"
     "TEL;TYPE=HOME:6333 4444\ntel;type=cell:+65 8555 6666\nitem1.X-ABLabel:_$!<Mobile>!$_\n"
     "END:VCARD\n",
     {"Marcus|Lim|-|91112222,6333 4444,+65 8555 6666"},
     "",
     {}},
    {"OrganizationOnly",
     "BEGIN:VCARD\nVERSION:3.0\nN:;;;;\nFN:Lion City Plumbing\nORG:Lion City Plumbing;Repairs\n"
     "TEL:6777 8888\nEND:VCARD\n",
     {"-|-|Lion City Plumbing|6777 8888"},
     "",
     {}},
    {"FormattedNameOnly",
     "BEGIN:VCARD\nVERSION:4.0\nFN:Grandma\nTEL:+65 6111 2222\nEND:VCARD\n",
     {"Grandma|-|-|+65 6111 2222"},
     "",
     {}},
    {"EscapesInNames",
     "BEGIN:VCARD\nVERSION:3.0\nN:De Souza\\, Jr;Ryan;;;\nORG:Tan\\; Lee & Co\\\\\n"
     "TEL:98887777\nEND:VCARD\n",
     {"Ryan|De Souza, Jr|Tan; Lee & Co\\|98887777"},
     "",
     {}},
    {"SeveralCardsMixedVersions",
     "BEGIN:VCARD\nVERSION:3.0\nN:Ng;Chloe;;;\nTEL:91234567\nEND:VCARD\n"
     "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Office\r\nTEL;VALUE=uri:tel:+6562223333\r\nEND:VCARD\r\n"
     "begin:vcard\nversion:3.0\nn:Koh;Ethan;;;\ntel:8000 1111\nend:vcard\n",
     {"Chloe|Ng|-|91234567", "Office|-|-|+6562223333", "Ethan|Koh|-|8000 1111"},
     "",
     {}},
    {"CardsWithoutPhoneOrNameAreSkipped",
     "BEGIN:VCARD\nVERSION:3.0\nN:Ho;Grace;;;\nEMAIL:grace@example.com\nEND:VCARD\n"
     "BEGIN:VCARD\nVERSION:3.0\nTEL:91230000\nEND:VCARD\n"
     "BEGIN:VCARD\nVERSION:3.0\nN:Ho;Isaac;;;\nTEL:call me\nTEL:90001111\nEND:VCARD\n",
     {"Isaac|Ho|-|90001111"},
     "; skipped 2 cards without a name or a phone number",
     {"line 1 (card 1 'Grace Ho'): skipped, the card has no usable phone number (TEL)",
      "line 6 (card 2): skipped, the card has no name (N, FN or ORG)",
      "line 13 (card 3 'Isaac Ho'): TEL 'call me' left out, not a phone number (digits, +, "
      "spaces, -, (, ), *, # expected)"}},
    {"ByteOrderMarkAndTrailingOpenCard",
     "\xEF\xBB\xBF"
     "BEGIN:VCARD\nVERSION:3.0\nN:Yeo;Amanda;;;\nTEL:93334444\n",
     {"Amanda|Yeo|-|93334444"},
     "",
     {"line 1 (card 1 'Amanda Yeo'): no END:VCARD before the end of the file; read as far as it "
      "goes"}},
    {"UnicodeNames",
     "BEGIN:VCARD\nVERSION:4.0\nN:陈;伟明;;;\nFN:陈伟明\nTEL:+65 9000 1234\nEND:VCARD\n",
     {"伟明|陈|-|+65 9000 1234"},
     "",
     {}},
    {"WrongTelephoneNumbersAreNamed",
     "BEGIN:VCARD\nVERSION:3.0\nN:Tan;Mei;;;\nFN:Mei Tan\nTEL:1+2+3\nTEL:+65 9123 4567\n"
     "TEL:" +
         std::string(60, '9') +
         "\nTEL;VALUE=uri:tel:\nEND:VCARD\n"
         "BEGIN:VCARD\nVERSION:3.0\nORG:Harbour Dental\nTEL:six one two three\nEND:VCARD\n",
     {"Mei|Tan|-|+65 9123 4567"},
     "; skipped 1 card without a name or a phone number",
     {"line 5 (card 1 'Mei Tan'): TEL '1+2+3' left out, not a phone number (a '+' only at the "
      "start)",
      "line 7 (card 1 'Mei Tan'): TEL '" + std::string(60, '9') +
          "' left out, not a phone number (too long: 60 characters, at most 40)",
      "line 8 (card 1 'Mei Tan'): TEL '' left out, not a phone number (no number given)",
      "line 13 (card 2 'Harbour Dental'): TEL 'six one two three' left out, not a phone number "
      "(digits, +, spaces, -, (, ), *, # expected)",
      "line 10 (card 2 'Harbour Dental'): skipped, the card has no usable phone number (TEL)"}},
    {"CardNotEndedBeforeTheNext",
     "BEGIN:VCARD\nVERSION:3.0\nN:Ng;Chloe;;;\nTEL:91234567\n"
     "BEGIN:VCARD\nVERSION:3.0\nN:Koh;Ethan;;;\nTEL:80001111\nEND:VCARD\n",
     {"Chloe|Ng|-|91234567", "Ethan|Koh|-|80001111"},
     "",
     {"line 1 (card 1 'Chloe Ng'): no END:VCARD before the next BEGIN:VCARD on line 5; read as "
      "far as it goes"}},
    {"TheSameContactTwiceInTheFile",
     "BEGIN:VCARD\nVERSION:3.0\nN:Ng;Chloe;;;\nTEL:+65 9123 4567\nTEL:6111 2222\nEND:VCARD\n"
     "BEGIN:VCARD\nVERSION:3.0\nN:Ng;Chloe;;;\nTEL:61112222\nTEL:+65-9123-4567\nEND:VCARD\n"
     "BEGIN:VCARD\nVERSION:3.0\nN:Ng;Chloe;;;\nTEL:+65 9123 4567\nEND:VCARD\n",
     {"Chloe|Ng|-|+65 9123 4567,6111 2222", "Chloe|Ng|-|+65 9123 4567"},
     "; skipped 1 contact already in the address book",
     {}},
};

class VCardImportTest : public ImportDevice, public ::testing::WithParamInterface<ImportCase> {};

TEST_P(VCardImportTest, AddsTheCardsToTheBook) {
    const ImportCase& param = GetParam();
    const std::filesystem::path file = write("cards.vcf", param.text);

    const CommandOutcome result = contacts({"import", file.string()});

    ASSERT_EQ(result.status, tools::kExitOk) << result.err;
    // The whole error stream is compared, so a case without notes demands silence and a note that
    // is new, lost or out of order fails the test.
    std::string notes;
    for (const std::string& note : param.notes) {
        notes += "tollphone: contacts: " + file.string() + ", " + note + "\n";
    }
    EXPECT_EQ(result.err, notes);
    EXPECT_EQ(book(), param.contacts);
    // The book started empty, so the contacts expected in it are also the number imported. Three
    // contacts give 'Imported 3 contacts from FILE', one gives 'Imported 1 contact from FILE'.
    const size_t count = param.contacts.size();
    EXPECT_EQ(result.out, "Imported " + std::to_string(count) +
                              (count == 1 ? " contact" : " contacts") + " from " + file.string() +
                              param.summary + "\n");
}

INSTANTIATE_TEST_SUITE_P(Files, VCardImportTest, ::testing::ValuesIn(kImports),
                         [](const auto& param) { return std::string(param.param.name); });

// A number stored in international form must be found by its local form: '+65-9123-4567' from the
// tel: address matches '91234567' in a book loaded with the region SG.
TEST_F(ImportDevice, ImportedNumbersFindTheirContacts) {
    const std::filesystem::path file =
        write("cards.vcf",
              "BEGIN:VCARD\nVERSION:4.0\nN:Wong;Hannah;;;\nTEL;VALUE=uri:tel:+65-9123-4567\n"
              "END:VCARD\n");
    ASSERT_EQ(contacts({"import", file.string()}).status, tools::kExitOk);

    std::unique_ptr<AddressBook> loaded = AddressBook::load(DevicePaths::addressBook(), "SG");
    const ABRecord* found = loaded->findPersonMatchingPhoneNumber("91234567");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->firstName, "Hannah");
}

// Importing appends: Ann, added by hand, stays first and Ben follows. With FN alone the formatted
// name becomes the first name.
TEST_F(ImportDevice, ImportAddsToTheContactsAlreadyThere) {
    ASSERT_EQ(contacts({"add", "--first", "Ann", "--phone", "91110000"}).status, tools::kExitOk);
    const std::filesystem::path file =
        write("one.vcf", "BEGIN:VCARD\nVERSION:3.0\nFN:Ben\nTEL:92220000\nEND:VCARD\n");
    ASSERT_EQ(contacts({"import", file.string()}).status, tools::kExitOk);
    EXPECT_EQ(book(), (std::vector<std::string>{"Ann|-|-|91110000", "Ben|-|-|92220000"}));
}

// A file whose cards are all in the book already is a success with a count of 0, unlike a file
// without a usable card, which fails.
TEST_F(ImportDevice, ImportingTheSameFileAgainAddsNothingAndSaysSo) {
    const std::filesystem::path file =
        write("two.vcf",
              "BEGIN:VCARD\nVERSION:3.0\nN:Ng;Chloe;;;\nTEL:91234567\nEND:VCARD\n"
              "BEGIN:VCARD\nVERSION:4.0\nFN:Office\nTEL;VALUE=uri:tel:+6562223333\nEND:VCARD\n");
    ASSERT_EQ(contacts({"import", file.string()}).status, tools::kExitOk);
    const std::vector<std::string> once = book();
    // Without this check, an import that stored nothing would pass the final comparison, as two
    // empty books are equal.
    ASSERT_EQ(once.size(), 2u);

    const CommandOutcome again = contacts({"import", file.string()});

    EXPECT_EQ(again.status, tools::kExitOk);
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(again.out, "Imported 0 contacts from " + file.string() +
                             "; skipped 2 contacts already in the address book\n");
    EXPECT_EQ(book(), once);
}

// A card counts as already there when first name, last name, organisation and the set of numbers
// all agree, numbers being compared without their layout. The first card repeats Ann Lee; each of
// the other three differs in one respect, which gives 3 imported and 1 skipped.
TEST_F(ImportDevice, OnlyTheSameNamesWithTheSameNumbersAreAlreadyThere) {
    ASSERT_EQ(
        contacts({"add", "--first", "Ann", "--last", "Lee", "--phone", "+65 9111 0000"}).status,
        tools::kExitOk);
    const std::filesystem::path file =
        write("ann.vcf",
              // The same contact, its number laid out otherwise: already there.
              "BEGIN:VCARD\nVERSION:3.0\nN:Lee;Ann;;;\nTEL:+65-9111-0000\nEND:VCARD\n"
              // One more number, another name, an organisation: other contacts.
              "BEGIN:VCARD\nVERSION:3.0\nN:Lee;Ann;;;\nTEL:+65 9111 0000\nTEL:61110000\nEND:VCARD\n"
              "BEGIN:VCARD\nVERSION:3.0\nN:Tan;Ann;;;\nTEL:+65 9111 0000\nEND:VCARD\n"
              "BEGIN:VCARD\nVERSION:3.0\nN:Lee;Ann;;;\nORG:Acme\nTEL:+65 9111 0000\nEND:VCARD\n");

    const CommandOutcome result = contacts({"import", file.string()});

    EXPECT_EQ(result.status, tools::kExitOk) << result.err;
    EXPECT_EQ(result.out, "Imported 3 contacts from " + file.string() +
                              "; skipped 1 contact already in the address book\n");
    // The contact that was there keeps its own layout of the number, and the new ones follow in
    // file order.
    EXPECT_EQ(book(), (std::vector<std::string>{
                          "Ann|Lee|-|+65 9111 0000", "Ann|Lee|-|+65 9111 0000,61110000",
                          "Ann|Tan|-|+65 9111 0000", "Ann|Lee|Acme|+65 9111 0000"}));
}

struct BadFileCase {
    const char* name;
    std::string text;
    std::string message;
    std::string note = "";  // the line before it, after "tollphone: contacts: FILE, "
};

std::ostream& operator<<(std::ostream& out, const BadFileCase& c) {
    return out << c.name;
}

class VCardBadFileTest : public ImportDevice, public ::testing::WithParamInterface<BadFileCase> {};

// Ann is added first so that a failed import that emptied or rewrote the book would show; with an
// empty book to begin with, the loss could not be seen.
TEST_P(VCardBadFileTest, FailsWithoutTouchingTheBook) {
    const BadFileCase& param = GetParam();
    ASSERT_EQ(contacts({"add", "--first", "Ann", "--phone", "91110000"}).status, tools::kExitOk);
    const std::filesystem::path file = write("bad.vcf", param.text);

    const CommandOutcome result = contacts({"import", file.string()});

    EXPECT_EQ(result.status, tools::kExitFailure);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(
        result.err,
        (param.note.empty() ? ""
                            : "tollphone: contacts: " + file.string() + ", " + param.note + "\n") +
            "tollphone: contacts: " + param.message + " " + file.string() +
            (param.message.starts_with("no card") ? " has a name and a phone number" : "") + "\n");
    EXPECT_EQ(book(), (std::vector<std::string>{"Ann|-|-|91110000"}));
}

// Garbage passes its length, 11 bytes, to the string constructor, since a NUL comes first and a
// plain literal would end there and leave just the newline and the text after it. EndWithoutBegin
// shows that a TEL outside a card counts for nothing.
INSTANTIATE_TEST_SUITE_P(
    Files, VCardBadFileTest,
    ::testing::Values(BadFileCase{"Empty", "", "no vCard in"},
                      BadFileCase{"Garbage",
                                  std::string("\x00\x01garbage\xff\xfe", 11) + "\nnot: a card\n",
                                  "no vCard in"},
                      BadFileCase{"CsvInstead", "name,phone\nAnn,91234567\n", "no vCard in"},
                      BadFileCase{"EndWithoutBegin", "END:VCARD\nTEL:91234567\n", "no vCard in"},
                      BadFileCase{"NoUsableCard",
                                  "BEGIN:VCARD\nVERSION:3.0\nFN:Nobody\nEND:VCARD\n", "no card of",
                                  "line 1 (card 1 'Nobody'): skipped, the card has no usable "
                                  "phone number (TEL)"}),
    [](const auto& param) { return std::string(param.param.name); });

// The path exists but holds no text to read, so the error must be 'cannot read' and not 'no vCard
// in', which is kept for files that were read.
TEST_F(ImportDevice, AFolderIsNotAFile) {
    const CommandOutcome result = contacts({"import", m_device.root().string()});
    EXPECT_EQ(result.status, tools::kExitFailure);
    EXPECT_EQ(result.err, "tollphone: contacts: cannot read " + m_device.root().string() + "\n");
}

// Ids count from 1 in the order of adding. A contact without a personal name is listed by its
// organisation, and one with both shows the organisation in brackets. The name column is as wide
// as its longest entry plus two spaces: 'Lion City Plumbing' has 18 characters, so NUMBERS starts
// 20 after NAME.
TEST_F(ImportDevice, ListShowsIdNameAndNumbers) {
    ASSERT_EQ(contacts({"add", "--first", "Ann", "--last", "Lee", "--phone", "+65 9111 0000",
                        "--phone", "61110000"})
                  .status,
              tools::kExitOk);
    ASSERT_EQ(contacts({"add", "--org", "Lion City Plumbing", "--phone", "67778888"}).status,
              tools::kExitOk);
    ASSERT_EQ(contacts({"add", "--first", "Ben", "--org", "Acme", "--phone", "92220000"}).status,
              tools::kExitOk);

    const CommandOutcome result = contacts({"list"});

    ASSERT_EQ(result.status, tools::kExitOk) << result.err;
    EXPECT_EQ(result.out,
              "ID  NAME                NUMBERS\n"
              " 1  Ann Lee             +65 9111 0000, 61110000\n"
              " 2  Lion City Plumbing  67778888\n"
              " 3  Ben (Acme)          92220000\n");
}

// An empty book is no error, and the header line is left out.
TEST_F(ImportDevice, ListOfAnEmptyBook) {
    const CommandOutcome result = contacts({"list"});
    EXPECT_EQ(result.status, tools::kExitOk);
    EXPECT_EQ(result.out, "(no contacts)\n");
}

}  // namespace

}  // namespace tollmeter::test
