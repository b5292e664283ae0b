#pragma once

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QString>

#include "toolkit/NSIndexPath.h"
#include "toolkit/UIScrollView.h"
#include "toolkit/UITableViewCell.h"
#include "toolkit/UITableViewDataSource.h"
#include "toolkit/UITableViewDelegate.h"

namespace tollmeter::ui {

enum class UITableViewStyle { Plain, Grouped };
enum class UITableViewScrollPosition { None, Top, Middle, Bottom };
enum class UITableViewRowAnimation { Fade, Right, Left, Top, Bottom, None };
enum class UITableViewCellSeparatorStyle { None, SingleLine };

// A list of rows in sections, plain (full-width rows under floating section
// titles) or grouped (rounded groups on the pin-striped background). The
// table asks its data source for its sections, rows and cells and its
// delegate for heights and header and footer views; only the visible rows
// have cells, and a cell that scrolls off waits under its reuse identifier.
//
// reloadData marks the table for asking again: the questions come once the
// current handler has returned (or at layoutIfNeeded), so what the handler
// changes after calling it is shown. A reload clears the selection; rows
// selected after it stay selected.
//
// Rows deleted or inserted with an animation (deleteRowsAtIndexPaths,
// insertRowsAtIndexPaths, best inside beginUpdates/endUpdates) move on
// screen: a deleted row fades out where it was, an inserted one fades in,
// and the rows around them slide to their new places. The table asks its
// questions again as after reloadData. Main thread only.
class UITableView : public UIScrollView {
public:
    explicit UITableView(const CGRect& frame = {},
                         UITableViewStyle style = UITableViewStyle::Plain);
    ~UITableView() override;

    UITableViewStyle style() const { return m_style; }
    UITableViewDataSource* dataSource() const { return m_dataSource; }
    void setDataSource(UITableViewDataSource* dataSource);
    UITableViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(UITableViewDelegate* delegate);

    double rowHeight() const { return m_rowHeight; }
    void setRowHeight(double height);
    double sectionHeaderHeight() const { return m_headerHeight; }
    void setSectionHeaderHeight(double height);
    double sectionFooterHeight() const { return m_footerHeight; }
    void setSectionFooterHeight(double height);
    UITableViewCellSeparatorStyle separatorStyle() const { return m_separatorStyle; }
    void setSeparatorStyle(UITableViewCellSeparatorStyle style);
    const std::shared_ptr<UIView>& tableHeaderView() const { return m_tableHeader; }
    void setTableHeaderView(std::shared_ptr<UIView> view);
    const std::shared_ptr<UIView>& tableFooterView() const { return m_tableFooter; }
    void setTableFooterView(std::shared_ptr<UIView> view);
    bool allowsSelection() const { return m_allowsSelection; }
    void setAllowsSelection(bool allows) { m_allowsSelection = allows; }
    bool allowsSelectionDuringEditing() const { return m_allowsSelectionDuringEditing; }
    void setAllowsSelectionDuringEditing(bool allows) { m_allowsSelectionDuringEditing = allows; }

    bool isEditing() const { return m_editing; }
    void setEditing(bool editing, bool animated);

    void reloadData();
    bool hasPendingReload() const { return m_needsReload; }
    void reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& paths,
                                UITableViewRowAnimation animation);
    // Row changes within an update; the data source has already changed.
    void beginUpdates();
    void endUpdates();
    void insertRowsAtIndexPaths(const std::vector<NSIndexPath>& paths,
                                UITableViewRowAnimation animation);
    void deleteRowsAtIndexPaths(const std::vector<NSIndexPath>& paths,
                                UITableViewRowAnimation animation);

    // The shape of the table as of the last reload.
    int numberOfSections() const { return static_cast<int>(m_sections.size()); }
    int numberOfRowsInSection(int section) const;
    CGRect rectForRowAtIndexPath(const NSIndexPath& indexPath) const;
    CGRect rectForHeaderInSection(int section) const;
    CGRect rectForFooterInSection(int section) const;
    std::optional<NSIndexPath> indexPathForRowAtPoint(CGPoint point) const;
    std::optional<NSIndexPath> indexPathForCell(const UITableViewCell* cell) const;
    std::vector<NSIndexPath> indexPathsForVisibleRows() const;
    std::vector<UITableViewCell*> visibleCells() const;
    // The cell of a visible row, else null.
    UITableViewCell* cellForRowAtIndexPath(const NSIndexPath& indexPath) const;
    // A cell that scrolled off under this identifier, ready to be filled
    // again; null when there is none.
    std::shared_ptr<UITableViewCell> dequeueReusableCellWithIdentifier(const QString& identifier);
    // The header or footer view shown for a section (made from its title
    // when the delegate gives no view), else null.
    UIView* headerViewForSection(int section) const;
    UIView* footerViewForSection(int section) const;

    std::optional<NSIndexPath> indexPathForSelectedRow() const { return m_selected; }
    // Selects a row without telling the delegate; none clears the selection.
    void selectRowAtIndexPath(std::optional<NSIndexPath> indexPath, bool animated,
                              UITableViewScrollPosition position);
    void deselectRowAtIndexPath(const NSIndexPath& indexPath, bool animated);
    void scrollToRowAtIndexPath(const NSIndexPath& indexPath, UITableViewScrollPosition position,
                                bool animated);

    void layoutSubviews() override;
    void drawRect(QPainter& painter, const CGRect& rect) override;
    void touchesBegan(const UITouchSet& touches) override;
    void touchesMoved(const UITouchSet& touches) override;
    void touchesEnded(const UITouchSet& touches) override;
    void touchesCancelled(const UITouchSet& touches) override;
    // With one of its rows focused: Up and Down move the focus to the row
    // above or below, Page Up and Page Down a screenful, Home and End to the
    // first and the last row, scrolling it into sight; letters typed one
    // after another (less than a second apart) move it to the next row whose
    // name starts with them (a Space among them is part of the name), the
    // same letter again to the next such row. Otherwise it scrolls.
    bool keyPressed(const QKeyEvent& event) override;

    // The list is one stop of the Tab order, the row that stands for it (its
    // rows are reached with the arrows): the focused row, else the one that
    // had the focus last, else the selected one, else the first row in full
    // sight; null while no row is shown.
    UITableViewCell* cellForFocus() const;
    // The key comes within a run of letters typed into the list: a Space
    // then belongs to the name typed rather than pressing the row.
    bool isTypingAhead(const QKeyEvent& event) const;

protected:
    UIAccessibilityRole ownAccessibilityRole() const override { return UIAccessibilityRole::List; }
    void scrollViewDidScroll() override;
    void sizeDidChange() override;
    void didMoveToWindow() override;

private:
    friend class UIFocusSystem;
    friend class UITableViewCell;
    friend class UITestSupport;

    struct Section {
        double top = 0;
        double headerHeight = 0;
        double footerHeight = 0;
        std::vector<double> rowTops;
        std::vector<double> rowHeights;
        double rowsBottom = 0;
        double bottom = 0;
        std::shared_ptr<UIView> header;
        std::shared_ptr<UIView> footer;
    };

    // The rows deleted and inserted since the last reload, and where the
    // rows were before, for moving the rows to their new places.
    struct RowChanges {
        std::vector<Section> before;
        std::map<int, std::vector<int>> deleted;   // section -> rows before the changes
        std::map<int, std::vector<int>> inserted;  // section -> rows after the changes
        bool animated = false;
    };

    void scheduleReload();
    void performReload();
    void focusRowInPlaceOf(const NSIndexPath& gone);
    RowChanges& rowChanges();
    void animateRowChanges(const RowChanges& changes);
    void fadeOut(const std::shared_ptr<UITableViewCell>& cell);
    void layoutCells();
    void recycle(const std::shared_ptr<UITableViewCell>& cell);
    void configure(UITableViewCell* cell, const NSIndexPath& indexPath);
    std::shared_ptr<UIView> makeTitleView(const QString& title, bool header, double height) const;
    void selectFromTap(const NSIndexPath& indexPath);
    void commitEditing(UITableViewCell* cell, UITableViewCellEditingStyle style);
    void accessoryTapped(UITableViewCell* cell);
    bool hideDeleteConfirmations();
    bool rowIsValid(const NSIndexPath& indexPath) const;
    // The focus went to a view; a row of this table keeps it in mind.
    void focusMoved(const UIView* focused);
    std::optional<NSIndexPath> rowTypedTo(const std::vector<NSIndexPath>& rows, std::size_t from,
                                          const QKeyEvent& event);
    QString nameOfRow(const NSIndexPath& indexPath);
    double rowX() const;
    double rowWidth() const;

    UITableViewStyle m_style;
    UITableViewDataSource* m_dataSource = nullptr;
    UITableViewDelegate* m_delegate = nullptr;
    double m_rowHeight = 44;
    double m_headerHeight;
    double m_footerHeight;
    UITableViewCellSeparatorStyle m_separatorStyle = UITableViewCellSeparatorStyle::SingleLine;
    std::shared_ptr<UIView> m_tableHeader;
    std::shared_ptr<UIView> m_tableFooter;
    bool m_allowsSelection = true;
    bool m_allowsSelectionDuringEditing = false;
    bool m_editing = false;
    bool m_needsReload = true;
    bool m_reloadScheduled = false;
    int m_updateDepth = 0;
    std::vector<Section> m_sections;
    std::map<NSIndexPath, std::shared_ptr<UITableViewCell>> m_visible;
    std::map<QString, std::vector<std::shared_ptr<UITableViewCell>>> m_reusable;
    std::optional<NSIndexPath> m_selected;
    std::optional<std::pair<NSIndexPath, UITableViewScrollPosition>> m_pendingScroll;
    std::optional<NSIndexPath> m_pressed;
    std::optional<NSIndexPath> m_focusRow;
    std::map<NSIndexPath, QString> m_rowNames;
    QString m_typed;
    qint64 m_typedAt = 0;
    std::optional<RowChanges> m_rowChanges;
    // Where the focus goes once the rows are in place again, after the
    // focused row was deleted: the row that took its place.
    std::optional<NSIndexPath> m_focusAfterDelete;
};

}  // namespace tollmeter::ui
