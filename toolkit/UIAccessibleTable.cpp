/*
 * Answers Qt's table and cell questions by measuring where the views lie, as no model of rows and
 * columns exists. A question about a table builds a Grid from the table's child objects; one about
 * a cell first climbs to its table with tableOf and then looks itself up in that table's Grid.
 * Nothing is kept between calls, so answers follow the layout, but the Grid's view pointers are
 * meant for a single call. A null view or table gives an empty Grid, from which lookups return -1
 * or null.
 */
#include "toolkit/UIAccessibleTable.h"

#include <algorithm>
#include <cmath>

#include "toolkit/UIAccessibility.h"
#include "toolkit/UIAccessibleView.h"
#include "toolkit/UIView.h"
#include "toolkit/UIViewHost.h"

namespace tollmeter::ui {

namespace {

bool isCellRole(UIAccessibilityRole role) {
    return role == UIAccessibilityRole::Cell || role == UIAccessibilityRole::ColumnHeader;
}

// One common space makes edges comparable between cells that have different superviews.
CGRect windowRect(const UIView* view) {
    return view->convertRectToView(view->bounds(), nullptr);
}

// Edges closer than half a point are one.
int indexOf(const std::vector<double>& edges, double edge) {
    // Exact comparison of doubles works here because addEdge stores its edges rounded in the same
    // way.
    const auto it = std::find(edges.begin(), edges.end(), std::round(edge));
    return it == edges.end() ? -1 : static_cast<int>(it - edges.begin());
}

void addEdge(std::vector<double>& edges, double edge) {
    // Tops of 10.2 and 10.4 both become 10 and share a row, while 10.6 becomes 11 and makes
    // another.
    const double rounded = std::round(edge);
    if (std::find(edges.begin(), edges.end(), rounded) == edges.end()) {
        edges.push_back(rounded);
    }
}

QAccessibleInterface* interfaceOf(UIView* view) {
    return view != nullptr ? QAccessible::queryAccessibleInterface(UIAccessibility::objectFor(view))
                           : nullptr;
}

QString nameOf(const UIView* view) {
    return view != nullptr ? view->accessibilityLabel().simplified() : QString();
}

}  // namespace

// The owner is kept as a plain pointer and asked for its view at each question, so it must outlive
// this object.
UIAccessibleTable::UIAccessibleTable(const UIAccessibleView* owner) : m_owner(owner) {}

UIView* UIAccessibleTable::view() const {
    return m_owner->view();
}

bool UIAccessibleTable::isTable() const {
    const UIView* v = view();
    return v != nullptr && v->accessibilityRole() == UIAccessibilityRole::Table;
}

bool UIAccessibleTable::isCell() const {
    const UIView* v = view();
    return v != nullptr && isCellRole(v->accessibilityRole()) && tableOf(v) != nullptr;
}

UIView* UIAccessibleTable::tableOf(const UIView* cell) {
    for (UIView* up = cell->superview(); up != nullptr; up = up->superview()) {
        if (up->accessibilityRole() == UIAccessibilityRole::Table) {
            // The search ends at the nearest table, even when that one is hidden or taken in by an
            // element above it; a table further out is not tried.
            return UIAccessibility::nodeFor(up) == up ? up : nullptr;
        }
    }
    return nullptr;
}

UIAccessibleTable::Grid UIAccessibleTable::gridOf(UIView* table) {
    Grid grid;
    if (table == nullptr) {
        return grid;
    }
    // Going through childObjects keeps the grid to what the accessible tree shows: hidden cells
    // make no row or column.
    for (QObject* object : UIAccessibility::childObjects(table)) {
        // The editor of a text field is no view host and is skipped here.
        auto* host = dynamic_cast<UIViewHost*>(object);
        UIView* child = host != nullptr ? host->view() : nullptr;
        if (child == nullptr) {
            continue;
        }
        const UIAccessibilityRole role = child->accessibilityRole();
        if (!isCellRole(role)) {
            continue;
        }
        const CGRect r = windowRect(child);
        // Headers add a left edge as well, so a column with a header but no cells still counts;
        // only cells add a top edge.
        addEdge(grid.lefts, r.x);
        if (role == UIAccessibilityRole::ColumnHeader) {
            grid.headers.push_back(child);
        } else {
            addEdge(grid.tops, r.y);
            grid.cells.push_back(child);
        }
    }
    // An index is a position in these lists, so they must be sorted before any lookup. With left
    // edges 0, 120 and 240, a cell at 120.3 is in column 1.
    std::sort(grid.lefts.begin(), grid.lefts.end());
    std::sort(grid.tops.begin(), grid.tops.end());
    return grid;
}

int UIAccessibleTable::Grid::columnOf(const UIView* view) const {
    return indexOf(lefts, windowRect(view).x);
}

int UIAccessibleTable::Grid::rowOf(const UIView* view) const {
    return indexOf(tops, windowRect(view).y);
}

// Gaps in the grid and indexes out of range give null. If two cells share a place, the first in
// the order of childObjects is returned.
UIView* UIAccessibleTable::Grid::at(int row, int column) const {
    for (UIView* cell : cells) {
        if (rowOf(cell) == row && columnOf(cell) == column) {
            return cell;
        }
    }
    return nullptr;
}

UIView* UIAccessibleTable::Grid::headerOf(int column) const {
    for (UIView* header : headers) {
        if (columnOf(header) == column) {
            return header;
        }
    }
    return nullptr;
}

QString UIAccessibleTable::headersText() const {
    UIView* v = view();
    if (v == nullptr || v->accessibilityRole() != UIAccessibilityRole::Cell) {
        return {};
    }
    QStringList parts;
    // The row header goes before the column headers, and a cell without a shown table gets
    // neither.
    for (QAccessibleInterface* header : rowHeaderCells()) {
        parts << header->text(QAccessible::Name);
    }
    for (QAccessibleInterface* header : columnHeaderCells()) {
        parts << header->text(QAccessible::Name);
    }
    // Empty names are dropped so that they leave no stray separators in the joined text.
    parts.removeAll(QString());
    return parts.join(QStringLiteral(", "));
}

QAccessibleInterface* UIAccessibleTable::caption() const {
    return nullptr;
}

QAccessibleInterface* UIAccessibleTable::summary() const {
    return nullptr;
}

QAccessibleInterface* UIAccessibleTable::cellAt(int row, int column) const {
    // Headers cannot be reached by row and column; they are found through columnHeaderCells or the
    // table's children.
    return interfaceOf(gridOf(view()).at(row, column));
}

int UIAccessibleTable::selectedCellCount() const {
    return 0;
}

QList<QAccessibleInterface*> UIAccessibleTable::selectedCells() const {
    return {};
}

QString UIAccessibleTable::columnDescription(int column) const {
    return nameOf(gridOf(view()).headerOf(column));
}

QString UIAccessibleTable::rowDescription(int row) const {
    // The row is described by its cell in the leftmost column; where that place is empty, so is
    // the description.
    return nameOf(gridOf(view()).at(row, 0));
}

int UIAccessibleTable::selectedColumnCount() const {
    return 0;
}

int UIAccessibleTable::selectedRowCount() const {
    return 0;
}

int UIAccessibleTable::columnCount() const {
    return static_cast<int>(gridOf(view()).lefts.size());
}

int UIAccessibleTable::rowCount() const {
    return static_cast<int>(gridOf(view()).tops.size());
}

QList<int> UIAccessibleTable::selectedColumns() const {
    return {};
}

QList<int> UIAccessibleTable::selectedRows() const {
    return {};
}

bool UIAccessibleTable::isColumnSelected(int) const {
    return false;
}

bool UIAccessibleTable::isRowSelected(int) const {
    return false;
}

// This and the three calls after it refuse by returning false and change nothing.
bool UIAccessibleTable::selectRow(int) {
    return false;
}

bool UIAccessibleTable::selectColumn(int) {
    return false;
}

bool UIAccessibleTable::unselectRow(int) {
    return false;
}

bool UIAccessibleTable::unselectColumn(int) {
    return false;
}

// There is nothing to update, as the layout is measured anew at each question.
void UIAccessibleTable::modelChange(QAccessibleTableModelChangeEvent*) {}

bool UIAccessibleTable::isSelected() const {
    return false;
}

QList<QAccessibleInterface*> UIAccessibleTable::columnHeaderCells() const {
    UIView* v = view();
    if (v == nullptr || v->accessibilityRole() != UIAccessibilityRole::Cell) {
        return {};
    }
    const Grid grid = gridOf(tableOf(v));
    const int column = grid.columnOf(v);
    const double top = windowRect(v).y;
    QList<QAccessibleInterface*> headers;
    for (UIView* header : grid.headers) {
        // Only headers strictly above the cell count, and several stacked over one column are all
        // returned. A header with its top at 40 serves a cell at 80, but not one at 20.
        if (grid.columnOf(header) == column && windowRect(header).y < top) {
            if (QAccessibleInterface* found = interfaceOf(header)) {
                headers << found;
            }
        }
    }
    return headers;
}

QList<QAccessibleInterface*> UIAccessibleTable::rowHeaderCells() const {
    UIView* v = view();
    if (v == nullptr || v->accessibilityRole() != UIAccessibilityRole::Cell) {
        return {};
    }
    const Grid grid = gridOf(tableOf(v));
    UIView* first = grid.at(grid.rowOf(v), 0);
    // A cell of the first column would be its own row header, so it has none.
    if (first == nullptr || first == v) {
        return {};
    }
    QAccessibleInterface* found = interfaceOf(first);
    return found != nullptr ? QList<QAccessibleInterface*>{found} : QList<QAccessibleInterface*>{};
}

int UIAccessibleTable::columnIndex() const {
    UIView* v = view();
    // Works for headers too, since their left edges are in the grid.
    return v != nullptr ? gridOf(tableOf(v)).columnOf(v) : -1;
}

// A header answers 0 without looking for its table, the same index as the first row of cells. A
// cell without a shown table gives -1.
int UIAccessibleTable::rowIndex() const {
    UIView* v = view();
    if (v == nullptr) {
        return -1;
    }
    // Headers stand above the rows.
    return v->accessibilityRole() == UIAccessibilityRole::ColumnHeader
               ? 0
               : gridOf(tableOf(v)).rowOf(v);
}

// A cell counts as one column however wide it is, because only its left edge places it; the same
// holds for its height and rows.
int UIAccessibleTable::columnExtent() const {
    return 1;
}

int UIAccessibleTable::rowExtent() const {
    return 1;
}

QAccessibleInterface* UIAccessibleTable::table() const {
    UIView* v = view();
    return v != nullptr ? interfaceOf(tableOf(v)) : nullptr;
}

}  // namespace tollmeter::ui
