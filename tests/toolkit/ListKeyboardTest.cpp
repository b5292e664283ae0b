/*
 * Sends key events to a window that holds a button, a table of 49 rows and another button, and
 * checks which view has the focus afterwards. The fixture builds the window afresh for each test.
 * pressKey sends single named keys, type sends text with optional time stamps, and focusedName
 * reads the outcome back as an accessibility label. The tests tab into the list first, because the
 * rows they expect are reckoned from the first one. The table draws its rows from the fixture's
 * own list, which a test may change before a reload.
 */
#include <QApplication>
#include <QKeyEvent>

#include <memory>
#include <ostream>
#include <vector>

#include "tests/support/AccessibleTree.h"
#include "tests/toolkit/ToolkitTest.h"
#include "toolkit/UIButton.h"
#include "toolkit/UIFocusSystem.h"
#include "toolkit/UITableView.h"
#include "toolkit/UIWindow.h"

namespace tollmeter::ui::test {

namespace {

using tollmeter::test::pressKey;

// A long list of names, more than a screen holds, between two buttons.
class NameList : public UITableViewDataSource {
public:
    // The position in this vector is the row number, whatever the section. A change here reaches
    // cells already shown only once the table asks for them again, so the rename test calls
    // reloadData after it.
    std::vector<QString> names;

    int numberOfRowsInSection(UITableView*, int) override { return static_cast<int>(names.size()); }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView* table,
                                                           const NSIndexPath& path) override {
        auto cell = table->dequeueReusableCellWithIdentifier(QStringLiteral("Name"));
        if (!cell) {
            cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default,
                                                     QStringLiteral("Name"));
        }
        // Set for reused cells as well as new ones: a dequeued cell still carries the name of the
        // row it showed before.
        cell->textLabel()->setText(names[static_cast<std::size_t>(path.row)]);
        return cell;
    }
};

class ListKeyboardTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        // The order matters to the type-ahead cases. Carla stands before Carl, so "carl" is
        // already satisfied by Carla, and Adam stands after Anna, so "a" typed on Anna has a row
        // to move on to.
        list.names = {"Anna", "Ben", "Carla", "Carl", "Chris", "Dana", "Adam", "Eve"};
        // Gives Number 1 to Number 40 in rows 8 to 47, which leaves Zoe in row 48, far below what
        // the table shows at first.
        for (int i = 0; i < 40; ++i) {
            list.names.push_back(QStringLiteral("Number %1").arg(i + 1));
        }
        list.names.push_back(QStringLiteral("Zoe"));
        window = std::make_shared<UIWindow>();
        above = std::make_shared<UIButton>(UIButtonType::RoundedRect, CGRect{20, 24, 280, 40});
        above->setTitle(QStringLiteral("Edit"));
        table = std::make_shared<UITableView>(CGRect{0, 70, 320, 340});
        table->setDataSource(&list);
        below = std::make_shared<UIButton>(UIButtonType::RoundedRect, CGRect{20, 420, 280, 40});
        below->setTitle(QStringLiteral("Done"));
        // The order of adding agrees with the order down the screen, so Edit, list, Done is the
        // expected Tab order by either measure.
        window->addSubview(above);
        window->addSubview(table);
        window->addSubview(below);
        window->makeKeyAndVisible();
        UITestSupport::processEvents();
    }

    // Rows answer with their name and buttons with their title, so one string tells both where the
    // focus is and on which row. With nothing focused the result is an empty string, which matches
    // none of the expected names.
    static QString focusedName() {
        UIView* view = UIFocusSystem::focusedView();
        return view != nullptr ? view->accessibilityLabel() : QString();
    }

    // Characters typed as the keyboard sends them: a key with its text,
    // stamped from the time given on, a step apart (none: unstamped).
    void type(const QString& text, quint64 at = 0, quint64 step = 100) {
        for (const QChar c : text) {
            // Letters map onto Qt's key codes through their capital: "c" gives Key_A + 2, which is
            // Key_C. Other characters use their own code, which fits the Space and the digits, as
            // Qt numbers those keys by their ASCII values. Only the letters A to Z work here, not
            // accented ones.
            const int key = c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A')
                                         : static_cast<int>(c.unicode());
            const Qt::KeyboardModifiers modifiers =
                c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
            QWidget* target = window->widget()->focusWidget();
            // A failure here leaves only this helper, and the calling test runs on to its own
            // expectations.
            ASSERT_NE(target, nullptr);
            QKeyEvent down(QEvent::KeyPress, key, modifiers, QString(c));
            down.setTimestamp(at);
            QApplication::sendEvent(target, &down);
            QKeyEvent up(QEvent::KeyRelease, key, modifiers, QString(c));
            up.setTimestamp(at);
            // Zero means unstamped and has to stay zero; adding the step would turn the second
            // character into a stamped key. With 50000 and a step of 100, "ch" is stamped 50000
            // and 50100.
            at = at != 0 ? at + step : 0;
            // The focus widget is looked up again, so the release goes to whichever widget holds
            // the focus after the press.
            QApplication::sendEvent(window->widget()->focusWidget(), &up);
            UITestSupport::processEvents();
        }
    }

    // The table is given a plain pointer to this list. Members are destroyed in reverse order, so
    // the list has to stay declared before the window and the table in order to outlive them.
    NameList list;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIButton> above;
    std::shared_ptr<UITableView> table;
    std::shared_ptr<UIButton> below;
};

TEST_F(ListKeyboardTest, TabStopsOnceInTheListAndTheArrowsMoveInsideIt) {
    QStringList reached;
    for (int i = 0; i < 4; ++i) {
        pressKey(window.get(), Qt::Key_Tab);
        reached << focusedName();
    }
    EXPECT_EQ(reached, (QStringList{"Edit", "Anna", "Done", "Edit"}))
        << "the list is one stop, entered at its first row";

    // The fourth Tab above ended on Edit, so this one enters the list at Anna, and two steps down
    // pass Ben to reach Carla.
    pressKey(window.get(), Qt::Key_Tab);
    pressKey(window.get(), Qt::Key_Down);
    pressKey(window.get(), Qt::Key_Down);
    EXPECT_EQ(focusedName(), QStringLiteral("Carla"));
    pressKey(window.get(), Qt::Key_Tab);
    EXPECT_EQ(focusedName(), QStringLiteral("Done")) << "Tab leaves the list from any row";
    pressKey(window.get(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focusedName(), QStringLiteral("Carla")) << "back on the row it left";

    pressKey(window.get(), Qt::Key_End);
    EXPECT_EQ(focusedName(), QStringLiteral("Zoe"));
    // Rows count from 0, so the last of the 49 names is row 48. Its top and bottom must both lie
    // within the table's bounds, which rules out a row that is only partly in sight.
    const CGRect last = table->rectForRowAtIndexPath({0, static_cast<int>(list.names.size()) - 1});
    EXPECT_GE(last.y, table->bounds().y) << "the last row scrolled into sight";
    EXPECT_LE(last.maxY(), table->bounds().maxY());
    pressKey(window.get(), Qt::Key_Tab);
    pressKey(window.get(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focusedName(), QStringLiteral("Zoe")) << "a row far down is kept too";

    // Scrolled away from the row it had, the list is entered at a row in
    // sight.
    pressKey(window.get(), Qt::Key_Tab);
    // Done has the focus at this point, so the scroll moves the list without moving the focus. The
    // remembered row, Zoe, is then out of sight, and going back must choose Anna instead.
    table->setContentOffset({0, 0}, false);
    UITestSupport::processEvents();
    pressKey(window.get(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focusedName(), QStringLiteral("Anna"));
}

TEST_F(ListKeyboardTest, ARowRenamedOutOfSightIsFoundByItsNewNameAfterTheReload) {
    pressKey(window.get(), Qt::Key_Tab);
    pressKey(window.get(), Qt::Key_Tab);
    // Brings the last row into view once under its old name, so that a name remembered from that
    // visit would show up as a wrong match after the reload.
    type(QStringLiteral("z"));
    ASSERT_EQ(focusedName(), QStringLiteral("Zoe"));
    pressKey(window.get(), Qt::Key_Home);
    ASSERT_EQ(focusedName(), QStringLiteral("Anna"));
    list.names.back() = QStringLiteral("Yara");
    table->reloadData();
    UITestSupport::processEvents();
    // Puts the focus on a known view after the reload, so the next Tab enters the list whatever
    // the reload did to the focus.
    UIFocusSystem::focus(above.get());
    pressKey(window.get(), Qt::Key_Tab);
    pressKey(window.get(), Qt::Key_Home);
    ASSERT_EQ(focusedName(), QStringLiteral("Anna"));
    type(QStringLiteral("z"));
    EXPECT_EQ(focusedName(), QStringLiteral("Anna")) << "no Zoe any more";
    // Keeps the two letters apart: "z" and "y" taken as one run would be "zy", which no name
    // starts with, and Yara would not be found.
    pressKey(window.get(), Qt::Key_Home);
    type(QStringLiteral("y"));
    EXPECT_EQ(focusedName(), QStringLiteral("Yara"));
}

TEST_F(ListKeyboardTest, APauseInTheTypingStartsTheNameAgain) {
    pressKey(window.get(), Qt::Key_Tab);
    pressKey(window.get(), Qt::Key_Tab);
    // Keys stamped by the window system: "c", "h" a tenth of a second
    // apart, then "d" two seconds later.
    type(QStringLiteral("ch"), 50000);
    ASSERT_EQ(focusedName(), QStringLiteral("Chris"));
    // The "h" was stamped 50100, so this comes 2000 later and counts as a pause. The "a" at 52200
    // follows by only 100 and joins the "d".
    type(QStringLiteral("d"), 52100);
    EXPECT_EQ(focusedName(), QStringLiteral("Dana")) << "a new name, not \"chd\"";
    type(QStringLiteral("a"), 52200);
    EXPECT_EQ(focusedName(), QStringLiteral("Dana")) << "\"da\" is still Dana";
    // A Space after a pause presses the row rather than joining a name.
    type(QStringLiteral("e"), 60000);
    ASSERT_EQ(focusedName(), QStringLiteral("Eve"));
    auto* cell = dynamic_cast<UITableViewCell*>(UIFocusSystem::focusedView());
    ASSERT_NE(cell, nullptr);
    // Stamped 100 after the "e", so it extends the run to "e " and must not select the row. The
    // second Space comes 4900 later and starts afresh.
    type(QStringLiteral(" "), 60100);
    EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt) << "within the run: part of the name";
    type(QStringLiteral(" "), 65000);
    EXPECT_EQ(table->indexPathForSelectedRow(), table->indexPathForCell(cell))
        << "after it: a press";
}

struct TypeAhead {
    const char* typed;
    const char* reached;
};

// GoogleTest finds this by its name and signature and uses it to print the parameter. The suite
// below passes no name generator, so its tests are merely numbered and this text tells them apart.
void PrintTo(const TypeAhead& run, std::ostream* out) {
    *out << '"' << run.typed << "\" reaches " << run.reached;
}

class ListTypeAheadTest : public ListKeyboardTest,
                          public ::testing::WithParamInterface<TypeAhead> {};

TEST_P(ListTypeAheadTest, LettersMoveToTheRowWhoseNameStartsWithThem) {
    pressKey(window.get(), Qt::Key_Tab);
    pressKey(window.get(), Qt::Key_Tab);
    // Every case is worked out from Anna, so a different starting row would make the table of
    // cases meaningless.
    ASSERT_EQ(focusedName(), QStringLiteral("Anna"));
    type(QString::fromUtf8(GetParam().typed));
    EXPECT_EQ(focusedName(), QString::fromUtf8(GetParam().reached));
    UIView* focused = UIFocusSystem::focusedView();
    ASSERT_NE(focused, nullptr);
    // The cell's bounds are in its own coordinates and have to be converted to the table's before
    // they can be compared with the table's bounds.
    const CGRect shown = focused->convertRectToView(focused->bounds(), table.get());
    EXPECT_GE(shown.y, table->bounds().y) << "the row is in sight";
    EXPECT_LE(shown.maxY(), table->bounds().maxY());
}

// A first letter looks beyond the current row, while a longer run may stay on it: "c" goes from
// Anna to Carla, and "ca", "car" and "carl" all still fit Carla. A repeated letter steps on
// instead, so "cc" reaches Carl. "number 4" stops at Number 4 because that row comes before Number
// 40, and one more "0" moves on.
INSTANTIATE_TEST_SUITE_P(
    Names, ListTypeAheadTest,
    ::testing::Values(TypeAhead{"c", "Carla"},  // the next row with the letter
                      TypeAhead{"cc", "Carl"},  // the same letter again: the one after
                      TypeAhead{"ccc", "Chris"}, TypeAhead{"car", "Carla"},
                      TypeAhead{"carl", "Carla"}, TypeAhead{"ch", "Chris"},
                      TypeAhead{"a", "Adam"},   // from Anna on, past it
                      TypeAhead{"aa", "Anna"},  // round the list
                      TypeAhead{"E", "Eve"},    // whatever the case
                      TypeAhead{"z", "Zoe"},    // a row out of sight
                      TypeAhead{"n", "Number 1"}, TypeAhead{"nn", "Number 2"},
                      TypeAhead{"number 4", "Number 4"},  // a Space within the name
                      TypeAhead{"number 40", "Number 40"},
                      TypeAhead{"x", "Anna"},    // no such row: it stays
                      TypeAhead{"bx", "Ben"}));  // a run that stops matching stays

}  // namespace

}  // namespace tollmeter::ui::test
