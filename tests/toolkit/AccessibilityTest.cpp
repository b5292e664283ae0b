/*
 * Reads a small screen the way a screen reader would, through Qt's accessibility interfaces, and
 * checks that acting on the nodes has the effect of a touch. The fixture puts a Screen into a
 * navigation controller on a window and keeps the accessible root of that window. The tests find
 * nodes by role and name or by their view, press or edit them, and compare the outcome with the
 * toolkit's views and with what Screen recorded as their delegate. Alerts and action sheets are
 * shown over the same screen, and the last test listens for the events sent when something
 * changes.
 */
#include <memory>
#include <vector>

#include <QAccessible>
#include <QLineEdit>
#include <QPushButton>

#include "tests/support/AccessibleTree.h"
#include "tests/toolkit/ToolkitTest.h"
#include "toolkit/UIActionSheet.h"
#include "toolkit/UIAlertView.h"
#include "toolkit/UIBarButtonItem.h"
#include "toolkit/UIButton.h"
#include "toolkit/UILabel.h"
#include "toolkit/UINavigationController.h"
#include "toolkit/UIPickerView.h"
#include "toolkit/UITableView.h"
#include "toolkit/UITableViewController.h"
#include "toolkit/UITextField.h"
#include "toolkit/UIViewController.h"
#include "toolkit/UIWindow.h"

namespace tollmeter::ui::test {

namespace {

using tollmeter::test::AccessibleEvents;
using tollmeter::test::accessibleNames;
using tollmeter::test::accessibleNodes;
using tollmeter::test::accessibleOf;
using tollmeter::test::accessibleWindow;
using tollmeter::test::findAccessible;
using tollmeter::test::press;

// A plain screen on a window: a label, a button, a text field, a table of
// rows "Row n" with the detail "Detail n", and a picker of two wheels.
class Screen : public UIViewController,
               public UITableViewDataSource,
               public UITableViewDelegate,
               public UIPickerViewDataSource,
               public UIPickerViewDelegate {
public:
    Screen() : UIViewController(QStringLiteral("Screen")) {}

    // Builds the views from top to bottom without overlap: the table ends at 60 + 140 = 200, where
    // the picker starts, and the picker fills the rest down to 416. The views stay in members so
    // that a test can compare a node with the view behind it.
    void loadView() override {
        auto root = std::make_shared<UIView>(CGRect{0, 0, 320, 416});
        label = std::make_shared<UILabel>(CGRect{10, 0, 300, 20});
        label->setText(QStringLiteral("Totals"));
        root->addSubview(label);
        button = std::make_shared<UIButton>(UIButtonType::RoundedRect, CGRect{10, 24, 140, 30});
        button->setTitle(QStringLiteral("Count"));
        button->addTarget([this] { ++presses; }, UIControlEventTouchUpInside);
        root->addSubview(button);
        field = std::make_shared<UITextField>(CGRect{160, 24, 150, 30});
        field->setPlaceholder(QStringLiteral("minutes"));
        field->setAccessibilityLabel(QStringLiteral("Quota"));
        root->addSubview(field);
        table = std::make_shared<UITableView>(CGRect{0, 60, 320, 140}, UITableViewStyle::Plain);
        table->setDataSource(this);
        table->setDelegate(this);
        root->addSubview(table);
        picker = std::make_shared<UIPickerView>(CGRect{0, 200, 320, 216});
        picker->setDataSource(this);
        picker->setDelegate(this);
        picker->setAccessibilityLabel(QStringLiteral("Time"));
        root->addSubview(picker);
        setView(root);
    }

    // The table learns of a new count by loading: a test that changes `rows` has to call
    // reloadData() afterwards.
    int numberOfRowsInSection(UITableView*, int) override { return rows; }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView* tableView,
                                                           const NSIndexPath& path) override {
        // A cell taken back from the table can still carry its former row's texts and accessory,
        // so all three are set below each time.
        auto cell = tableView->dequeueReusableCellWithIdentifier(QStringLiteral("c"));
        if (!cell) {
            cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Value1,
                                                     QStringLiteral("c"));
        }
        cell->textLabel()->setText(QStringLiteral("Row %1").arg(path.row));
        cell->detailTextLabel()->setText(QStringLiteral("Detail %1").arg(path.row));
        cell->setAccessoryType(path.row == 0 ? UITableViewCellAccessoryType::Checkmark
                                             : UITableViewCellAccessoryType::DisclosureIndicator);
        return cell;
    }
    void didSelectRowAtIndexPath(UITableView*, const NSIndexPath& path) override {
        tapped.push_back(path.row);
    }

    int numberOfComponentsInPickerView(UIPickerView*) override { return 2; }
    int numberOfRowsInComponent(UIPickerView*, int component) override {
        return component == 0 ? 24 : 60;
    }
    std::optional<QString> titleForRow(UIPickerView*, int row, int component) override {
        return component == 0 ? QStringLiteral("%1 h").arg(row) : QStringLiteral("%1 min").arg(row);
    }
    QString accessibilityLabelForComponent(UIPickerView*, int component) override {
        return component == 0 ? QStringLiteral("Hour") : QStringLiteral("Minute");
    }
    // Kept as component first, then row, the other way round from the parameters: wheel 0 turned
    // to row 7 is {0, 7}.
    void didSelectRow(UIPickerView*, int row, int component) override {
        turned.emplace_back(component, row);
    }

    int rows = 3;
    int presses = 0;
    std::vector<int> tapped;
    std::vector<std::pair<int, int>> turned;
    std::shared_ptr<UILabel> label;
    std::shared_ptr<UIButton> button;
    std::shared_ptr<UITextField> field;
    std::shared_ptr<UITableView> table;
    std::shared_ptr<UIPickerView> picker;
};

class AccessibilityTest : public ToolkitTest {
protected:
    // The title set here takes the place of the one from Screen's constructor, and the tests
    // expect the bar to read Start. Events are processed before the tree is asked for, so that
    // showing the window has taken effect.
    void SetUp() override {
        ToolkitTest::SetUp();
        screen = std::make_shared<Screen>();
        navigation = std::make_shared<UINavigationController>(screen);
        screen->setTitle(QStringLiteral("Start"));
        screen->navigationItem()->setRightBarButtonItem(
            std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::Add, [this] { ++adds; }));
        window = std::make_shared<UIWindow>();
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        UITestSupport::processEvents();
        root = accessibleWindow(window.get());
        // A fatal failure here keeps GoogleTest from running the test body, which uses root
        // without a check.
        ASSERT_NE(root, nullptr);
    }

    QAccessibleInterface* node(QAccessible::Role role, const QString& name) {
        return findAccessible(root, role, name);
    }

    // Members are destroyed from the last to the first, so the fixture lets go of the window
    // before the navigation controller and the screen it shows. The root pointer is only borrowed.
    std::shared_ptr<Screen> screen;
    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<UIWindow> window;
    QAccessibleInterface* root = nullptr;
    int adds = 0;
};

// The toolkit's factory must answer for its own views and step aside for other widgets; hence one
// object of each kind is asked, a UIButton from the screen and a bare QPushButton.
TEST_F(AccessibilityTest, TheToolkitsFactoryIsAskedBeforeQtsOwn) {
    // Qt's own factory would make a nameless client of every widget.
    EXPECT_EQ(root->role(), QAccessible::Window);
    QAccessibleInterface* button = accessibleOf(screen->button.get());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->role(), QAccessible::Button);
    EXPECT_EQ(button->text(QAccessible::Name), QStringLiteral("Count"));
    // A widget that is no view still gets Qt's own object.
    QPushButton plain(QStringLiteral("Plain"));
    QAccessibleInterface* qt = QAccessible::queryAccessibleInterface(&plain);
    ASSERT_NE(qt, nullptr);
    EXPECT_EQ(qt->role(), QAccessible::Button);
    EXPECT_EQ(qt->text(QAccessible::Name), QStringLiteral("Plain"));
}

TEST_F(AccessibilityTest, EveryViewHasTheRoleAndNameAPersonExpects) {
    struct Expected {
        QAccessible::Role role;
        QString name;
    };
    // The names come from different places: the title in the bar, the text of a label or button,
    // the accessibility label of the field and the picker, and the delegate for the wheels. Add is
    // given no text in the fixture, so its name has to come from the toolkit.
    const std::vector<Expected> expected = {
        {QAccessible::ToolBar, QStringLiteral("Start")},
        {QAccessible::Button, QStringLiteral("Add")},
        {QAccessible::StaticText, QStringLiteral("Totals")},
        {QAccessible::Button, QStringLiteral("Count")},
        {QAccessible::EditableText, QStringLiteral("Quota")},
        {QAccessible::List, QString()},
        {QAccessible::ListItem, QStringLiteral("Row 0")},
        {QAccessible::Grouping, QStringLiteral("Time")},
        {QAccessible::SpinBox, QStringLiteral("Hour")},
        {QAccessible::SpinBox, QStringLiteral("Minute")},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name.toStdString());
        EXPECT_NE(node(e.role, e.name), nullptr);
    }
    // Nothing in the tree is a nameless filler, and each node's parent
    // lists it among its children.
    for (QAccessibleInterface* n : accessibleNodes(root)) {
        EXPECT_NE(n->role(), QAccessible::Client);
        if (n != root) {
            ASSERT_NE(n->parent(), nullptr) << n->text(QAccessible::Name).toStdString();
            // indexOfChild gives -1 for a node the parent does not list. This catches a tree that
            // can be walked down but not back up.
            EXPECT_GE(n->parent()->indexOfChild(n), 0) << n->text(QAccessible::Name).toStdString();
        }
    }
    // The rows' labels are read as part of their rows, not on their own.
    EXPECT_EQ(accessibleNames(root, QAccessible::StaticText),
              (QStringList{QStringLiteral("Start"), QStringLiteral("Totals")}));
}

// Row 0 has the checkmark and rows 1 and 2 the arrow, so the expectations about the accessory
// compare with i == 0 or i != 0 and check the absence of a mark as well as its presence.
TEST_F(AccessibilityTest, RowsReadTheirTextsAndAccessoryAndPressLikeATap) {
    QAccessibleInterface* list = node(QAccessible::List, QString());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->childCount(), 3);
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface* row = list->child(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(row->role(), QAccessible::ListItem);
        EXPECT_EQ(row->text(QAccessible::Name), QStringLiteral("Row %1").arg(i));
        EXPECT_EQ(row->text(QAccessible::Value), QStringLiteral("Detail %1").arg(i));
        EXPECT_EQ(row->text(QAccessible::Description), QStringLiteral("Detail %1").arg(i));
        EXPECT_EQ(row->state().checked, i == 0);
        EXPECT_EQ(row->state().hasPopup, i != 0);
        // What the desktop's bridge passes on of the arrow.
        EXPECT_EQ(row->state().expandable, i != 0);
        // The outcome of the comparison is what is expected: true for rows 1 and 2, false for row
        // 0, which must describe its press in other words.
        EXPECT_EQ(row->actionInterface()->localizedActionDescription(
                      QAccessibleActionInterface::pressAction()) == "Opens the next screen",
                  i != 0);
        EXPECT_TRUE(row->state().focusable);
        EXPECT_FALSE(row->state().selected);
    }
    ASSERT_TRUE(press(list->child(2)));
    EXPECT_EQ(screen->tapped, std::vector<int>{2});
    EXPECT_TRUE(list->child(2)->state().selected) << "a tap selects the row";
}

TEST_F(AccessibilityTest, ButtonsPressDisabledOnesDoNothingAndHiddenViewsAreInvisible) {
    QAccessibleInterface* button = accessibleOf(screen->button.get());
    EXPECT_EQ(button->actionInterface()->actionNames().front(),
              QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(press(button));
    EXPECT_EQ(screen->presses, 1);

    // The node fetched above stays in use: its state has to follow the button without being asked
    // for anew.
    screen->button->setEnabled(false);
    EXPECT_TRUE(button->state().disabled);
    EXPECT_FALSE(press(button)) << "a disabled button offers no Press";
    EXPECT_EQ(screen->presses, 1);

    ASSERT_TRUE(press(node(QAccessible::Button, QStringLiteral("Add"))));
    EXPECT_EQ(adds, 1) << "the bar's + button is named and pressed";

    screen->label->setHidden(true);
    // The node is reached through the view here, since the search from the root must no longer
    // find it.
    EXPECT_TRUE(accessibleOf(screen->label.get())->state().invisible);
    EXPECT_EQ(node(QAccessible::StaticText, QStringLiteral("Totals")), nullptr)
        << "a hidden view leaves the tree";
}

// Turns one wheel by steps and by number, and the other by its text. The steps go from row 0 to 1,
// 2 and back to 1; then comes row 7, and the text "45 min" has to be matched with a title, which
// gives row 45 of the minutes.
TEST_F(AccessibilityTest, AWheelReadsItsRowAndTurnsByActionAndByValue) {
    QAccessibleInterface* hour = node(QAccessible::SpinBox, QStringLiteral("Hour"));
    ASSERT_NE(hour, nullptr);
    EXPECT_EQ(hour->text(QAccessible::Value), QStringLiteral("0 h"));
    ASSERT_NE(hour->valueInterface(), nullptr);
    EXPECT_EQ(hour->valueInterface()->maximumValue().toInt(), 23);

    ASSERT_TRUE(press(hour, QAccessibleActionInterface::increaseAction()));
    ASSERT_TRUE(press(hour, QAccessibleActionInterface::increaseAction()));
    ASSERT_TRUE(press(hour, QAccessibleActionInterface::decreaseAction()));
    EXPECT_EQ(screen->picker->selectedRowInComponent(0), 1);
    EXPECT_EQ(hour->text(QAccessible::Value), QStringLiteral("1 h"));

    hour->valueInterface()->setCurrentValue(7);
    UITestSupport::processEvents();
    QAccessibleInterface* minute = node(QAccessible::SpinBox, QStringLiteral("Minute"));
    minute->setText(QAccessible::Value, QStringLiteral("45 min"));
    UITestSupport::processEvents();
    const std::vector<std::pair<int, int>> turned = {{0, 1}, {0, 2}, {0, 1}, {0, 7}, {1, 45}};
    EXPECT_EQ(screen->turned, turned) << "each step is the owner's turn of the wheel";
}

// Edits made through the node must reach the UITextField itself. Inserting 120 at position 0 gives
// three characters; the range from 1 to 3, its end left out, is 20; putting 9 in place of the
// first character gives 920.
TEST_F(AccessibilityTest, ATextFieldIsEditableTextWithItsPlaceholder) {
    QAccessibleInterface* field = node(QAccessible::EditableText, QStringLiteral("Quota"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->object(), screen->field->lineEdit());
    EXPECT_EQ(field->text(QAccessible::Description), QStringLiteral("minutes"));
    EXPECT_TRUE(field->state().editable);
    ASSERT_NE(field->editableTextInterface(), nullptr);
    field->editableTextInterface()->insertText(0, QStringLiteral("120"));
    EXPECT_EQ(screen->field->text(), QStringLiteral("120"));
    EXPECT_EQ(field->text(QAccessible::Value), QStringLiteral("120"));
    EXPECT_EQ(field->textInterface()->characterCount(), 3);
    EXPECT_EQ(field->textInterface()->text(1, 3), QStringLiteral("20"));
    field->editableTextInterface()->replaceText(0, 1, QStringLiteral("9"));
    EXPECT_EQ(screen->field->text(), QStringLiteral("920"));
}

TEST_F(AccessibilityTest, AnAlertIsAloneInTheWindowWhileShownAndItsButtonsAnswerIt) {
    // The recorder is declared before the alert that is given its address, so it is destroyed
    // after the test's own hold on the alert has ended.
    struct Recorder : UIAlertViewDelegate {
        std::vector<int> clicks;
        void alertViewClickedButtonAtIndex(UIAlertView*, int index) override {
            clicks.push_back(index);
        }
    } recorder;
    auto alert = std::make_shared<UIAlertView>(
        QStringLiteral("Clear DB"), QStringLiteral("Database cleared"), &recorder,
        QStringLiteral("Cancel"), QStringList{QStringLiteral("OK")});
    // Taken while the button is still in the tree, since the alert takes the screen out of it; the
    // same node is asked again while the alert is up and after it has gone.
    QAccessibleInterface* button = accessibleOf(screen->button.get());
    alert->show();
    UITestSupport::processEvents();

    ASSERT_EQ(root->childCount(), 1);
    QAccessibleInterface* shown = root->child(0);
    EXPECT_EQ(shown->role(), QAccessible::AlertMessage);
    EXPECT_EQ(shown->text(QAccessible::Name), QStringLiteral("Clear DB"));
    EXPECT_EQ(shown->text(QAccessible::Description), QStringLiteral("Database cleared"));
    EXPECT_TRUE(shown->state().modal);
    EXPECT_EQ(accessibleNames(shown, QAccessible::Button),
              (QStringList{QStringLiteral("Cancel"), QStringLiteral("OK")}));
    EXPECT_TRUE(button->state().invisible) << "the screen under the alert is out of reach";
    EXPECT_FALSE(press(button) && screen->presses > 0);

    ASSERT_TRUE(press(findAccessible(shown, QAccessible::Button, QStringLiteral("OK"))));
    // Cancel has index 0 and OK index 1. The press must also close the alert, so that the screen's
    // nodes come back.
    EXPECT_EQ(recorder.clicks, std::vector<int>{1});
    EXPECT_EQ(UITestSupport::currentAlert(), nullptr);
    EXPECT_FALSE(button->state().invisible);
    EXPECT_GT(root->childCount(), 1);
}

TEST_F(AccessibilityTest, AnActionSheetIsADialogWithItsTitleAndButtons) {
    struct Recorder : UIActionSheetDelegate {
        std::vector<int> clicks;
        void actionSheetClickedButtonAtIndex(UIActionSheet*, int index) override {
            clicks.push_back(index);
        }
    } recorder;
    // Cancel is given before the other titles but is expected last among the buttons; the indices
    // start with Both at 0, so Incoming is 1.
    auto sheet = std::make_shared<UIActionSheet>(
        QStringLiteral("Call Type"), &recorder, QStringLiteral("Cancel"), QString(),
        QStringList{QStringLiteral("Both"), QStringLiteral("Incoming")});
    sheet->showInView(screen->view());
    UITestSupport::processEvents();
    ASSERT_EQ(root->childCount(), 1);
    QAccessibleInterface* shown = root->child(0);
    EXPECT_EQ(shown->role(), QAccessible::Dialog);
    EXPECT_EQ(shown->text(QAccessible::Name), QStringLiteral("Call Type"));
    EXPECT_EQ(accessibleNames(shown, QAccessible::Button),
              (QStringList{QStringLiteral("Both"), QStringLiteral("Incoming"),
                           QStringLiteral("Cancel")}));
    ASSERT_TRUE(press(findAccessible(shown, QAccessible::Button, QStringLiteral("Incoming"))));
    EXPECT_EQ(recorder.clicks, std::vector<int>{1});
}

// Each change must be told on the widget a reader knows: the label, the row, the wheel or the
// inner line edit. The layer is switched on before the recorder is made, because Qt passes on no
// events while it is inactive.
TEST_F(AccessibilityTest, ChangesOnScreenAreTold) {
    QAccessible::setActive(true);
    if (!QAccessible::isActive()) {
        // The offscreen platform has none: toolkit_tests_on_x11 runs this.
        GTEST_SKIP() << "this platform has no accessibility layer to tell";
    }
    AccessibleEvents events;
    screen->label->setText(QStringLiteral("Sums"));
    EXPECT_TRUE(events.has(screen->label->widget(), QAccessible::NameChanged));

    UITableViewCell* cell = screen->table->cellForRowAtIndexPath({0, 1});
    ASSERT_NE(cell, nullptr);
    // Loading the same rows again must not announce a new name, or a reader would repeat unchanged
    // rows at each reload.
    screen->table->reloadData();
    UITestSupport::processEvents();
    EXPECT_FALSE(events.has(cell->widget(), QAccessible::NameChanged)) << "nothing changed";
    screen->rows = 2;
    screen->table->reloadData();
    UITestSupport::processEvents();
    // The same row shown anew with other texts.
    cell = screen->table->cellForRowAtIndexPath({0, 1});
    auto* detail = cell->detailTextLabel();
    // Drops what the reload sent, so that the next expectation can only be met by the change of
    // the detail text.
    events.clear();
    // A label inside a row is read as part of it, so the change is told on the row, whose
    // description is the detail text.
    detail->setText(QStringLiteral("Changed"));
    EXPECT_TRUE(events.has(cell->widget(), QAccessible::DescriptionChanged));

    UITestSupport::spinWheel(screen->picker.get(), 1, 2);
    EXPECT_TRUE(events.has(screen->picker->wheelView(1)->widget(), QAccessible::ValueChanged));
    EXPECT_TRUE(events.has(screen->picker->wheelView(1)->widget(), QAccessible::TextUpdated))
        << "the wheel's text, which a reader speaks, is the new row's title";

    screen->field->insertText(QStringLiteral("5"));
    EXPECT_TRUE(events.has(screen->field->lineEdit(), QAccessible::TextInserted) ||
                events.has(screen->field->lineEdit(), QAccessible::TextUpdated));
    // The switch is global to the process, so it is turned off again for the tests that follow.
    QAccessible::setActive(false);
}

}  // namespace

}  // namespace tollmeter::ui::test
