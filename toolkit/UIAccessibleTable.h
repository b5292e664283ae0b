#pragma once

#include <vector>

#include <QAccessible>

namespace tollmeter::ui {

class UIAccessibleView;
class UIView;

// The table and cell side of an accessible view (UIAccessibleView) whose
// view has the role Table, Cell or ColumnHeader. A table's cells and
// column headers are its shown views of those roles, laid out as they lie
// on screen: a column for each left edge, a row for each top edge of a
// cell (headers make no row). A cell's column headers are the headers of
// its column above it; its row header is the cell of the first column of
// its row. Nothing in a table is selectable. Main thread only.
class UIAccessibleTable : public QAccessibleTableInterface, public QAccessibleTableCellInterface {
public:
    explicit UIAccessibleTable(const UIAccessibleView* owner);

    // The owner's view is a table; a cell or header of a shown table.
    bool isTable() const;
    bool isCell() const;
    // What a reader says of a cell beside its text: its row header and
    // column header ("Jan 2027, Incoming (count)").
    QString headersText() const;

    // QAccessibleTableInterface.
    QAccessibleInterface* caption() const override;
    QAccessibleInterface* summary() const override;
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    int selectedColumnCount() const override;
    int selectedRowCount() const override;
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override;
    QList<int> selectedRows() const override;
    bool isColumnSelected(int column) const override;
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int column) override;
    bool unselectRow(int row) override;
    bool unselectColumn(int column) override;
    void modelChange(QAccessibleTableModelChangeEvent* event) override;

    // QAccessibleTableCellInterface.
    bool isSelected() const override;
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override;
    int columnIndex() const override;
    int rowIndex() const override;
    int columnExtent() const override;
    int rowExtent() const override;
    QAccessibleInterface* table() const override;

private:
    // The layout of a table's views, read anew at each question (a table
    // is a screenful of figures).
    struct Grid {
        std::vector<double> lefts;
        std::vector<double> tops;
        std::vector<UIView*> headers;
        std::vector<UIView*> cells;
        int columnOf(const UIView* view) const;
        int rowOf(const UIView* view) const;
        UIView* at(int row, int column) const;
        UIView* headerOf(int column) const;
    };
    static Grid gridOf(UIView* table);
    static UIView* tableOf(const UIView* cell);

    UIView* view() const;

    const UIAccessibleView* m_owner;
};

}  // namespace tollmeter::ui
