/*
 * Exercises the list of excluded periods and numbers: its rows in and out of editing mode,
 * deletion, selection, keyboard focus, and the way into the two editors. The tests tap rows of
 * `list` and compare the row texts with `periodArray` and `excludedPersonArray` in `rv->state()`,
 * the state the editors opened from here also work on. Saved exclusions have to be in the settings
 * before `launchAndOpen`, and a contact they refer to has to exist before that, since its record
 * ID is part of them. What the list shows at the end is checked in the settings file after leaving
 * it and going to the background.
 */
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "settings/SettingsFile.h"
#include "tests/preferences/ExclusionsTest.h"
#include "toolkit/UIActionSheet.h"
#include "toolkit/UIFocusSystem.h"
#include "toolkit/UITableViewCell.h"

namespace tollmeter::test {

namespace {

using ui::UITestSupport;

class ExclusionListTest : public ExclusionsTest {
protected:
    // Saves one period, one contact's entry and one number-only entry. `ann` must already hold the
    // ID returned by `addContact`, because it is written as `eperson0`. Contact entries and
    // number-only entries have separate counts and keys, though the list shows them in one
    // section.
    void writeExclusions() {
        device.seed();
        device.writeSettings({{"eperiodcount", "<integer>1</integer>"},
                              {"eperiod0", "<string>0 9 0 4 17 30</string>"},
                              {"epersoncount", "<integer>1</integer>"},
                              {"eperson0", "<integer>" + std::to_string(ann) + "</integer>"},
                              {"epersonnum0", "<string>+6591234567</string>"},
                              {"epersoncountNA", "<integer>1</integer>"},
                              {"epersonNA0", "<string>+44*</string>"}});
    }
    // Record ID of the contact behind the saved entry; a test assigns it before calling
    // `writeExclusions`.
    std::int32_t ann = 0;
};

// "None" is a placeholder row, not an entry: the arrays stay empty, it has no editing control, and
// a tap opens nothing.
TEST_F(ExclusionListTest, EmptyListsShowNoneAndATapOnlyFlashesTheRow) {
    launchAndOpen();
    EXPECT_EQ(UITestSupport::navigationTitle(navigation), QStringLiteral("Exclusions"));
    EXPECT_EQ(rightButtonTitle(), QStringLiteral("Edit"));
    ASSERT_EQ(list->numberOfSections(), 2);
    EXPECT_EQ(UITestSupport::headerTitle(list, kPeriods), QStringLiteral("Excluded Periods"));
    EXPECT_EQ(UITestSupport::headerTitle(list, kNumbers), QStringLiteral("Excluded Numbers"));
    EXPECT_EQ(sectionTexts(list, kPeriods), QStringList{QStringLiteral("None")});
    EXPECT_EQ(sectionTexts(list, kNumbers), QStringList{QStringLiteral("None")});
    EXPECT_FALSE(UITestSupport::tapEditingControl(list, kPeriods, 0)) << "no editing control";

    for (int section : {kPeriods, kNumbers}) {
        ASSERT_TRUE(tapList(section, 0));
        EXPECT_EQ(top(), ev) << "nothing opens";
        EXPECT_EQ(list->indexPathForSelectedRow(), (ui::NSIndexPath{section, 0}));
        // The deselection is a delayed call, so the row is still selected right after the tap, and
        // the test runs the pending calls by hand instead of waiting.
        UITestSupport::runDelayedCalls();
        EXPECT_FALSE(list->indexPathForSelectedRow().has_value()) << "deselected a moment later";
    }
    EXPECT_TRUE(rv->state().periodArray.empty());
    EXPECT_TRUE(rv->state().excludedPersonArray.empty());
}

// In editing mode the add row takes the place of "None". Tapping the row and tapping its insert
// control must lead to the same editor, with index -1 standing for a new entry.
TEST_F(ExclusionListTest, EditOnEmptyListsOffersTheAddRows) {
    launchAndOpen();
    ASSERT_NO_FATAL_FAILURE(tapRightButton());
    EXPECT_EQ(rightButtonTitle(), QStringLiteral("Done"));
    EXPECT_TRUE(list->isEditing());
    EXPECT_EQ(sectionTexts(list, kPeriods), QStringList{QStringLiteral("Add a excluded period")});
    EXPECT_EQ(sectionTexts(list, kNumbers), QStringList{QStringLiteral("Add a excluded number")});
    EXPECT_TRUE(saveScreen(QStringLiteral("ExcludedViewController-editing-empty.png")));

    // The row and its insert control open the editor for a new entry.
    ASSERT_TRUE(tapList(kPeriods, 0));
    ASSERT_NE(periodEditor(), nullptr);
    EXPECT_EQ(periodEditor()->editIndex(), -1);
    EXPECT_EQ(periodEditor()->rv(), &rv->state());
    ASSERT_NO_FATAL_FAILURE(tapLeftButton());  // Cancel
    EXPECT_EQ(top(), ev);
    EXPECT_TRUE(list->isEditing()) << "editing mode survives the editor";

    ASSERT_TRUE(UITestSupport::tapEditingControl(list, kPeriods, 0));
    UITestSupport::processEvents();
    ASSERT_NE(periodEditor(), nullptr);
    ASSERT_NO_FATAL_FAILURE(tapLeftButton());

    ASSERT_TRUE(UITestSupport::tapEditingControl(list, kNumbers, 0));
    UITestSupport::processEvents();
    // The pointer is held across two openings so that the later comparison can show that the
    // number editor is reused. Its period and number must therefore be blank for a new entry, not
    // left over from an earlier one.
    ExcludedPersonSelectViewController* numbers = numberEditor();
    ASSERT_NE(numbers, nullptr);
    EXPECT_EQ(numbers->editIndex(), -1);
    EXPECT_EQ(numbers->ev(), ev);
    EXPECT_EQ(numbers->rv(), &rv->state());
    EXPECT_FALSE(numbers->period().has_value());
    EXPECT_EQ(numbers->num(), QString());
    ASSERT_NO_FATAL_FAILURE(back());
    ASSERT_TRUE(tapList(kNumbers, 0));
    EXPECT_EQ(numberEditor(), numbers) << "made once and kept";
    ASSERT_NO_FATAL_FAILURE(back());
    EXPECT_TRUE(rv->state().periodArray.empty());
    EXPECT_TRUE(rv->state().excludedPersonArray.empty());
}

// The settings hold the contact's ID and number but no name, so "Ann Lee" has to come from the
// address book. The contact's entry is listed ahead of the number-only one, and editing mode adds
// one row at the end of each section.
TEST_F(ExclusionListTest, EntriesShowTheirTextsAndAContactItsNumber) {
    ann = device.addContact("Ann", "Lee", std::nullopt, {"+65 9123 4567"});
    writeExclusions();
    launchAndOpen();
    EXPECT_EQ(sectionTexts(list, kPeriods),
              QStringList{QStringLiteral("Mon 0900 hrs - Fri 1730 hrs")});
    EXPECT_EQ(sectionTexts(list, kNumbers),
              (QStringList{QStringLiteral("Ann Lee | +6591234567"), QStringLiteral("+44*")}));
    for (const auto& cell : UITestSupport::visibleCells(list)) {
        EXPECT_EQ(cell.accessory, ui::UITableViewCellAccessoryType::None);
    }
    EXPECT_TRUE(saveScreen(QStringLiteral("ExcludedViewController.png")));
    ASSERT_NO_FATAL_FAILURE(tapRightButton());
    EXPECT_EQ(sectionTexts(list, kPeriods),
              (QStringList{QStringLiteral("Mon 0900 hrs - Fri 1730 hrs"),
                           QStringLiteral("Add a excluded period")}));
    EXPECT_EQ(sectionTexts(list, kNumbers),
              (QStringList{QStringLiteral("Ann Lee | +6591234567"), QStringLiteral("+44*"),
                           QStringLiteral("Add a excluded number")}));
    EXPECT_TRUE(saveScreen(QStringLiteral("ExcludedViewController-editing.png")));
}

// Deletion takes two taps: the editing control only brings up the confirmation, which is why the
// period is still there after the first.
TEST_F(ExclusionListTest, DeletingDownToNone) {
    ann = device.addContact("Ann", "Lee", std::nullopt, {"+65 9123 4567"});
    writeExclusions();
    launchAndOpen();
    ASSERT_NO_FATAL_FAILURE(tapRightButton());

    ASSERT_TRUE(UITestSupport::tapEditingControl(list, kPeriods, 0));
    EXPECT_EQ(rv->state().periodArray.size(), 1u) << "the Delete button confirms";
    ASSERT_TRUE(UITestSupport::tapDeleteConfirmation(list, kPeriods, 0));
    UITestSupport::processEvents();
    EXPECT_TRUE(rv->state().periodArray.empty());
    EXPECT_EQ(sectionTexts(list, kPeriods), QStringList{QStringLiteral("Add a excluded period")});

    // Row 1, "+44*", goes first, so the contact keeps index 0 and the next deletion can address it
    // there. Deleting row 0 first would move "+44*" up.
    ASSERT_TRUE(UITestSupport::tapEditingControl(list, kNumbers, 1));
    ASSERT_TRUE(UITestSupport::tapDeleteConfirmation(list, kNumbers, 1));
    UITestSupport::processEvents();
    ASSERT_EQ(rv->state().excludedPersonArray.size(), 1u);
    EXPECT_EQ(rv->state().excludedPersonArray[0].name(), "Ann Lee");
    ASSERT_TRUE(UITestSupport::tapEditingControl(list, kNumbers, 0));
    ASSERT_TRUE(UITestSupport::tapDeleteConfirmation(list, kNumbers, 0));
    UITestSupport::processEvents();
    EXPECT_TRUE(rv->state().excludedPersonArray.empty());

    ASSERT_NO_FATAL_FAILURE(tapRightButton());  // Done
    EXPECT_EQ(rightButtonTitle(), QStringLiteral("Edit"));
    EXPECT_EQ(sectionTexts(list, kPeriods), QStringList{QStringLiteral("None")});
    EXPECT_EQ(sectionTexts(list, kNumbers), QStringList{QStringLiteral("None")});

    // A delete on an empty list does nothing.
    ev->commitEditingStyle(list, ui::UITableViewCellEditingStyle::Delete, {kPeriods, 0});
    EXPECT_TRUE(rv->state().periodArray.empty());

    // Written at the departure.
    ASSERT_NO_FATAL_FAILURE(back());
    EXPECT_EQ(rowText(rv->filterTableView(), 1, 2), QStringLiteral("Exclusions | None"));
    UITestSupport::enterBackground();
    const SettingsFile settings = SettingsFile::load();
    // The counts must be written as 0; if the old values of 1 stayed in the file, the deleted
    // entries would be expected again on the next load.
    EXPECT_EQ(settings.integerValue("eperiodcount"), 0);
    EXPECT_EQ(settings.integerValue("epersoncount"), 0);
    EXPECT_EQ(settings.integerValue("epersoncountNA"), 0);
}

// The keyboard's focus in the deleted row goes to the row in its place,
// never to the back button.
TEST_F(ExclusionListTest, ADeletedEntryHandsTheFocusToTheRowInItsPlace) {
    ann = device.addContact("Ann", "Lee", std::nullopt, {"+65 9123 4567"});
    writeExclusions();
    launchAndOpen();
    ASSERT_NO_FATAL_FAILURE(tapRightButton());
    // Names the row that has the focus by its text. The cast gives null both when nothing is
    // focused and when the focus is on something other than a cell, such as the back button, and
    // either case reads "(no row)".
    const auto focusedRow = [] {
        auto* cell = dynamic_cast<ui::UITableViewCell*>(ui::UIFocusSystem::focusedView());
        return cell != nullptr ? cell->textLabel()->text() : QStringLiteral("(no row)");
    };

    ASSERT_TRUE(ui::UIFocusSystem::focus(list->cellForRowAtIndexPath({kNumbers, 0})));
    ASSERT_TRUE(UITestSupport::tapEditingControl(list, kNumbers, 0));
    ASSERT_TRUE(UITestSupport::tapDeleteConfirmation(list, kNumbers, 0));
    UITestSupport::processEvents();
    // With the contact's row gone, "+44*" has moved up to row 0 and takes over the focus.
    EXPECT_EQ(focusedRow(), QStringLiteral("+44*"));

    ASSERT_TRUE(ui::UIFocusSystem::focus(list->cellForRowAtIndexPath({kPeriods, 0})));
    ASSERT_TRUE(UITestSupport::tapEditingControl(list, kPeriods, 0));
    ASSERT_TRUE(UITestSupport::tapDeleteConfirmation(list, kPeriods, 0));
    UITestSupport::processEvents();
    // The only period was deleted, so the add row is now at index 0. Editing mode keeps that row
    // in the section, which leaves the focus somewhere to go even after the last entry.
    EXPECT_EQ(focusedRow(), QStringLiteral("Add a excluded period"));
}

// The mode belongs to one opening of the list: going into an editor and back keeps it, while
// leaving the list and opening it again starts with Edit. Save without turning a wheel stores the
// starting value, Mon 0000 to Mon 0000.
TEST_F(ExclusionListTest, EditingModeLastsThroughAnEditorButEachOpeningStartsWithout) {
    launchAndOpen();
    ASSERT_NO_FATAL_FAILURE(tapRightButton());
    ASSERT_TRUE(tapList(kPeriods, 0));
    ASSERT_NE(periodEditor(), nullptr);
    ASSERT_NO_FATAL_FAILURE(tapRightButton());  // Save
    EXPECT_EQ(top(), ev);
    EXPECT_TRUE(list->isEditing());
    EXPECT_EQ(rightButtonTitle(), QStringLiteral("Done"));
    EXPECT_EQ(sectionTexts(list, kPeriods),
              (QStringList{QStringLiteral("Mon 0000 hrs - Mon 0000 hrs"),
                           QStringLiteral("Add a excluded period")}));

    ASSERT_NO_FATAL_FAILURE(back());
    EXPECT_EQ(rowText(rv->filterTableView(), 1, 2),
              QStringLiteral("Exclusions | Mon 0000 hrs - Mon 0000 hrs"));
    ASSERT_NO_FATAL_FAILURE(openExclusions());
    EXPECT_FALSE(list->isEditing());
    EXPECT_EQ(rightButtonTitle(), QStringLiteral("Edit"));
    EXPECT_EQ(sectionTexts(list, kPeriods),
              QStringList{QStringLiteral("Mon 0000 hrs - Mon 0000 hrs")});
}

// Equal numbers are neither merged nor refused. The add row moves down as entries arrive, from row
// 0 in the first pass to row 1 in the second, so its index is worked out from the array each time.
TEST_F(ExclusionListTest, TheSameEntryMayBeListedTwice) {
    launchAndOpen();
    ASSERT_NO_FATAL_FAILURE(tapRightButton());
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(tapList(kNumbers, static_cast<int>(rv->state().excludedPersonArray.size())));
        ASSERT_NE(numberEditor(), nullptr);
        ASSERT_TRUE(UITestSupport::typeText(numberEditor()->numCell()->textField(),
                                            QStringLiteral("5550001")));
        UITestSupport::pressReturn(numberEditor()->numCell()->textField());
        UITestSupport::processEvents();
        ASSERT_EQ(top(), ev);
    }
    EXPECT_EQ(sectionTexts(list, kNumbers),
              (QStringList{QStringLiteral("5550001"), QStringLiteral("5550001"),
                           QStringLiteral("Add a excluded number")}));
}

TEST_F(ExclusionListTest, ATappedEntryStaysSelectedUntilTheListComesBack) {
    ann = device.addContact("Ann", "Lee", std::nullopt, {"+65 9123 4567"});
    writeExclusions();
    launchAndOpen();
    ASSERT_TRUE(tapList(kPeriods, 0));
    ASSERT_NE(periodEditor(), nullptr);
    // The selection outlasts the tap while the editor covers the list, unlike the "None" row, and
    // is cleared once Cancel brings the list back.
    EXPECT_EQ(list->indexPathForSelectedRow(), (ui::NSIndexPath{kPeriods, 0}));
    EXPECT_EQ(periodEditor()->editIndex(), 0);
    ASSERT_NO_FATAL_FAILURE(tapLeftButton());
    EXPECT_FALSE(list->indexPathForSelectedRow().has_value());

    // A contact entry opens the number editor without its number; a bare
    // number with its pattern.
    ASSERT_TRUE(tapList(kNumbers, 0));
    ASSERT_NE(numberEditor(), nullptr);
    EXPECT_EQ(numberEditor()->editIndex(), 0);
    EXPECT_EQ(numberEditor()->numCell()->textField()->text(), QString());
    ASSERT_NO_FATAL_FAILURE(back());
    ASSERT_TRUE(tapList(kNumbers, 1));
    EXPECT_EQ(numberEditor()->editIndex(), 1);
    EXPECT_EQ(numberEditor()->numCell()->textField()->text(), QStringLiteral("+44*"));
}

// The menu is opened by calling its action directly. Both choices start a new entry, index -1,
// without the list being in editing mode, and Cancel leaves the list on top. Pressing a button
// closes the sheet, so each choice calls the action again.
TEST_F(ExclusionListTest, TheAddMenuOpensEitherEditor) {
    launchAndOpen();
    ev->addButtonAction();
    ui::UIActionSheet* sheet = UITestSupport::currentActionSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), QStringLiteral("Exclusion Filter Type"));
    EXPECT_EQ(sheet->buttonTitles(),
              (QStringList{QStringLiteral("Excluded Period"), QStringLiteral("Excluded Number"),
                           QStringLiteral("Cancel")}));
    ASSERT_TRUE(UITestSupport::pressButtonWithTitle(QStringLiteral("Cancel")));
    UITestSupport::processEvents();
    EXPECT_EQ(top(), ev);
    ev->addButtonAction();
    ASSERT_TRUE(UITestSupport::pressButtonWithTitle(QStringLiteral("Excluded Period")));
    UITestSupport::processEvents();
    ASSERT_NE(periodEditor(), nullptr);
    EXPECT_EQ(periodEditor()->editIndex(), -1);
    ASSERT_NO_FATAL_FAILURE(tapLeftButton());
    ev->addButtonAction();
    ASSERT_TRUE(UITestSupport::pressButtonWithTitle(QStringLiteral("Excluded Number")));
    UITestSupport::processEvents();
    ASSERT_NE(numberEditor(), nullptr);
    EXPECT_EQ(numberEditor()->editIndex(), -1);
}

}  // namespace

}  // namespace tollmeter::test
