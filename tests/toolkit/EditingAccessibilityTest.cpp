/*
 * Puts a grouped table into a window and checks both what the accessibility tree says of it and
 * what keys and press actions do to it. The table's source holds three rows in its first section
 * and a text field in its second; it only records commits, so a test can compare exactly what was
 * asked for. The deletion tests go through two steps, a request on a row and then the Delete
 * button that takes the focus, and read the commit list between them. The text field tests watch
 * the editor underneath the field, because that is what a screen reader hears changing.
 */
#include <memory>
#include <vector>

#include <QAccessible>
#include <QLineEdit>

#include "tests/support/AccessibleTree.h"
#include "tests/toolkit/ToolkitTest.h"
#include "toolkit/UIFocusSystem.h"
#include "toolkit/UITableView.h"
#include "toolkit/UITextField.h"
#include "toolkit/UIViewHost.h"
#include "toolkit/UIWindow.h"

// The editing controls of a table's rows and the text fields in rows, as a
// screen reader reads them and the keyboard works them.
namespace tollmeter::ui::test {

namespace {

using tollmeter::test::accessibleWindow;
using tollmeter::test::findAccessible;
using tollmeter::test::press;
using tollmeter::test::pressKey;

// Two periods that can be deleted and an add row, as the exclusions show
// them in editing mode; the second section's row holds a text field.
class Rows : public UITableViewDataSource, public UITableViewDelegate {
public:
    // Section 0 holds the periods with the add row last, section 1 the single row with the field.
    int numberOfSectionsInTableView(UITableView*) override { return 2; }
    int numberOfRowsInSection(UITableView*, int section) override {
        return section == 0 ? static_cast<int>(texts.size()) : 1;
    }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView* table,
                                                           const NSIndexPath& path) override {
        // The field's row is built on the first request and handed out again after that, so the
        // tests reach the same field through the member for as long as they run. Until the table
        // has asked for this row the field is null, which is why its tests check it first.
        if (path.section == 1) {
            if (!fieldRow) {
                fieldRow = std::make_shared<UITableViewCell>(UITableViewCellStyle::Subtitle,
                                                             QStringLiteral("Field"));
                fieldRow->textLabel()->setText(QStringLiteral("Call Quota"));
                fieldRow->detailTextLabel()->setText(
                    QStringLiteral("0 or blank for unlimited (mins)"));
                field = std::make_shared<UITextField>(CGRect{180, 8, 100, 28});
                field->setPlaceholder(QStringLiteral("e.g 100"));
                fieldRow->contentView()->addSubview(field);
            }
            return fieldRow;
        }
        auto cell = table->dequeueReusableCellWithIdentifier(QStringLiteral("Cell"));
        if (!cell) {
            cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default,
                                                     QStringLiteral("Cell"));
        }
        // Set on reused and new cells alike, since a reused one still carries the text of the row
        // it showed before.
        cell->textLabel()->setText(texts[static_cast<std::size_t>(path.row)]);
        return cell;
    }
    UITableViewCellEditingStyle editingStyleForRowAtIndexPath(UITableView*,
                                                              const NSIndexPath& path) override {
        if (path.section == 1) {
            return UITableViewCellEditingStyle::None;
        }
        // The last text is the add row. With three texts, row 2 gives 2 + 1 == 3 and so Insert,
        // while rows 0 and 1 give Delete.
        return path.row + 1 == static_cast<int>(texts.size()) ? UITableViewCellEditingStyle::Insert
                                                              : UITableViewCellEditingStyle::Delete;
    }
    void commitEditingStyle(UITableView*, UITableViewCellEditingStyle style,
                            const NSIndexPath& path) override {
        // Only noted: the texts stay as they are, so row numbers and button names still hold after
        // a commit.
        commits.emplace_back(style, path.row);
    }

    std::vector<QString> texts = {QStringLiteral("Mon 0900 hrs - Fri 1700 hrs"),
                                  QStringLiteral("Sat 0000 hrs - Sun 2359 hrs"),
                                  QStringLiteral("Add a excluded period")};
    // Style and row of each commit, in the order they came. The section is not kept; only section
    // 0 has rows with an editing style other than None.
    std::vector<std::pair<UITableViewCellEditingStyle, int>> commits;
    std::shared_ptr<UITableViewCell> fieldRow;
    std::shared_ptr<UITextField> field;
};

// The view behind an accessible node, or null when the node's object is not a view's host. The
// node itself must not be null.
UIView* viewOf(QAccessibleInterface* node) {
    auto* host = dynamic_cast<UIViewHost*>(node->object());
    return host != nullptr ? host->view() : nullptr;
}

class EditingAccessibilityTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        // The table gets its source and delegate before the window is shown and events run, so its
        // rows are there when the accessible root is looked up.
        window = std::make_shared<UIWindow>();
        table = std::make_shared<UITableView>(CGRect{0, 20, 320, 460}, UITableViewStyle::Grouped);
        table->setDataSource(&rows);
        table->setDelegate(&rows);
        window->addSubview(table);
        window->makeKeyAndVisible();
        UITestSupport::processEvents();
        root = accessibleWindow(window.get());
        ASSERT_NE(root, nullptr);
    }

    // Searches the tree afresh at each call, so null also serves to show that a button is absent.
    // The tests rely on the whole name being matched: "Delete" must not find "Delete Sat 0000 hrs
    // - Sun 2359 hrs".
    QAccessibleInterface* button(const QString& name) {
        return findAccessible(root, QAccessible::Button, name);
    }

    // Rows of the first section only.
    UITableViewCell* row(int index) { return table->cellForRowAtIndexPath({0, index}); }

    // Declared before the table, which is given its plain address: members go in reverse order, so
    // this fixture lets go of its table before the source is destroyed.
    Rows rows;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UITableView> table;
    QAccessibleInterface* root = nullptr;
};

// Looks for the three controls before and after editing is switched on, then presses the plus.
// Inserting asks nothing back: the press alone commits row 2, unlike a delete.
TEST_F(EditingAccessibilityTest, TheMinusAndThePlusAreButtonsNamedForWhatTheyDo) {
    EXPECT_EQ(button(QStringLiteral("Insert")), nullptr) << "no controls outside editing mode";
    table->setEditing(true, false);
    UITestSupport::processEvents();
    for (const QString& name :
         {QStringLiteral("Delete Mon 0900 hrs - Fri 1700 hrs"),
          QStringLiteral("Delete Sat 0000 hrs - Sun 2359 hrs"), QStringLiteral("Insert")}) {
        SCOPED_TRACE(name.toStdString());
        QAccessibleInterface* control = button(name);
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(control->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::pressAction()));
        // Focusable as well as pressable, so that the keyboard gets to the control too.
        EXPECT_TRUE(control->state().focusable);
    }
    ASSERT_TRUE(press(button(QStringLiteral("Insert"))));
    EXPECT_EQ(rows.commits, (std::vector<std::pair<UITableViewCellEditingStyle, int>>{
                                {UITableViewCellEditingStyle::Insert, 2}}));
}

// How a keyboard or screen reader user asks to delete the second period.
enum class Ask { PressAction, ReturnOnMinus, SpaceOnMinus, DeleteKeyOnMinus, DeleteKeyOnRow };

// One run for each way of asking, all held to the same outcome.
class AskToDeleteTest : public EditingAccessibilityTest,
                        public ::testing::WithParamInterface<Ask> {};

// Asks for the deletion of row 1 in the way the parameter names, then checks three things in turn:
// the question stands on that row alone, nothing is committed yet, and Return on the focused
// Delete button commits exactly one deletion.
TEST_P(AskToDeleteTest, ShowsDeleteWithTheFocusOnItAndReturnThereDeletes) {
    table->setEditing(true, false);
    UITestSupport::processEvents();
    QAccessibleInterface* minus = button(QStringLiteral("Delete Sat 0000 hrs - Sun 2359 hrs"));
    ASSERT_NE(minus, nullptr);
    EXPECT_EQ(button(QStringLiteral("Delete")), nullptr) << "not in the tree before it is asked";
    const Ask ask = GetParam();
    if (ask == Ask::PressAction) {
        ASSERT_TRUE(press(minus));
    } else {
        // The Delete key is tried with the focus on the row itself as well as on its minus; the
        // other keys go to the minus.
        ASSERT_TRUE(UIFocusSystem::focus(ask == Ask::DeleteKeyOnRow ? row(1) : viewOf(minus)));
        // Both Delete key cases fall to the last branch, since they differ only in what has the
        // focus.
        const int key = ask == Ask::ReturnOnMinus  ? Qt::Key_Return
                        : ask == Ask::SpaceOnMinus ? Qt::Key_Space
                                                   : Qt::Key_Delete;
        pressKey(window.get(), key);
    }
    EXPECT_TRUE(row(1)->showingDeleteConfirmation());
    EXPECT_FALSE(row(0)->showingDeleteConfirmation());
    QAccessibleInterface* confirm = button(QStringLiteral("Delete"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_TRUE(confirm->state().focused) << "the keyboard is on Delete";
    EXPECT_TRUE(rows.commits.empty()) << "a delete waits for its Delete button";
    // Sent to the window without moving the focus first, so it reaches Delete only because the
    // request put the focus there.
    pressKey(window.get(), Qt::Key_Return);
    EXPECT_EQ(rows.commits, (std::vector<std::pair<UITableViewCellEditingStyle, int>>{
                                {UITableViewCellEditingStyle::Delete, 1}}));
}

// Opens the question with Return on the minus and takes it back with Escape. The minus is looked
// up once, before the question, so the last focus check expects that very control and not merely
// one with the same name.
TEST_F(EditingAccessibilityTest, EscapeTakesTheQuestionBackAndTheFocusToTheMinus) {
    table->setEditing(true, false);
    UITestSupport::processEvents();
    QAccessibleInterface* minus = button(QStringLiteral("Delete Sat 0000 hrs - Sun 2359 hrs"));
    ASSERT_NE(minus, nullptr);
    ASSERT_TRUE(UIFocusSystem::focus(viewOf(minus)));
    pressKey(window.get(), Qt::Key_Return);
    ASSERT_TRUE(row(1)->showingDeleteConfirmation());
    pressKey(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(row(1)->showingDeleteConfirmation());
    EXPECT_EQ(button(QStringLiteral("Delete")), nullptr);
    EXPECT_EQ(UIFocusSystem::focusedView(), viewOf(minus));
    EXPECT_TRUE(rows.commits.empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, AskToDeleteTest,
                         ::testing::Values(Ask::PressAction, Ask::ReturnOnMinus, Ask::SpaceOnMinus,
                                           Ask::DeleteKeyOnMinus, Ask::DeleteKeyOnRow),
                         [](const ::testing::TestParamInfo<Ask>& way) {
                             // These become part of the test names, which GoogleTest wants unique,
                             // not empty and made of letters, digits and underscores.
                             switch (way.param) {
                                 case Ask::PressAction:
                                     return "PressOnMinus";
                                 case Ask::ReturnOnMinus:
                                     return "ReturnOnMinus";
                                 case Ask::SpaceOnMinus:
                                     return "SpaceOnMinus";
                                 case Ask::DeleteKeyOnMinus:
                                     return "DeleteKeyOnMinus";
                                 case Ask::DeleteKeyOnRow:
                                     return "DeleteKeyOnRow";
                             }
                             // Reached by none of the five values above; it gives the function a
                             // result on the path after the switch.
                             return "";
                         });

// Covers two reasons for a row to refuse: row 1 could be deleted but the table is not editing, and
// row 2 is in an editing table but has the Insert style. In both the focus must stay on the row,
// as there is no Delete button to move to.
TEST_F(EditingAccessibilityTest, TheDeleteKeyAsksNothingOfARowThatCannotBeDeleted) {
    struct Case {
        const char* what;
        bool editing;
        int row;
    };
    for (const Case& c : {Case{"outside editing mode", false, 1}, Case{"the add row", true, 2}}) {
        SCOPED_TRACE(c.what);
        table->setEditing(c.editing, false);
        UITestSupport::processEvents();
        ASSERT_TRUE(UIFocusSystem::focus(row(c.row)));
        pressKey(window.get(), Qt::Key_Delete);
        EXPECT_FALSE(row(c.row)->showingDeleteConfirmation());
        EXPECT_EQ(button(QStringLiteral("Delete")), nullptr);
        EXPECT_EQ(UIFocusSystem::focusedView(), row(c.row));
    }
    EXPECT_TRUE(rows.commits.empty());
}

// Tries the sources of a field's name in turn: a label of its own wins over the row's label, and
// the placeholder names it only when neither is there. The description is the placeholder in all
// three cases, even where that is also the name.
TEST_F(EditingAccessibilityTest, AFieldIsNamedByItsRowsLabelItsPlaceholderDescribesIt) {
    struct Case {
        const char* what;
        QString label;
        bool inRow;
        QString name;
    };
    // The order matters: the last case moves the field out of its row into the window, and nothing
    // puts it back.
    const std::vector<Case> cases = {
        {"in a row", QString(), true, QStringLiteral("Call Quota")},
        {"named by its screen", QStringLiteral("Quota"), true, QStringLiteral("Quota")},
        {"alone, nothing else names it", QString(), false, QStringLiteral("e.g 100")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(rows.field, nullptr);
        // Set in every case, so that "Quota" from the second does not carry over into the third.
        rows.field->setAccessibilityLabel(c.label);
        if (!c.inRow) {
            window->addSubview(rows.field);
        }
        // Asks for the line edit's own interface, the element that takes the typing, and not for
        // that of the view around it.
        QAccessibleInterface* field = QAccessible::queryAccessibleInterface(rows.field->lineEdit());
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text(QAccessible::Name), c.name);
        EXPECT_EQ(field->text(QAccessible::Description), QStringLiteral("e.g 100"));
    }
}

// Records what the field's editor showed at each change, and what the
// field's text was while the delegate was asked.
class Asked : public UITextFieldDelegate {
public:
    // Notes the text before answering, and refuses only an "x".
    bool shouldChangeCharactersInRange(UITextField* field, NSRange, const QString& with) override {
        seen.push_back(field->text());
        return with != QStringLiteral("x");
    }
    QStringList seen;
};

// Starts from "5" and types "12", then a refused "x". The delegate is asked three times but the
// editor changes twice, which shows that a refused key does not touch the editor, not even to
// write the same text back.
TEST_F(EditingAccessibilityTest, TypingChangesTheEditorOnlyWhereTheKeyChangedIt) {
    ASSERT_NE(rows.field, nullptr);
    Asked asked;
    // Done before the delegate and the connection are in place, so the starting text shows up in
    // neither list.
    rows.field->setText(QStringLiteral("5"));
    rows.field->setDelegate(&asked);
    QStringList shown;
    QObject::connect(rows.field->lineEdit(), &QLineEdit::textChanged, rows.field->lineEdit(),
                     [&shown](const QString& text) { shown << text; });
    ASSERT_TRUE(UITestSupport::typeText(rows.field.get(), QStringLiteral("12")));
    // A screen reader is told each change of the editor: each key one
    // change, never the whole text again.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("51"), QStringLiteral("512")}));
    ASSERT_TRUE(UITestSupport::typeText(rows.field.get(), QStringLiteral("x")));
    EXPECT_EQ(asked.seen,
              (QStringList{QStringLiteral("5"), QStringLiteral("51"), QStringLiteral("512")}))
        << "the delegate reads the text from before the change";
    EXPECT_EQ(rows.field->text(), QStringLiteral("512"));
    EXPECT_EQ(rows.field->lineEdit()->cursorPosition(), 3);

    // The same holds without typed keys: from "512", deleting gives "51" and inserting "9" gives
    // "519", one change each.
    shown.clear();
    ASSERT_TRUE(rows.field->deleteBackward());
    ASSERT_TRUE(rows.field->insertText(QStringLiteral("9")));
    EXPECT_EQ(shown, (QStringList{QStringLiteral("51"), QStringLiteral("519")}));
    // The delegate is a local of this test while the field lives on in the fixture, so it is taken
    // off before it goes out of scope.
    rows.field->setDelegate(nullptr);
}

// A delegate that sets the text itself while it is asked: the allowed change
// goes into that text.
class Resetting : public UITextFieldDelegate {
public:
    bool shouldChangeCharactersInRange(UITextField* field, NSRange, const QString&) override {
        field->setText(QStringLiteral("0"));
        return true;
    }
};

// The field holds "5" when "7" is typed, and the delegate puts "0" there before it agrees. The
// result is "07": working from the text read before the question would give "57".
TEST_F(EditingAccessibilityTest, AChangeGoesIntoTheTextADelegateSetMeanwhile) {
    ASSERT_NE(rows.field, nullptr);
    Resetting resetting;
    rows.field->setText(QStringLiteral("5"));
    rows.field->setDelegate(&resetting);
    ASSERT_TRUE(UITestSupport::typeText(rows.field.get(), QStringLiteral("7")));
    EXPECT_EQ(rows.field->text(), QStringLiteral("07"));
    // The field and its editor must agree, as the text was changed from two sides during one key.
    EXPECT_EQ(rows.field->lineEdit()->text(), QStringLiteral("07"));
    rows.field->setDelegate(nullptr);
}

}  // namespace

}  // namespace tollmeter::ui::test
