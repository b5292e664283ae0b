/*
 * Builds small view trees in a window, then reads them back through Qt's accessibility interfaces
 * as a screen reader would. One parameterised suite turns labels placed by coordinates into a
 * table and checks rows, columns, headers and descriptions; another checks which text names a list
 * row and which describes it. Two plain tests cover a table without cells and elements that stand
 * for rows drawn as separate views. In all of them the window is made key and visible and pending
 * events are processed before an accessible interface is fetched.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QAccessible>
#include <QStringList>

#include "tests/support/AccessibleTree.h"
#include "tests/toolkit/ToolkitTest.h"
#include "toolkit/UIAccessibilityElement.h"
#include "toolkit/UIAccessibleView.h"
#include "toolkit/UIFocusSystem.h"
#include "toolkit/UIImageView.h"
#include "toolkit/UILabel.h"
#include "toolkit/UITableViewCell.h"
#include "toolkit/UIWindow.h"

namespace tollmeter::ui::test {

namespace {

using tollmeter::test::accessibleOf;
using tollmeter::test::accessibleWindow;
using tollmeter::test::findAccessible;
using tollmeter::test::pressKey;

// --- A grid of labels read as a table ------------------------------------------------

// A label of the grid: its text, where it lies, what a screen reader takes
// it for (shown: false leaves it out of the tree).
struct Piece {
    const char* text;
    // Position inside the table view, not the window. Labels are 70 by 30, so columns 80 apart
    // leave a gap of 10 and rows 30 apart touch.
    double x;
    double y;
    UIAccessibilityRole role;
    bool shown = true;
};

// What the reader finds of one cell.
struct Reading {
    // Doubles as the search key for the cell, so within one case it has to be unique among the
    // cells.
    const char* text;
    // Counts from zero over the lines that hold cells; a line of headers takes no number. With
    // headers at y 0 and cells at 30 and 60, the cell at 60 is in row 1.
    int row;
    int column;
    QStringList columnHeaders;
    // The name of the row's first cell, then the column header, joined by a comma. A part that
    // does not exist, or that would be the cell itself, drops out.
    const char* description;
};

struct GridCase {
    // Becomes the suffix of the test's name, so GoogleTest needs it unique in the suite and made
    // of letters, digits and underscores.
    const char* name;
    std::vector<Piece> pieces;
    int rows;
    int columns;
    std::vector<Reading> readings;
};

constexpr auto kCell = UIAccessibilityRole::Cell;
constexpr auto kHeader = UIAccessibilityRole::ColumnHeader;
constexpr auto kItem = UIAccessibilityRole::ListItem;

// Builds the table of the current GridCase before the test body runs, so the body has nothing to
// do but read it.
class AccessibleTableTest : public ToolkitTest, public ::testing::WithParamInterface<GridCase> {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        window = std::make_shared<UIWindow>();
        // Moved away from the window's corner: the table works in the
        // window's points wherever its view lies.
        table = std::make_shared<UIView>(CGRect{5, 40, 310, 300});
        table->setAccessibilityRole(UIAccessibilityRole::Table);
        window->addSubview(table);
        for (const Piece& piece : GetParam().pieces) {
            auto label = std::make_shared<UILabel>(CGRect{piece.x, piece.y, 70, 30});
            label->setText(QString::fromUtf8(piece.text));
            label->setAccessibilityRole(piece.role);
            // A piece that is not shown still becomes a subview. The case thus tests a view that
            // exists but is out of the accessibility tree, not a missing one.
            label->setAccessibilityElementsHidden(!piece.shown);
            table->addSubview(label);
        }
        window->makeKeyAndVisible();
        UITestSupport::processEvents();
        root = accessibleWindow(window.get());
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so the body may
        // use root without checking it again.
        ASSERT_NE(root, nullptr);
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIView> table;
    // Borrowed from the accessibility layer; the fixture does not delete it.
    QAccessibleInterface* root = nullptr;
};

// Checks the mapping both ways: from a cell to its row and column, and from that row and column
// back to the cell. Cells not listed in the readings are covered by the row and column counts
// alone.
TEST_P(AccessibleTableTest, CellsTakeTheirRowsColumnsAndHeadersFromWhereTheyLie) {
    QAccessibleInterface* grid = accessibleOf(table.get());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->role(), QAccessible::Table);
    QAccessibleTableInterface* tableInterface = grid->tableInterface();
    ASSERT_NE(tableInterface, nullptr);
    EXPECT_EQ(tableInterface->rowCount(), GetParam().rows);
    EXPECT_EQ(tableInterface->columnCount(), GetParam().columns);
    for (const Reading& reading : GetParam().readings) {
        // Puts the cell's text into any failure message of this pass; without it a failure in the
        // loop would not tell which reading broke.
        SCOPED_TRACE(reading.text);
        const QString text = QString::fromUtf8(reading.text);
        QAccessibleInterface* cell = findAccessible(root, QAccessible::Cell, text);
        ASSERT_NE(cell, nullptr);
        QAccessibleTableCellInterface* place = cell->tableCellInterface();
        ASSERT_NE(place, nullptr);
        EXPECT_EQ(place->rowIndex(), reading.row);
        EXPECT_EQ(place->columnIndex(), reading.column);
        // Compares the objects behind the interfaces rather than the interface pointers, so the
        // check is about the view and not about which wrapper was handed out.
        EXPECT_EQ(place->table()->object(), grid->object());
        QStringList headers;
        for (QAccessibleInterface* header : place->columnHeaderCells()) {
            EXPECT_EQ(header->role(), QAccessible::ColumnHeader);
            headers << header->text(QAccessible::Name);
        }
        // The lists are compared in order, and an empty expected list also proves that no header
        // was found.
        EXPECT_EQ(headers, reading.columnHeaders);
        EXPECT_EQ(cell->text(QAccessible::Description), QString::fromUtf8(reading.description));
        QAccessibleInterface* found = tableInterface->cellAt(reading.row, reading.column);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->object(), cell->object());
    }
}

// In the first case "4" lies at x 160, y 60: third column, second line of cells, so row 1, column
// 2. "Out" shares its x and "Feb" opens its row, giving "Feb, Out"; "Feb" itself gets just
// "Month". In the header-below case "H" at y 30 neither heads "b" at y 0 nor adds a row. In the
// last case the table's x of 5 makes the edges 85.2, 84.9 and 85.3, which all round to 85.
INSTANTIATE_TEST_SUITE_P(
    Layouts, AccessibleTableTest,
    ::testing::Values(
        GridCase{"HeadersAboveNameTheColumnsTheFirstCellTheRow",
                 {{"Month", 0, 0, kHeader},
                  {"In", 80, 0, kHeader},
                  {"Out", 160, 0, kHeader},
                  {"Jan", 0, 30, kCell},
                  {"1", 80, 30, kCell},
                  {"2", 160, 30, kCell},
                  {"Feb", 0, 60, kCell},
                  {"3", 80, 60, kCell},
                  {"4", 160, 60, kCell}},
                 2,
                 3,
                 {{"4", 1, 2, {"Out"}, "Feb, Out"},
                  {"1", 0, 1, {"In"}, "Jan, In"},
                  {"Feb", 1, 0, {"Month"}, "Month"}}},
        // Rows of their own above the grid (a range read as items) make
        // neither a row nor a column of it.
        GridCase{"ItemsAboveTheHeadersAreNoRows",
                 {{"From", 10, 0, kItem},
                  {"Month", 0, 40, kHeader},
                  {"In", 80, 40, kHeader},
                  {"Jan", 0, 70, kCell},
                  {"1", 80, 70, kCell}},
                 1,
                 2,
                 {{"1", 0, 1, {"In"}, "Jan, In"}}},
        GridCase{"AHeaderBelowACellDoesNotHeadIt",
                 {{"a", 0, 0, kCell}, {"b", 80, 0, kCell}, {"H", 80, 30, kHeader}},
                 1,
                 2,
                 {{"b", 0, 1, {}, "a"}}},
        // A cell out of the tree leaves its place empty; a column of only
        // such cells is no column.
        GridCase{"CellsOutOfTheTreeAreNoCells",
                 {{"Month", 0, 0, kHeader},
                  {"In", 80, 0, kHeader},
                  {"Jan", 0, 30, kCell},
                  {"1", 80, 30, kCell},
                  {"x", 160, 30, kCell, false},
                  {"Feb", 0, 60, kCell},
                  {"y", 80, 60, kCell, false}},
                 2,
                 2,
                 {{"Feb", 1, 0, {"Month"}, "Month"}, {"1", 0, 1, {"In"}, "Jan, In"}}},
        // Edges that round to the same point are one column (layouts by division).
        GridCase{"NearlyEqualEdgesAreOneColumn",
                 {{"In", 80.2, 0, kHeader}, {"1", 79.9, 30, kCell}, {"2", 80.3, 60, kCell}},
                 2,
                 1,
                 {{"2", 1, 0, {"In"}, "In"}}}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// Covers the two ends of the table code: a table without cells still offers a table interface,
// which answers 0, null or an empty string, while a label with the Cell role but no table around
// it offers no cell interface and gets no description.
TEST_F(ToolkitTest, ATableWithNoCellsHasNoRowsAndACellOutsideATableIsNoCell) {
    auto window = std::make_shared<UIWindow>();
    auto empty = std::make_shared<UIView>(CGRect{0, 0, 320, 100});
    empty->setAccessibilityRole(UIAccessibilityRole::Table);
    window->addSubview(empty);
    auto loose = std::make_shared<UILabel>(CGRect{0, 120, 100, 30});
    loose->setText(QStringLiteral("alone"));
    loose->setAccessibilityRole(UIAccessibilityRole::Cell);
    window->addSubview(loose);
    window->makeKeyAndVisible();
    UITestSupport::processEvents();
    QAccessibleInterface* grid = accessibleOf(empty.get());
    ASSERT_NE(grid->tableInterface(), nullptr);
    EXPECT_EQ(grid->tableInterface()->rowCount(), 0);
    EXPECT_EQ(grid->tableInterface()->cellAt(0, 0), nullptr);
    EXPECT_EQ(grid->tableInterface()->columnDescription(0), QString());
    QAccessibleInterface* cell = accessibleOf(loose.get());
    EXPECT_EQ(cell->tableCellInterface(), nullptr);
    EXPECT_EQ(cell->text(QAccessible::Description), QString());
}

// --- A row's icons and labels ----------------------------------------------------------

struct RowCase {
    const char* name;
    // Empty texts are set on the views like any others, so those cases test a label that is there
    // but blank.
    const char* text;
    const char* detail;
    // The image view is added even when this is empty; an icon without a label must then leave no
    // stray comma in the description.
    const char* icon;
    const char* readName;
    // The detail comes first and the icon second, joined by a comma; whatever already serves as
    // the name is not repeated.
    const char* readDescription;
};

class RowTextsTest : public ToolkitTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(RowTextsTest, IconsDescribeARowAndNameItOnlyWithoutALabel) {
    auto window = std::make_shared<UIWindow>();
    auto cell =
        std::make_shared<UITableViewCell>(UITableViewCellStyle::Value1, QStringLiteral("c"));
    cell->setFrame({0, 0, 320, 44});
    cell->textLabel()->setText(QString::fromUtf8(GetParam().text));
    cell->detailTextLabel()->setText(QString::fromUtf8(GetParam().detail));
    auto icon = std::make_shared<UIImageView>(CGRect{2, 0, 24, 24});
    icon->setAccessibilityLabel(QString::fromUtf8(GetParam().icon));
    cell->contentView()->addSubview(icon);
    window->addSubview(cell);
    window->makeKeyAndVisible();
    UITestSupport::processEvents();
    QAccessibleInterface* row = accessibleOf(cell.get());
    ASSERT_NE(row, nullptr);
    // The test sets no role, so the cell has to report itself as a list item even outside a table
    // view.
    EXPECT_EQ(row->role(), QAccessible::ListItem);
    EXPECT_EQ(row->text(QAccessible::Name), QString::fromUtf8(GetParam().readName));
    EXPECT_EQ(row->text(QAccessible::Description), QString::fromUtf8(GetParam().readDescription));
}

// "Mei Tan" with detail "2m 5s" and icon "Incoming" reads as name "Mei Tan", description "2m 5s,
// Incoming". With both texts blank the icon moves up to be the name and the description stays
// empty.
INSTANTIATE_TEST_SUITE_P(Rows, RowTextsTest,
                         ::testing::Values(
                             // An icon first in reading order (left of the text, on its line)
                             // still does not name the row.
                             RowCase{"IconBesideATextAndADetail", "Mei Tan", "2m 5s", "Incoming",
                                     "Mei Tan", "2m 5s, Incoming"},
                             RowCase{"IconBesideATextAlone", "Mei Tan", "", "Incoming", "Mei Tan",
                                     "Incoming"},
                             RowCase{"IconAlone", "", "", "Incoming", "Incoming", ""},
                             RowCase{"NoIconText", "Mei Tan", "2m 5s", "", "Mei Tan", "2m 5s"}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// --- A stand-in for a row drawn as separate views -------------------------------------

TEST_F(ToolkitTest, AnElementStandsForItsRowInTheTreeAndInTheFocusOrder) {
    auto window = std::make_shared<UIWindow>();
    auto list = std::make_shared<UIView>(CGRect{0, 20, 320, 200});
    list->setAccessibilityRole(UIAccessibilityRole::List);
    window->addSubview(list);
    std::vector<std::shared_ptr<UIAccessibilityElement>> rows;
    for (int i = 0; i < 2; ++i) {
        // The element is an ordinary subview with a frame in the list's coordinates: row 0 spans y
        // 0 to 30, row 1 spans 30 to 60.
        auto row = std::make_shared<UIAccessibilityElement>(CGRect{0, 30.0 * i, 320, 30});
        // The label is read back below as the accessible name, the value as the description.
        row->setAccessibilityLabel(QStringLiteral("Row %1").arg(i));
        row->setAccessibilityValue(QStringLiteral("%1m").arg(i));
        list->addSubview(row);
        // What the row draws, left out of the tree.
        auto drawn = std::make_shared<UILabel>(CGRect{10, 30.0 * i, 100, 30});
        drawn->setText(QStringLiteral("Row %1").arg(i));
        drawn->setAccessibilityElementsHidden(true);
        // The list ends up with four subviews, elements and drawn labels by turns, but two
        // accessible children.
        list->addSubview(drawn);
        rows.push_back(row);
    }
    window->makeKeyAndVisible();
    UITestSupport::processEvents();
    QAccessibleInterface* second = accessibleOf(rows[1].get());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->role(), QAccessible::ListItem);
    EXPECT_EQ(second->text(QAccessible::Name), QStringLiteral("Row 1"));
    EXPECT_EQ(second->text(QAccessible::Description), QStringLiteral("1m"));
    EXPECT_EQ(second->parent()->object(), accessibleOf(list.get())->object());
    EXPECT_EQ(accessibleOf(list.get())->childCount(), 2) << "the drawn labels are not read";
    EXPECT_EQ(second->rect(), UIAccessibleView::screenRect(rows[1].get()));
    EXPECT_TRUE(second->state().focusable);
    // Tab goes from row to row, as from control to control.
    pressKey(window.get(), Qt::Key_Tab);
    EXPECT_EQ(UIFocusSystem::focusedView(), rows[0].get());
    pressKey(window.get(), Qt::Key_Tab);
    // The drawn label of row 0 sits between the two elements in subview order, so this also shows
    // that Tab passes over it.
    EXPECT_EQ(UIFocusSystem::focusedView(), rows[1].get());
    // Asks for the state again because QAccessible::State is a snapshot by value; one taken before
    // the key presses would not show the focus.
    EXPECT_TRUE(second->state().focused);
}

}  // namespace

}  // namespace tollmeter::ui::test
