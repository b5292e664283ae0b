/*
 * Drives the editor of a single excluded number through simulated taps and key presses, then
 * checks both the screen and the entries in `rv->state().excludedPersonArray`. A test prepares
 * contacts and saved entries where it needs them, launches, and opens the editor either from the
 * add row or from an existing entry. Pressing Done on a typed number or tapping a contact stores
 * the entry and returns to the list, while leaving with Back stores nothing typed. A period takes
 * another path: it waits in the editor for a new entry but goes straight into an existing one. The
 * parameterized fixtures run one such flow over different typed numbers, ways of leaving, contact
 * names and collations.
 */
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Period.h"
#include "engine/Person.h"
#include "settings/SettingsFile.h"
#include "tests/preferences/ExclusionsTest.h"
#include "tests/support/AccessibleTree.h"
#include "tests/support/ScopedEnvironment.h"

namespace tollmeter::test {

namespace {

using ui::UITestSupport;
using Editor = ExcludedPersonSelectViewController;

// Shared steps for opening the number editor and acting in it. The helpers use fatal assertions,
// which return from the helper alone, so callers wrap them in `ASSERT_NO_FATAL_FAILURE` to stop
// the test as well. One of the two open helpers must have run before a helper that goes through
// `editor`.
class NumberEditorTest : public ExclusionsTest {
protected:
    // The add row of editing mode (Edit is tapped first when the list is not
    // in editing mode).
    void openNewNumber() {
        // The right button toggles editing mode, so it is tapped only when the mode is off. On a
        // second call in the same test the list may still be editing, and another tap would end
        // the mode and take the add row away.
        if (!list->isEditing()) {
            ASSERT_NO_FATAL_FAILURE(tapRightButton());
        }
        // The add row comes after the entries, so its index equals their count: 0 in an empty
        // list, 2 when two entries are stored.
        ASSERT_TRUE(tapList(kNumbers, static_cast<int>(rv->state().excludedPersonArray.size())));
        editor = numberEditor();
        ASSERT_NE(editor, nullptr);
    }
    void openNumber(int index) {
        ASSERT_TRUE(tapList(kNumbers, index));
        editor = numberEditor();
        ASSERT_NE(editor, nullptr);
    }
    // Looks the field up through `editor` on each call, so it follows whichever editor the last
    // open helper found.
    ui::UITextField* field() const { return editor->numCell()->textField(); }
    void typeAndDone(const QString& text) {
        ASSERT_TRUE(UITestSupport::typeText(field(), text));
        UITestSupport::pressReturn(field());
        UITestSupport::processEvents();
    }
    // The contact rows of section 2, as "name | number".
    QStringList contactRows() { return sectionTexts(editor->tableView(), Editor::kPersonSection); }
    // Taps the contact row showing `text`.
    void tapContact(const QString& text) {
        // The row is found by its full text, so tests need not know where sorting put the contact.
        // `indexOf` gives -1 for a missing text, which the next assertion reports with the text
        // itself, and the first match when two rows are alike.
        const QStringList texts = contactRows();
        const auto index = texts.indexOf(text);
        ASSERT_GE(index, 0) << text.toStdString();
        ASSERT_TRUE(UITestSupport::tapRow(editor->tableView(), Editor::kPersonSection,
                                          static_cast<int>(index)));
        UITestSupport::processEvents();
    }
    // Turns the period editor's hour wheel and saves.
    void attachPeriod(int hours) {
        ASSERT_TRUE(UITestSupport::tapRow(editor->tableView(), Editor::kPeriodSection, 0));
        UITestSupport::processEvents();
        ASSERT_NE(periodEditor(), nullptr);
        // Opened from here, the period editor is tied to the number editor and has no root state,
        // so saving hands the period to `editor`. Opened from the exclusion list it gets the state
        // instead.
        EXPECT_EQ(periodEditor()->epsv(), editor);
        EXPECT_EQ(periodEditor()->rv(), nullptr);
        // Only the starting hour is turned; the other wheels stay as they are. For a new entry, 9
        // therefore gives "Mon 0900 hrs - Mon 0000 hrs".
        spin(PeriodSelectController::kHourWheel, hours);
        ASSERT_NO_FATAL_FAILURE(tapRightButton());  // Save
        ASSERT_EQ(top(), editor);
    }
    // Writes number-only entries in the saved form: a count and one key for each index from 0. For
    // {"5550001", "+44*"} that is `epersoncountNA` 2, `epersonNA0` "5550001" and `epersonNA1`
    // "+44*". The tests call it before launching, so that the entries are there when the app
    // starts.
    void writeEntries(const std::vector<std::string>& bareNumbers) {
        device.seed();
        std::vector<std::pair<std::string, std::string>> settings = {
            {"epersoncountNA", "<integer>" + std::to_string(bareNumbers.size()) + "</integer>"}};
        for (std::size_t i = 0; i < bareNumbers.size(); ++i) {
            settings.emplace_back("epersonNA" + std::to_string(i),
                                  "<string>" + bareNumbers[i] + "</string>");
        }
        device.writeSettings(settings);
    }
    // Returns a reference into the live array, so it should be fetched again after a step that
    // adds or replaces entries. `at` throws for an index past the end, which makes a missing entry
    // a test failure instead of an undefined read.
    const Person& entry(std::size_t index) const {
        return rv->state().excludedPersonArray.at(index);
    }

    // Null until one of the open helpers succeeds. The app keeps one number editor and reuses it,
    // so the pointer can still be used after `back()`, as some tests do.
    Editor* editor = nullptr;
};

// Covers the state of a fresh editor: "All" stands for no period, the field is empty, and a
// contact's number is listed without its blanks, so "+65 9123 4567" appears as "+6591234567".
TEST_F(NumberEditorTest, ANewEntryStartsEmptyWithAllDay) {
    device.addContact("Ann", "Lee", std::nullopt, {"+65 9123 4567"});
    ASSERT_NO_FATAL_FAILURE(launchAndOpen());
    ASSERT_NO_FATAL_FAILURE(openNewNumber());
    ui::UITableView* table = editor->tableView();
    EXPECT_EQ(UITestSupport::navigationTitle(navigation), QStringLiteral("Excluded Numbers"));
    ASSERT_EQ(table->numberOfSections(), 3);
    EXPECT_EQ(UITestSupport::headerTitle(table, 0), QStringLiteral("Excluded Periods"));
    EXPECT_EQ(UITestSupport::headerTitle(table, 1), QStringLiteral("Add a excluded number"));
    EXPECT_EQ(UITestSupport::headerTitle(table, 2), QStringLiteral("Select Person"));
    EXPECT_EQ(rowText(table, 0, 0), QStringLiteral("All"));
    EXPECT_EQ(rowText(table, 1, 0), QStringLiteral("Num"));
    EXPECT_EQ(field()->text(), QString());
    EXPECT_EQ(field()->placeholder(), QStringLiteral("e.g *123, 123*"));
    EXPECT_EQ(field()->returnKeyType(), ui::UIReturnKeyType::Done);
    EXPECT_EQ(contactRows(), QStringList{QStringLiteral("Ann Lee | +6591234567")});
    // The wide field lies where the phone puts it.
    const ui::CGRect inTable = field()->convertRectToView(field()->bounds(), table);
    // The field sits inside a cell, so its bounds are first converted to the table's coordinates;
    // the expected x of 100 is measured from the table's left edge, not the cell content's.
    EXPECT_EQ(inTable.x, 100);
    EXPECT_EQ(inTable.width, 205);
    EXPECT_TRUE(saveScreen(QStringLiteral("ExcludedPersonSelectView.png")));
}

// Return on an empty field must neither close the editor nor add an entry with no number. The row
// is tapped first so that the key press reaches a field that is really being edited.
TEST_F(NumberEditorTest, DoneOnAnEmptyFieldKeepsTheEditorOpen) {
    ASSERT_NO_FATAL_FAILURE(launchAndOpen());
    ASSERT_NO_FATAL_FAILURE(openNewNumber());
    ASSERT_TRUE(UITestSupport::tapRow(editor->tableView(), Editor::kNumberSection, 0));
    ASSERT_TRUE(field()->isFirstResponder()) << "the row's tap starts the editing";
    UITestSupport::pressReturn(field());
    UITestSupport::processEvents();
    EXPECT_EQ(top(), editor);
    EXPECT_TRUE(rv->state().excludedPersonArray.empty());
}

// `name` becomes the last part of the test's name, so it must be unique within the suite and made
// of letters, digits or underscores. `typed` is UTF-8 text and serves both as the input and as the
// expected stored value.
struct TypedCase {
    const char* name;
    const char* typed;
};

class TypedNumberTest : public NumberEditorTest, public ::testing::WithParamInterface<TypedCase> {};

// A typed number is kept exactly as typed: wildcards, brackets, blanks and
// dashes included.
TEST_P(TypedNumberTest, IsStoredAsTyped) {
    ASSERT_NO_FATAL_FAILURE(launchAndOpen());
    ASSERT_NO_FATAL_FAILURE(openNewNumber());
    const QString typed = QString::fromUtf8(GetParam().typed);
    ASSERT_NO_FATAL_FAILURE(typeAndDone(typed));
    EXPECT_EQ(top(), ev);
    ASSERT_EQ(rv->state().excludedPersonArray.size(), 1u);
    EXPECT_EQ(entry(0).name(), GetParam().typed);
    EXPECT_EQ(entry(0).numSet(), std::vector<std::string>{GetParam().typed});
    EXPECT_EQ(entry(0).recordID(), Person::kNoRecord);
    EXPECT_FALSE(entry(0).period().has_value());
    // Row texts join title and detail with " | ", so equality with the typed text alone proves
    // that the row has no detail, unlike a contact's row.
    EXPECT_EQ(rowText(list, kNumbers, 0), typed) << "no detail text";
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, TypedNumberTest,
    ::testing::Values(TypedCase{"LeadingWildcard", "*123"}, TypedCase{"TrailingWildcard", "+65*"},
                      TypedCase{"Brackets", "(02) 9123-4567"}, TypedCase{"Blanks", "+65 9123 4567"},
                      TypedCase{"Text", "Mailbox"}),
    [](const ::testing::TestParamInfo<TypedCase>& param) { return std::string(param.param.name); });

// Follows a contact's number from the editor to the settings file. Brackets, blanks and dashes are
// dropped but a leading plus stays: "(02) 9123-4567" becomes "0291234567" and "+65 8123 4567"
// becomes "+6581234567". Only the tapped number is stored, although the contact has two.
TEST_F(NumberEditorTest, AContactsNumberIsStoredWithoutBracketsBlanksAndDashes) {
    const std::int32_t bob =
        device.addContact("Bob", "Tan", std::nullopt, {"(02) 9123-4567", "+65 8123 4567"});
    ASSERT_NO_FATAL_FAILURE(launchAndOpen());
    ASSERT_NO_FATAL_FAILURE(openNewNumber());
    EXPECT_EQ(contactRows(), (QStringList{QStringLiteral("Bob Tan | 0291234567"),
                                          QStringLiteral("Bob Tan | +6581234567")}));
    ASSERT_NO_FATAL_FAILURE(tapContact(QStringLiteral("Bob Tan | 0291234567")));
    EXPECT_EQ(top(), ev);
    ASSERT_EQ(rv->state().excludedPersonArray.size(), 1u);
    EXPECT_EQ(entry(0).name(), "Bob Tan");
    EXPECT_EQ(entry(0).numSet(), std::vector<std::string>{"0291234567"});
    EXPECT_EQ(entry(0).recordID(), bob);
    EXPECT_EQ(rowText(list, kNumbers, 0), QStringLiteral("Bob Tan | 0291234567"));

    // Going to the background writes the settings, so the file is loaded only after it. A
    // contact's entry is saved as its record ID plus the chosen number, and an entry without a
    // period saves "X" in the period's place.
    UITestSupport::enterBackground();
    const SettingsFile settings = SettingsFile::load();
    EXPECT_EQ(settings.integerValue("epersoncount"), 1);
    EXPECT_EQ(settings.integerValue("eperson0"), bob);
    EXPECT_EQ(settings.textValue("epersonnum0"), std::optional<std::string>("0291234567"));
    EXPECT_EQ(settings.textValue("epersonperiodeperson0"), std::optional<std::string>("X"));
}

// With no entry yet to write to, the period is held in the editor and copied into the entry when a
// contact is chosen. The second half checks that it does not leak into the next new entry, since
// the same editor is used again.
TEST_F(NumberEditorTest, APeriodAttachedToANewEntryGoesWithTheContactChosen) {
    device.addContact("Ann", "Lee", std::nullopt, {"+65 9123 4567"});
    ASSERT_NO_FATAL_FAILURE(launchAndOpen());
    ASSERT_NO_FATAL_FAILURE(openNewNumber());
    ASSERT_NO_FATAL_FAILURE(attachPeriod(9));
    EXPECT_TRUE(rv->state().excludedPersonArray.empty()) << "nothing is added before a choice";
    EXPECT_EQ(periodText(editor->period()), "Mon 0900 hrs - Mon 0000 hrs");
    EXPECT_EQ(rowText(editor->tableView(), 0, 0), QStringLiteral("Mon 0900 hrs - Mon 0000 hrs"));
    ASSERT_NO_FATAL_FAILURE(tapContact(QStringLiteral("Ann Lee | +6591234567")));
    ASSERT_EQ(rv->state().excludedPersonArray.size(), 1u);
    EXPECT_EQ(periodText(entry(0).period()), "Mon 0900 hrs - Mon 0000 hrs");

    // The next new entry starts without a period again.
    ASSERT_NO_FATAL_FAILURE(openNewNumber());
    EXPECT_EQ(rowText(editor->tableView(), 0, 0), QStringLiteral("All"));
    ASSERT_NO_FATAL_FAILURE(typeAndDone(QStringLiteral("5550001")));
    EXPECT_FALSE(entry(1).period().has_value());
}

// An existing entry receives its period on Save in the period editor, without Done or a contact
// being chosen. Leaving with Back afterwards must keep the period and leave the entry's name, its
// number and its neighbour as they were.
TEST_F(NumberEditorTest, APeriodSavedForAnExistingEntryIsKeptWhenLeavingWithBack) {
    ASSERT_NO_FATAL_FAILURE(writeEntries({"5550001", "+44*"}));
    ASSERT_NO_FATAL_FAILURE(launchAndOpen());
    ASSERT_NO_FATAL_FAILURE(openNumber(1));
    EXPECT_EQ(field()->text(), QStringLiteral("+44*"));
    ASSERT_NO_FATAL_FAILURE(attachPeriod(7));
    // Written into the entry at once.
    EXPECT_EQ(periodText(entry(1).period()), "Mon 0700 hrs - Mon 0000 hrs");
    ASSERT_NO_FATAL_FAILURE(back());
    ASSERT_EQ(rv->state().excludedPersonArray.size(), 2u);
    EXPECT_EQ(entry(1).name(), "+44*");
    EXPECT_EQ(entry(1).numSet(), std::vector<std::string>{"+44*"});
    EXPECT_EQ(periodText(entry(1).period()), "Mon 0700 hrs - Mon 0000 hrs");
    EXPECT_FALSE(entry(0).period().has_value());

    // Opening it again edits its period from there.
    ASSERT_NO_FATAL_FAILURE(openNumber(1));
    EXPECT_EQ(rowText(editor->tableView(), 0, 0), QStringLiteral("Mon 0700 hrs - Mon 0000 hrs"));
    ASSERT_TRUE(UITestSupport::tapRow(editor->tableView(), Editor::kPeriodSection, 0));
    UITestSupport::processEvents();
    ASSERT_NE(periodEditor(), nullptr);
    // The period editor takes over the index of the entry being edited, and so starts from the
    // stored 0700 instead of from a new period.
    EXPECT_EQ(periodEditor()->editIndex(), 1);
    EXPECT_EQ(rowText(periodEditor()->tableView(), 0, 0), QStringLiteral("From | Mon 0700 hrs"));
    ASSERT_NO_FATAL_FAILURE(tapLeftButton());  // Cancel
    EXPECT_EQ(periodText(entry(1).period()), "Mon 0700 hrs - Mon 0000 hrs");

    UITestSupport::enterBackground();
    // The six values are starting day, hour and minute, then ending day, hour and minute, with
    // Monday as day 0. "0 7 0 0 0 0" is thus Mon 0700 to Mon 0000. The trailing 1 in the key is
    // the index among the number-only entries.
    EXPECT_EQ(SettingsFile::load().textValue("epersonperiodepersonNA1"),
              std::optional<std::string>("0 7 0 0 0 0"));
}

// Choosing a contact or typing a number for an existing entry overwrites its slot and does not
// append: the count stays 3 and the neighbours keep their places, even when a number-only entry
// turns into a contact's.
TEST_F(NumberEditorTest, EditingAnEntryReplacesItInItsPlace) {
    device.addContact("Ann", "Lee", std::nullopt, {"+65 9123 4567"});
    ASSERT_NO_FATAL_FAILURE(writeEntries({"5550001", "5550002", "5550003"}));
    ASSERT_NO_FATAL_FAILURE(launchAndOpen());
    ASSERT_NO_FATAL_FAILURE(openNumber(1));
    EXPECT_EQ(editor->editIndex(), 1);
    ASSERT_NO_FATAL_FAILURE(tapContact(QStringLiteral("Ann Lee | +6591234567")));
    ASSERT_EQ(rv->state().excludedPersonArray.size(), 3u);
    EXPECT_EQ(entry(0).name(), "5550001");
    EXPECT_EQ(entry(1).name(), "Ann Lee");
    EXPECT_EQ(entry(2).name(), "5550003");

    ASSERT_NO_FATAL_FAILURE(openNumber(2));
    // The field opens holding the stored "5550003", so it is emptied before the new pattern is
    // typed.
    field()->tapClearButton();
    ASSERT_NO_FATAL_FAILURE(typeAndDone(QStringLiteral("*999")));
    ASSERT_EQ(rv->state().excludedPersonArray.size(), 3u);
    EXPECT_EQ(entry(2).name(), "*999");

    // An address-book entry opens with an empty field.
    ASSERT_NO_FATAL_FAILURE(openNumber(1));
    EXPECT_EQ(field()->text(), QString());
}

TEST_F(NumberEditorTest, LeavingWithBackStoresNothingTyped) {
    ASSERT_NO_FATAL_FAILURE(launchAndOpen());
    ASSERT_NO_FATAL_FAILURE(openNewNumber());
    ASSERT_TRUE(UITestSupport::typeText(field(), QStringLiteral("123")));
    ASSERT_TRUE(field()->isFirstResponder());
    ASSERT_NO_FATAL_FAILURE(back());
    // Back must also end the editing. The field can still be asked after the editor has left the
    // screen because the editor object is kept.
    EXPECT_FALSE(field()->isFirstResponder());
    EXPECT_TRUE(rv->state().excludedPersonArray.empty());
}

// However the owner leaves a typed number without Done, nothing is stored
// and the next opening shows what is stored: nothing for a new entry, the
// pattern of a number-only entry, nothing for a contact's entry.
enum class Abandon { BackButton, BackKey, TapElsewhereThenBack, PeriodEditorThenBack };

// Pairs one way of leaving with the name it gives the test; the steps for each way are in
// `typeAndLeave`.
struct AbandonCase {
    const char* name;
    Abandon how;
};

class AbandonedNumberTest : public NumberEditorTest,
                            public ::testing::WithParamInterface<AbandonCase> {
protected:
    // Types into the open editor and leaves it by the way under test, never pressing Done.
    // Whatever the way, it ends on the exclusion list, so the test can open another entry straight
    // afterwards.
    void typeAndLeave(const QString& text) {
        ASSERT_TRUE(UITestSupport::typeText(field(), text));
        // Read back from the field instead of using `text`, since the field may already hold a
        // pattern such as "+44*" when the typing starts.
        const QString typed = field()->text();
        switch (GetParam().how) {
            case Abandon::BackButton:
                ASSERT_NO_FATAL_FAILURE(back());
                break;
            case Abandon::BackKey:
                pressKey(delegate.window(), Qt::Key_Left, Qt::AltModifier);
                break;
            case Abandon::TapElsewhereThenBack:
                // A tap on the navigation bar takes the keyboard away from the field without
                // leaving the editor. This separates the end of editing, which must not store the
                // text, from the departure that follows.
                ASSERT_TRUE(UITestSupport::tap(navigation->navigationBar()));
                EXPECT_FALSE(field()->isFirstResponder());
                ASSERT_NO_FATAL_FAILURE(back());
                break;
            case Abandon::PeriodEditorThenBack:
                // Returning from the period editor does not count as a new opening, so the
                // unfinished text must still be there. Only the Back after it discards the text.
                ASSERT_TRUE(UITestSupport::tapRow(editor->tableView(), Editor::kPeriodSection, 0));
                UITestSupport::processEvents();
                ASSERT_NE(periodEditor(), nullptr);
                ASSERT_NO_FATAL_FAILURE(tapLeftButton());  // Cancel
                ASSERT_EQ(top(), editor);
                EXPECT_EQ(field()->text(), typed) << "the same opening goes on with it";
                ASSERT_NO_FATAL_FAILURE(back());
                break;
        }
        UITestSupport::processEvents();
        // The one check that the leaving worked in all four ways; the key press in particular has
        // no assertion of its own.
        ASSERT_EQ(top(), ev);
    }
};

// Goes through the three kinds of opening in turn: new entry, number-only entry 0 and contact
// entry 1. Each is left with text typed and then opened again, because leftover text would show
// only at the next opening of the reused editor.
TEST_P(AbandonedNumberTest, TheNextOpeningShowsWhatIsStored) {
    const std::int32_t ann = device.addContact("Ann", "Lee", std::nullopt, {"111"});
    ASSERT_NO_FATAL_FAILURE(writeEntries({"+44*"}));
    ASSERT_NO_FATAL_FAILURE(launchAndOpen());
    // The contact's entry is put straight into the live state, which makes it entry 1 behind the
    // saved "+44*". Ann has a single number, so element 0 of the contact numbers is hers. The add
    // row then has index 2.
    rv->state().excludedPersonArray.push_back(
        ExcludedPersonSelectViewController::contactNumbers().at(0));
    ASSERT_EQ(entry(1).recordID(), ann);

    ASSERT_NO_FATAL_FAILURE(openNewNumber());
    ASSERT_NO_FATAL_FAILURE(typeAndLeave(QStringLiteral("5550001")));
    ASSERT_NO_FATAL_FAILURE(openNewNumber());
    EXPECT_EQ(field()->text(), QString());
    ASSERT_NO_FATAL_FAILURE(typeAndLeave(QStringLiteral("5550002")));

    ASSERT_NO_FATAL_FAILURE(tapRightButton());  // Done: the entries can be tapped again
    ASSERT_NO_FATAL_FAILURE(openNumber(0));
    EXPECT_EQ(field()->text(), QStringLiteral("+44*"));
    ASSERT_NO_FATAL_FAILURE(typeAndLeave(QStringLiteral("9")));
    ASSERT_NO_FATAL_FAILURE(openNumber(0));
    EXPECT_EQ(field()->text(), QStringLiteral("+44*"));
    ASSERT_NO_FATAL_FAILURE(back());

    ASSERT_NO_FATAL_FAILURE(openNumber(1));
    EXPECT_EQ(field()->text(), QString());
    ASSERT_NO_FATAL_FAILURE(typeAndLeave(QStringLiteral("777")));
    ASSERT_NO_FATAL_FAILURE(openNumber(1));
    EXPECT_EQ(field()->text(), QString());

    ASSERT_EQ(rv->state().excludedPersonArray.size(), 2u) << "nothing typed was stored";
    EXPECT_EQ(entry(0).name(), "+44*");
    EXPECT_EQ(entry(1).name(), "Ann Lee");
}

INSTANTIATE_TEST_SUITE_P(
    Ways, AbandonedNumberTest,
    ::testing::Values(AbandonCase{"BackButton", Abandon::BackButton},
                      AbandonCase{"BackKey", Abandon::BackKey},
                      AbandonCase{"TapElsewhereThenBack", Abandon::TapElsewhereThenBack},
                      AbandonCase{"PeriodEditorThenBack", Abandon::PeriodEditorThenBack}),
    [](const ::testing::TestParamInfo<AbandonCase>& param) {
        return std::string(param.param.name);
    });

// `std::nullopt` stands for a part the contact does not have, which leaves `shown` to tell which
// of the remaining parts the list falls back to.
struct NamingCase {
    const char* name;
    std::optional<std::string> first;
    std::optional<std::string> last;
    std::optional<std::string> organization;
    const char* shown;  // "" when the contact is not listed
};

class ContactNamingTest : public NumberEditorTest,
                          public ::testing::WithParamInterface<NamingCase> {};

// First and last name are joined with a blank, and one alone is used as it is. The organization is
// shown only when no name is there: with "Acme" set, Ann Lee stays "Ann Lee", and a contact with
// nothing but the organization is listed as "Acme". Without any of the three, the contact gets no
// row, although it has a number.
TEST_P(ContactNamingTest, ContactsAreNamedAsThePhoneNamesThem) {
    const NamingCase& c = GetParam();
    device.addContact(c.first, c.last, c.organization, {"5550100"});
    ASSERT_NO_FATAL_FAILURE(launchAndOpen());
    ASSERT_NO_FATAL_FAILURE(openNewNumber());
    if (*c.shown == '\0') {
        EXPECT_TRUE(contactRows().isEmpty());
    } else {
        EXPECT_EQ(contactRows(), QStringList{QString::fromUtf8(c.shown) + " | 5550100"});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, ContactNamingTest,
    ::testing::Values(NamingCase{"FirstAndLast", "Ann", "Lee", "Acme", "Ann Lee"},
                      NamingCase{"FirstOnly", "Ann", std::nullopt, "Acme", "Ann"},
                      NamingCase{"LastOnly", std::nullopt, "Lee", "Acme", "Lee"},
                      NamingCase{"OrganizationOnly", std::nullopt, std::nullopt, "Acme", "Acme"},
                      NamingCase{"EmptyNamesFallBack", "", "", "Acme", "Acme"},
                      NamingCase{"NoName", std::nullopt, std::nullopt, std::nullopt, ""}),
    [](const ::testing::TestParamInfo<NamingCase>& param) {
        return std::string(param.param.name);
    });

// Rows stand for numbers, not people: three numbers give three rows under the same name, in the
// contact's order, and Bob, who has none, gets no row.
TEST_F(NumberEditorTest, EachNumberOfAContactIsARowOfItsOwn) {
    device.addContact("Ann", "Lee", std::nullopt, {"111", "222", "333"});
    device.addContact("Bob", "Lim", std::nullopt, {});
    ASSERT_NO_FATAL_FAILURE(launchAndOpen());
    ASSERT_NO_FATAL_FAILURE(openNewNumber());
    EXPECT_EQ(contactRows(),
              (QStringList{QStringLiteral("Ann Lee | 111"), QStringLiteral("Ann Lee | 222"),
                           QStringLiteral("Ann Lee | 333")}));
}

// Left scrolled down its contact list, the editor opens again at its top,
// with the period row and the number field in sight.
TEST_F(NumberEditorTest, EachOpeningStartsAtTheTop) {
    for (int i = 0; i < 20; ++i) {
        // The last names run from 100 to 119, all three digits long, so text order matches number
        // order. The numbers run from 5550110 to 5550129, one for each contact.
        device.addContact("Contact", std::to_string(100 + i), std::nullopt,
                          {"55501" + std::to_string(10 + i)});
    }
    ASSERT_NO_FATAL_FAILURE(writeEntries({"+44*"}));
    ASSERT_NO_FATAL_FAILURE(launchAndOpen());
    ASSERT_NO_FATAL_FAILURE(openNewNumber());
    ui::UITableView* table = editor->tableView();
    table->scrollToRowAtIndexPath({Editor::kPersonSection, 19},
                                  ui::UITableViewScrollPosition::Bottom, false);
    // Guards the test itself: if the table had not scrolled, the zero offset expected after the
    // next opening would prove nothing.
    ASSERT_GT(table->contentOffset().y, 0);
    ASSERT_NO_FATAL_FAILURE(back());

    ASSERT_NO_FATAL_FAILURE(openNumber(0));
    // `table` was taken before the editor was left, so this relies on the same editor and table
    // being shown again for another entry.
    EXPECT_EQ(table->contentOffset().y, 0);
    EXPECT_EQ(rowText(table, Editor::kPeriodSection, 0), QStringLiteral("All"));
    EXPECT_EQ(rowText(table, Editor::kNumberSection, 0), QStringLiteral("Num"));
}

// The contacts are read once for the kept editor, so Bob, added between two openings, does not
// appear. The list is still in editing mode and has no entries, which makes row 0 the add row.
TEST_F(NumberEditorTest, TheContactListIsTheOneOfTheFirstOpening) {
    device.addContact("Ann", "Lee", std::nullopt, {"111"});
    ASSERT_NO_FATAL_FAILURE(launchAndOpen());
    ASSERT_NO_FATAL_FAILURE(openNewNumber());
    ASSERT_NO_FATAL_FAILURE(back());
    device.addContact("Bob", "Lim", std::nullopt, {"222"});
    ASSERT_TRUE(tapList(kNumbers, 0));
    ASSERT_EQ(numberEditor(), editor);
    EXPECT_EQ(contactRows(), QStringList{QStringLiteral("Ann Lee | 111")});
}

// `collation` is the locale name put into `LC_COLLATE`, and `order` is the full list of names
// expected under it.
struct SortCase {
    const char* name;
    const char* collation;
    QStringList order;
};

class ContactOrderTest : public NumberEditorTest, public ::testing::WithParamInterface<SortCase> {};

// By last name, then first name, as the phone lists people; a contact without
// one of the names sorts by the one it has, one with neither by its
// organization; names compare by the phone's collation, not by bytes.
TEST_P(ContactOrderTest, ContactsSortByLastThenFirstNameInThePhonesCollation) {
    // Set before the launch and held until the test ends, so the sorting runs under the chosen
    // locale. `LANG` stays English in both cases, which leaves the collation as the only
    // difference between them.
    ScopedEnvironment environment(ScopedEnvironment::locale(
        {{"LANG", "en_US.UTF-8"}, {"LC_COLLATE", std::string(GetParam().collation)}}));
    const struct {
        std::optional<std::string> first, last, organization;
    } contacts[] = {
        {"Bob", "adams", std::nullopt},         {"anna", "Adams", std::nullopt},
        {"\u00c9douard", "Abel", std::nullopt}, {"Zo\u00eb", std::nullopt, std::nullopt},
        {std::nullopt, std::nullopt, "Acme"},   {"Carl", "\u00d6berg", std::nullopt},
        {"Dora", "Olsen", std::nullopt},        {"Eve", "Zander", std::nullopt},
        {std::nullopt, "Miller", std::nullopt},
    };
    int number = 0;
    for (const auto& contact : contacts) {
        // The postfix increment gives the contacts the distinct numbers 5550110 to 5550118 in the
        // order they are added, which is deliberately not the expected one.
        device.addContact(contact.first, contact.last, contact.organization,
                          {"55501" + std::to_string(10 + number++)});
    }
    ASSERT_NO_FATAL_FAILURE(launchAndOpen());
    ASSERT_NO_FATAL_FAILURE(openNewNumber());
    QStringList names;
    for (const QString& row : contactRows()) {
        // Keeps the part before the first separator: "Bob adams | 5550110" becomes "Bob adams".
        names << row.section(QStringLiteral(" | "), 0, 0);
    }
    EXPECT_EQ(names, GetParam().order);
    editor->tableView()->setContentOffset({0, 0});
    EXPECT_TRUE(saveScreen(
        QStringLiteral("ExcludedPersonSelectView-%1.png").arg(QString::fromUtf8(GetParam().name))));
}

INSTANTIATE_TEST_SUITE_P(
    Collations, ContactOrderTest,
    ::testing::Values(SortCase{"English",
                               "en_US.UTF-8",
                               {"\u00c9douard Abel", "Acme", "anna Adams", "Bob adams", "Miller",
                                "Carl \u00d6berg", "Dora Olsen", "Eve Zander", "Zo\u00eb"}},
                      SortCase{"Swedish",
                               "sv_SE.UTF-8",
                               {"\u00c9douard Abel", "Acme", "anna Adams", "Bob adams", "Miller",
                                "Dora Olsen", "Eve Zander", "Zo\u00eb", "Carl \u00d6berg"}}),
    [](const ::testing::TestParamInfo<SortCase>& param) { return std::string(param.param.name); });

}  // namespace

}  // namespace tollmeter::test
