/*
 * Turns the answers of a data source and a delegate into stacked sections and rows, and keeps
 * cells for the rows in sight. Setters and row changes mark the table for a reload and queue it;
 * performReload then measures the sections into m_sections, and layoutCells makes, places and
 * recycles cells against the current bounds, as it does again on scrolling. Inserted and deleted
 * rows are noted together with the old geometry, so that the reload can animate from it. Taps,
 * keys and typed letters find their rows through the same m_sections, which therefore describes
 * the last reload and not necessarily the data of this moment.
 */
#include "toolkit/UITableView.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <set>

#include "toolkit/UIAccessibility.h"
#include "toolkit/UIDrawing.h"
#include "toolkit/UIFocusSystem.h"
#include "toolkit/UILabel.h"
#include "toolkit/UIPickerView.h"
#include "toolkit/UIViewAnimation.h"

namespace tollmeter::ui {

namespace {

constexpr double kGroupInset = 10;
// The limit holds for one reuse identifier; a cell recycled beyond it is not kept for reuse.
constexpr std::size_t kReusePoolLimit = 16;
const QColor kSectionTitle(76, 86, 108);

// The title strip of a section of a plain table.
class PlainSectionHeader : public UIView {
public:
    explicit PlainSectionHeader(const CGRect& frame) : UIView(frame) {}

    void drawRect(QPainter& painter, const CGRect& rect) override {
        QPainterPath strip;
        strip.addRect(QRectF(rect.x, rect.y, rect.width, rect.height));
        UIDrawing::fillGradient(painter, strip, QColor(144, 159, 170), QColor(184, 193, 200));
        painter.fillRect(QRectF(rect.x, rect.y, rect.width, UIDrawing::hairline()),
                         QColor(113, 125, 133));
        painter.fillRect(
            QRectF(rect.x, rect.maxY() - UIDrawing::hairline(), rect.width, UIDrawing::hairline()),
            QColor(152, 158, 164));
    }
};

}  // namespace

UITableView::UITableView(const CGRect& frame, UITableViewStyle style)
    : UIScrollView(frame),
      m_style(style),
      m_headerHeight(style == UITableViewStyle::Grouped ? 10 : 22),
      m_footerHeight(style == UITableViewStyle::Grouped ? 10 : 22) {
    setBackgroundColor(style == UITableViewStyle::Grouped ? UIColor::groupTableViewBackgroundColor()
                                                          : UIColor::whiteColor());
    setAlwaysBounceVertical(true);
    // Queued and not run here, so the owner can still set the data source, the delegate and the
    // heights in the same turn of the event loop before a row is asked for.
    scheduleReload();
}

UITableView::~UITableView() = default;

// With a null source the next reload finds no sections and leaves just the table's own header and
// footer views.
void UITableView::setDataSource(UITableViewDataSource* dataSource) {
    m_dataSource = dataSource;
    scheduleReload();
}

void UITableView::setDelegate(UITableViewDelegate* delegate) {
    m_delegate = delegate;
    scheduleReload();
}

void UITableView::setRowHeight(double height) {
    m_rowHeight = height;
    scheduleReload();
}

void UITableView::setSectionHeaderHeight(double height) {
    m_headerHeight = height;
    scheduleReload();
}

void UITableView::setSectionFooterHeight(double height) {
    m_footerHeight = height;
    scheduleReload();
}

void UITableView::setSeparatorStyle(UITableViewCellSeparatorStyle style) {
    m_separatorStyle = style;
    // Separators take no room in the layout, so a repaint of the cells and of the empty part below
    // them is enough and the row geometry stands.
    for (auto& [path, cell] : m_visible) {
        cell->setNeedsDisplay();
    }
    setNeedsDisplay();
}

void UITableView::setTableHeaderView(std::shared_ptr<UIView> view) {
    // The old view has to go now: performReload looks at the current header view and would leave a
    // replaced one on screen.
    if (m_tableHeader) {
        m_tableHeader->removeFromSuperview();
    }
    m_tableHeader = std::move(view);
    scheduleReload();
}

void UITableView::setTableFooterView(std::shared_ptr<UIView> view) {
    if (m_tableFooter) {
        m_tableFooter->removeFromSuperview();
    }
    m_tableFooter = std::move(view);
    scheduleReload();
}

// Reloading -----------------------------------------------------------------

void UITableView::reloadData() {
    // The mark is taken off the shown cell while the old path still finds it; after the reload the
    // same path may name another row.
    if (m_selected) {
        if (UITableViewCell* cell = cellForRowAtIndexPath(*m_selected)) {
            cell->setSelected(false, false);
        }
    }
    m_selected.reset();
    // A scroll asked for before this call named a row of the old data and is forgotten. To scroll
    // within the new data, call scrollToRowAtIndexPath after reloadData.
    m_pendingScroll.reset();
    scheduleReload();
}

// Gathers the changes made in one turn of the event loop into one reload. The layout asked for
// here may come before the timer and do the work in layoutSubviews; the timer then finds
// m_needsReload cleared and does nothing.
void UITableView::scheduleReload() {
    m_needsReload = true;
    setNeedsLayout();
    if (m_reloadScheduled) {
        return;
    }
    m_reloadScheduled = true;
    // The widget is the context object, so Qt drops the call if the widget is destroyed first and
    // the captured pointer is not used after that.
    QTimer::singleShot(0, widget(), [this] {
        m_reloadScheduled = false;
        // Inside beginUpdates the flag stays set and this turn is passed over; the closing
        // endUpdates queues the reload again.
        if (m_needsReload && m_updateDepth == 0) {
            performReload();
        }
    });
}

// Neither the rows nor the animation is looked at: the whole table is rebuilt. Unlike reloadData
// this keeps the selection, as long as its row still exists afterwards.
void UITableView::reloadRowsAtIndexPaths(const std::vector<NSIndexPath>&, UITableViewRowAnimation) {
    scheduleReload();
}

// Calls may be nested; the depth returns to 0 with the outermost endUpdates, which lets the queued
// reload go ahead.
void UITableView::beginUpdates() {
    ++m_updateDepth;
}

void UITableView::endUpdates() {
    // A surplus endUpdates is ignored, since a negative depth would hold back the timer's reload
    // from then on.
    if (m_updateDepth > 0) {
        --m_updateDepth;
    }
    if (m_updateDepth == 0 && m_needsReload) {
        scheduleReload();
    }
}

// The first change since the last reload copies the geometry that is on screen. Later changes add
// to the same record, so the old positions stay those from before the first change, until
// performReload takes the record away.
UITableView::RowChanges& UITableView::rowChanges() {
    if (!m_rowChanges) {
        m_rowChanges.emplace();
        m_rowChanges->before = m_sections;
    }
    return *m_rowChanges;
}

void UITableView::insertRowsAtIndexPaths(const std::vector<NSIndexPath>& paths,
                                         UITableViewRowAnimation animation) {
    // Rows are merely noted here. How many there are comes from the data source during the reload,
    // so its data must include the new rows by then.
    RowChanges& changes = rowChanges();
    for (const NSIndexPath& path : paths) {
        changes.inserted[path.section].push_back(path.row);
    }
    if (animation != UITableViewRowAnimation::None) {
        changes.animated = true;
    }
    scheduleReload();
}

void UITableView::deleteRowsAtIndexPaths(const std::vector<NSIndexPath>& paths,
                                         UITableViewRowAnimation animation) {
    // A deleted row cannot stay selected; left alone, its path would select whichever row moves
    // into its place.
    if (m_selected && std::find(paths.begin(), paths.end(), *m_selected) != paths.end()) {
        m_selected.reset();
    }
    // A deleted row with the focus hands it on to the row that comes next in
    // its place (the previous one at the end), not to the window's first
    // control.
    UITableViewCell* focused = nullptr;
    // Climbs from the focused view to the direct child of the table, because the focus may sit on
    // a control inside a cell. If that child is a title or another view, the cast gives null and
    // no row counts as focused.
    for (UIView* v = UIFocusSystem::focusedView(); v != nullptr; v = v->superview()) {
        if (v->superview() == this) {
            focused = dynamic_cast<UITableViewCell*>(v);
            break;
        }
    }
    if (const std::optional<NSIndexPath> at = focused ? indexPathForCell(focused) : std::nullopt;
        at && std::find(paths.begin(), paths.end(), *at) != paths.end()) {
        // Deleted rows above the focused one move its place up. With rows 2 and 4 deleted and the
        // focus on 4, one row lies above, so the place becomes 3, which is where the old row 5
        // arrives.
        const auto before = std::count_if(paths.begin(), paths.end(), [&](const NSIndexPath& p) {
            return p.section == at->section && p.row < at->row;
        });
        m_focusAfterDelete = NSIndexPath{at->section, at->row - static_cast<int>(before)};
    }
    RowChanges& changes = rowChanges();
    const bool fade = animation != UITableViewRowAnimation::None && UIViewAnimation::enabled();
    for (const NSIndexPath& path : paths) {
        changes.deleted[path.section].push_back(path.row);
        auto shown = m_visible.find(path);
        if (shown == m_visible.end()) {
            continue;
        }
        // The cell leaves m_visible at once, so the coming reload neither recycles it in the
        // middle of its fade nor takes it for a row that stayed. The local pointer keeps it alive
        // after the erase.
        auto cell = shown->second;
        m_visible.erase(shown);
        if (fade) {
            fadeOut(cell);
        } else {
            if (cell.get() == focused) {
                // Kept in the list until the next row takes it.
                widget()->setFocus(Qt::OtherFocusReason);
            }
            recycle(cell);
        }
    }
    if (animation != UITableViewRowAnimation::None) {
        changes.animated = true;
    }
    scheduleReload();
}

void UITableView::fadeOut(const std::shared_ptr<UITableViewCell>& cell) {
    // The row stays where it was, over nothing, until it has faded away.
    std::weak_ptr<UIView> weakTable = weak_from_this();
    // Both pointers are weak because the table, the cell or both may be gone when the fade ends.
    std::weak_ptr<UITableViewCell> weakCell = cell;
    UIView* view = cell.get();
    UIView::animateWithDuration(
        0.3, [view] { view->setAlpha(0); },
        [weakTable, weakCell](bool) {
            auto table = std::static_pointer_cast<UITableView>(weakTable.lock());
            auto faded = weakCell.lock();
            if (!faded) {
                return;
            }
            // Full opacity must come back before the cell enters the pool, or the next row to
            // reuse it would be invisible.
            faded->setAlpha(1);
            if (table) {
                table->recycle(faded);
            } else {
                // Without a table there is no pool to return to, so the cell is just detached.
                faded->removeFromSuperview();
            }
        });
}

// Expects the cells and titles to stand at their new places already. It sets a moved view back to
// where it was and lets it glide to its new frame, so the layout is right even if nothing is
// animated. Rows that were inserted fade in where they are.
void UITableView::animateRowChanges(const RowChanges& changes) {
    if (!changes.animated || !UIViewAnimation::enabled()) {
        return;
    }
    auto rowsOf = [](const std::map<int, std::vector<int>>& rows, int section) {
        auto it = rows.find(section);
        return it == rows.end() ? std::vector<int>() : it->second;
    };
    // Sections are matched by number, so those without a counterpart in the other geometry are
    // left out; indexing changes.before with them would run past its end.
    const auto sectionCount = std::min(changes.before.size(), m_sections.size());
    for (auto& [path, cell] : m_visible) {
        if (static_cast<std::size_t>(path.section) >= sectionCount) {
            continue;
        }
        std::vector<int> inserted = rowsOf(changes.inserted, path.section);
        if (std::find(inserted.begin(), inserted.end(), path.row) != inserted.end()) {
            UIView* view = cell.get();
            view->setAlpha(0);
            UIView::animateWithDuration(0.3, [view] { view->setAlpha(1); });
            continue;
        }
        // The row's place among the rows that stayed, and where that row was.
        const auto earlierInserted =
            std::count_if(inserted.begin(), inserted.end(), [&](int r) { return r < path.row; });
        // Finds the old row by counting the ones that stayed. Say row 1 of five was deleted and
        // one was inserted at 0: new row 2 has one insertion before it, so kept is 1. The loop
        // counts old row 0, skips the deleted row 1 and stops at old row 2, which is indeed the
        // row now at 2.
        int kept = path.row - static_cast<int>(earlierInserted);
        std::vector<int> deleted = rowsOf(changes.deleted, path.section);
        std::sort(deleted.begin(), deleted.end());
        int before = 0;
        const Section& old = changes.before[static_cast<std::size_t>(path.section)];
        for (; before < static_cast<int>(old.rowTops.size()); ++before) {
            if (std::binary_search(deleted.begin(), deleted.end(), before)) {
                continue;
            }
            if (kept-- == 0) {
                break;
            }
        }
        // No old row answers to this one, as when the count grew without a noted insertion; the
        // cell stays at its new place without moving.
        if (before >= static_cast<int>(old.rowTops.size())) {
            continue;
        }
        const CGRect now = cell->frame();
        // Position and height come from the old geometry, sideways position and width from the new
        // one, so rows travel up and down but not across.
        const CGRect was{now.x, old.rowTops[static_cast<std::size_t>(before)], now.width,
                         old.rowHeights[static_cast<std::size_t>(before)]};
        if (was == now) {
            continue;
        }
        UIView* view = cell.get();
        view->setFrame(was);
        UIView::animateWithDuration(0.3, [view, now] { view->setFrame(now); });
    }
    // Plain tables keep their titles at the top while scrolling: those stay.
    for (std::size_t s = 0; m_style == UITableViewStyle::Grouped && s < sectionCount; ++s) {
        const Section& old = changes.before[s];
        const Section& section = m_sections[s];
        // Titles go from their section's old top, footers from the old end of its rows; either
        // view may be null.
        const std::pair<UIView*, double> moves[] = {
            {section.header.get(), old.top},
            {section.footer.get(), old.rowsBottom},
        };
        for (const auto& [view, wasY] : moves) {
            if (view == nullptr) {
                continue;
            }
            const CGRect now = view->frame();
            if (now.y == wasY) {
                continue;
            }
            view->setFrame({now.x, wasY, now.width, now.height});
            UIView::animateWithDuration(0.3, [view, now] { view->setFrame(now); });
        }
    }
}

double UITableView::rowX() const {
    return m_style == UITableViewStyle::Grouped ? kGroupInset : 0;
}

// Grouped rows are inset by 10 on both sides, so a table 320 wide has rows of 300. A very narrow
// table gives 0 and not a negative width.
double UITableView::rowWidth() const {
    const double width = bounds().width;
    return m_style == UITableViewStyle::Grouped ? std::max(0.0, width - 2 * kGroupInset) : width;
}

// Builds the view for a title given as text. Its own position is left at 0, because performReload
// gives it its place in the table; the flexible widths let the label follow when that frame
// changes.
std::shared_ptr<UIView> UITableView::makeTitleView(const QString& title, bool header,
                                                   double height) const {
    const double width = bounds().width;
    auto label = std::make_shared<UILabel>();
    label->setText(title);
    if (m_style == UITableViewStyle::Plain) {
        auto strip = std::make_shared<PlainSectionHeader>(CGRect{0, 0, width, height});
        label->setFont(UIFont::boldSystemFontOfSize(18));
        label->setTextColor(UIColor::whiteColor());
        label->setShadowColor(QColor(0, 0, 0, 110));
        label->setShadowOffset({0, 1});
        label->setFrame({12, 0, std::max(0.0, width - 24), height});
        label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        strip->addSubview(label);
        strip->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        return strip;
    }
    auto container = std::make_shared<UIView>(CGRect{0, 0, width, height});
    container->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    label->setTextColor(kSectionTitle);
    label->setShadowColor(UIColor::whiteColor());
    label->setShadowOffset({0, 1});
    if (header) {
        label->setFont(UIFont::boldSystemFontOfSize(17));
        // The label is at most 24 high and ends 6 points above the rows: in a header of 46 it
        // starts at 46 - 24 - 6 = 16. Lower headers are held at 0.
        const double h = std::min(height, 24.0);
        label->setFrame({20, std::max(0.0, height - h - 6), std::max(0.0, width - 40), h});
    } else {
        label->setFont(UIFont::systemFontOfSize(15));
        label->setTextAlignment(UITextAlignment::Center);
        // Zero means no limit on lines. The width of 40 less than the table must match the one
        // performReload measures the text with, or the wrapped lines would not fit the height set
        // aside for them.
        label->setNumberOfLines(0);
        label->setFrame({20, 6, std::max(0.0, width - 40), std::max(0.0, height - 12)});
    }
    label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    container->addSubview(label);
    return container;
}

void UITableView::performReload() {
    // Cleared first, since layoutCells refuses to work while it is set. A reload asked for by a
    // callback during this pass sets it again and so is not lost.
    m_needsReload = false;
    m_rowNames.clear();
    // Holds the table through the calls to the data source and the delegate below, which might let
    // go of the last other reference.
    const auto self = weak_from_this().lock();
    // A focused row that stays keeps the focus, where the changes move it;
    // meanwhile the list holds it, so that it never passes to another
    // control.
    std::optional<NSIndexPath> keepFocus;
    UIView* focused = UIFocusSystem::focusedView();
    for (auto& [path, cell] : m_visible) {
        bool holds = false;
        for (UIView* v = focused; v != nullptr && !holds; v = v->superview()) {
            holds = v == cell.get();
        }
        if (!holds) {
            continue;
        }
        widget()->setFocus(Qt::OtherFocusReason);
        // The place noted by deleteRowsAtIndexPaths has priority and is read near the end, so no
        // place is worked out here.
        if (m_focusAfterDelete) {
            break;
        }
        // Carries the focused row over the noted changes, deletions first because they are
        // numbered in the old data. Row 5 with 1 and 3 deleted becomes 3; a row inserted at 0 then
        // makes it 4.
        NSIndexPath moved = path;
        if (m_rowChanges) {
            const auto& deleted = m_rowChanges->deleted[path.section];
            moved.row -= static_cast<int>(std::count_if(deleted.begin(), deleted.end(),
                                                        [&](int row) { return row < path.row; }));
            std::vector<int> inserted = m_rowChanges->inserted[path.section];
            // Inserted rows are numbered in the new data, so they have to be applied from the
            // lowest up. Insertions at 3 and 4 move row 3 to 4 and then to 5; taken as 4 and 3 the
            // first would be passed over and the result would be 4.
            std::sort(inserted.begin(), inserted.end());
            for (const int row : inserted) {
                moved.row += row <= moved.row ? 1 : 0;
            }
        }
        keepFocus = moved;
        break;
    }
    // Cells go to the pool before the data source is asked for new ones, so layoutCells further
    // down can hand the same cells out again.
    for (auto& [path, cell] : m_visible) {
        recycle(cell);
    }
    m_visible.clear();
    // Dropping the sections alone would not take their titles off the screen, as the table holds
    // them as subviews too.
    for (Section& section : m_sections) {
        if (section.header) {
            section.header->removeFromSuperview();
        }
        if (section.footer) {
            section.footer->removeFromSuperview();
        }
    }
    m_sections.clear();

    const double width = bounds().width;
    double y = 0;
    if (m_tableHeader) {
        const CGRect f = m_tableHeader->frame();
        m_tableHeader->setFrame({0, 0, width, f.height});
        if (m_tableHeader->superview() != this) {
            addSubview(m_tableHeader);
        }
        y += f.height;
    }
    const bool grouped = m_style == UITableViewStyle::Grouped;
    // No data source or a negative answer counts as no sections, so the loop below can use
    // m_dataSource without asking again whether it is null.
    const int count =
        m_dataSource != nullptr ? std::max(0, m_dataSource->numberOfSectionsInTableView(this)) : 0;
    for (int s = 0; s < count; ++s) {
        Section section;
        section.top = y;

        const QString headerTitle = m_dataSource->titleForHeaderInSection(this, s);
        std::shared_ptr<UIView> header =
            m_delegate != nullptr ? m_delegate->viewForHeaderInSection(this, s) : nullptr;
        double headerHeight =
            m_delegate != nullptr ? m_delegate->heightForHeaderInSection(this, s) : -1;
        // A negative height means the delegate has no opinion, while 0 is taken as given. Next
        // comes the height of the delegate's own view, then the usual height for a titled header,
        // and last the gap for an untitled one, which a grouped table keeps and a plain table does
        // not have.
        if (headerHeight < 0) {
            if (header) {
                headerHeight = header->frame().height > 0 ? header->frame().height : m_headerHeight;
            } else if (!headerTitle.isEmpty()) {
                // The first title of a grouped table gets 10 points more than the later ones, as
                // nothing stands above it to give it distance.
                headerHeight = grouped ? (s == 0 ? 46 : 36) : m_headerHeight;
            } else {
                headerHeight = grouped ? m_headerHeight : 0;
            }
        }
        if (!header && !headerTitle.isEmpty()) {
            header = makeTitleView(headerTitle, true, headerHeight);
        }
        section.headerHeight = headerHeight;
        section.header = header;
        y += headerHeight;

        const int rows = std::max(0, m_dataSource->numberOfRowsInSection(this, s));
        section.rowTops.reserve(static_cast<std::size_t>(rows));
        section.rowHeights.reserve(static_cast<std::size_t>(rows));
        // Heights are asked for the whole section and not just the rows in sight, because a row's
        // top is the sum of what comes before it. The cells themselves are made later, in
        // layoutCells.
        for (int r = 0; r < rows; ++r) {
            double h =
                m_delegate != nullptr ? m_delegate->heightForRowAtIndexPath(this, {s, r}) : -1;
            if (h < 0) {
                h = m_rowHeight;
            }
            // Tops are added from above to below; layoutCells and indexPathForRowAtPoint search
            // them by halves and rely on that order.
            section.rowTops.push_back(y);
            section.rowHeights.push_back(h);
            y += h;
        }
        section.rowsBottom = y;

        const QString footerTitle = m_dataSource->titleForFooterInSection(this, s);
        std::shared_ptr<UIView> footer =
            m_delegate != nullptr ? m_delegate->viewForFooterInSection(this, s) : nullptr;
        double footerHeight =
            m_delegate != nullptr ? m_delegate->heightForFooterInSection(this, s) : -1;
        if (footerHeight < 0) {
            if (footer) {
                footerHeight = footer->frame().height > 0 ? footer->frame().height : m_footerHeight;
            } else if (!footerTitle.isEmpty()) {
                // Measures the wrapped text at the width of its label and adds 16. The label in
                // makeTitleView takes 12 less than the footer, so 4 points are left to spare.
                footerHeight = grouped
                                   ? UIDrawing::textSize(footerTitle, UIFont::systemFontOfSize(15),
                                                         width - 40, 0)
                                             .height() +
                                         16
                                   : m_footerHeight;
            } else {
                footerHeight = grouped ? m_footerHeight : 0;
            }
        }
        if (!footer && !footerTitle.isEmpty()) {
            footer = makeTitleView(footerTitle, false, footerHeight);
        }
        section.footerHeight = footerHeight;
        section.footer = footer;
        y += footerHeight;
        section.bottom = y;

        // Titles get their resting places here; in a plain table layoutCells may then move the
        // header down with the scrolling.
        if (section.header) {
            section.header->setFrame({0, section.top, width, headerHeight});
            addSubview(section.header);
        }
        if (section.footer) {
            section.footer->setFrame({0, section.rowsBottom, width, footerHeight});
            addSubview(section.footer);
        }
        m_sections.push_back(std::move(section));
    }
    if (m_tableFooter) {
        const CGRect f = m_tableFooter->frame();
        m_tableFooter->setFrame({0, y, width, f.height});
        if (m_tableFooter->superview() != this) {
            addSubview(m_tableFooter);
        }
        y += f.height;
    }
    // Needs m_sections complete: if the content has become shorter, the offset is pulled back, and
    // that scroll runs layoutCells at once. When the offset stays, the call to layoutCells below
    // does the work.
    setContentSize({width, y});
    if (m_selected && !rowIsValid(*m_selected)) {
        m_selected.reset();
    }
    layoutCells();
    if (m_rowChanges) {
        // Taken out of the member before the animation, so a change noted from here on starts a
        // new record against the new geometry.
        const RowChanges changes = std::move(*m_rowChanges);
        m_rowChanges.reset();
        animateRowChanges(changes);
    }
    if (m_pendingScroll) {
        const auto [path, position] = *m_pendingScroll;
        // Cleared before scrolling, because scrollToRowAtIndexPath stores the request anew if
        // another reload has been asked for meanwhile.
        m_pendingScroll.reset();
        if (rowIsValid(path)) {
            scrollToRowAtIndexPath(path, position, false);
        }
    }
    // The place left by a deleted row goes before one carried over from a row that stayed.
    if (m_focusAfterDelete) {
        keepFocus = m_focusAfterDelete;
        m_focusAfterDelete.reset();
    }
    if (keepFocus) {
        focusRowInPlaceOf(*keepFocus);
    }
    // The lines below the last row are drawn by the table itself and have moved with the end of
    // the content.
    setNeedsDisplay();
}

// Looks for the nearest row to the given place: the same place, else the last row of that section,
// else the first row of a later section, else the last row of an earlier one. With place 4 in a
// section that now has four rows, row 3 is taken.
void UITableView::focusRowInPlaceOf(const NSIndexPath& gone) {
    const int sections = numberOfSections();
    std::optional<NSIndexPath> target;
    if (gone.section < sections) {
        const int rows = numberOfRowsInSection(gone.section);
        if (gone.row < rows) {
            target = gone;
        } else if (rows > 0) {
            target = NSIndexPath{gone.section, rows - 1};
        }
    }
    for (int s = gone.section + 1; !target && s < sections; ++s) {
        if (numberOfRowsInSection(s) > 0) {
            target = NSIndexPath{s, 0};
        }
    }
    // The section may be beyond the new count, so the search back begins at the last one that
    // exists.
    for (int s = std::min(gone.section, sections) - 1; !target && s >= 0; --s) {
        if (const int rows = numberOfRowsInSection(s); rows > 0) {
            target = NSIndexPath{s, rows - 1};
        }
    }
    if (target) {
        // A row out of sight has no cell to focus. Scrolling there and laying out makes one; the
        // second step matters when the offset did not change, as then no scroll triggered it.
        scrollToRowAtIndexPath(*target, UITableViewScrollPosition::None, false);
        layoutCells();
        if (UITableViewCell* cell = cellForRowAtIndexPath(*target)) {
            UIFocusSystem::focus(cell);
            return;
        }
    }
    // No row is left: the screen's first control.
    UIFocusSystem::Mark mark;
    mark.inWindow = window() != nullptr;
    UIFocusSystem::focusFirstLater(window(), mark);
}

void UITableView::recycle(const std::shared_ptr<UITableViewCell>& cell) {
    cell->removeFromSuperview();
    // The link is cut only if it still points here, so a cell that meanwhile belongs to another
    // table keeps that one.
    if (cell->m_table == this) {
        cell->m_table = nullptr;
    }
    // A cell without an identifier could not be asked for again, so it is not pooled.
    if (!cell->reuseIdentifier().isEmpty()) {
        auto& pool = m_reusable[cell->reuseIdentifier()];
        // A cell must not be in the pool twice, or it would be handed out for two rows at the same
        // time.
        if (pool.size() < kReusePoolLimit &&
            std::find(pool.begin(), pool.end(), cell) == pool.end()) {
            pool.push_back(cell);
        }
    }
}

// Hands out the cell that was recycled last and takes it out of the pool. Null means there is
// none, and the data source has to make a new cell.
std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCellWithIdentifier(
    const QString& identifier) {
    auto it = m_reusable.find(identifier);
    if (it == m_reusable.end() || it->second.empty()) {
        return nullptr;
    }
    auto cell = it->second.back();
    it->second.pop_back();
    cell->prepareForReuse();
    return cell;
}

// Gives a new or reused cell the whole state of its row: place, group shape, editing and
// selection. The path must exist in m_sections, as it is used here without a check. Called for
// rows about to be shown and by nameOfRow for rows that are just read.
void UITableView::configure(UITableViewCell* cell, const NSIndexPath& indexPath) {
    const Section& section = m_sections[static_cast<std::size_t>(indexPath.section)];
    const auto row = static_cast<std::size_t>(indexPath.row);
    cell->m_table = this;
    cell->setFrame({rowX(), section.rowTops[row], rowWidth(), section.rowHeights[row]});
    if (m_style == UITableViewStyle::Grouped) {
        const std::size_t rows = section.rowTops.size();
        using Position = UITableViewCell::GroupPosition;
        // The position says which corners of the group the row forms: of three rows, 0 is Top, 1
        // Middle and 2 Bottom, while a lone row is Single. That case is asked first, as row 0
        // would otherwise be taken for Top.
        cell->setGroupPosition(rows == 1         ? Position::Single
                               : row == 0        ? Position::Top
                               : row + 1 == rows ? Position::Bottom
                                                 : Position::Middle);
    } else {
        cell->setGroupPosition(UITableViewCell::GroupPosition::None);
    }
    UITableViewCellEditingStyle style = UITableViewCellEditingStyle::None;
    // Without a data source to object, the row may be edited, and without a delegate to choose,
    // the style is Delete. setEditing follows the same rule for the cells already shown.
    if (m_editing &&
        (m_dataSource == nullptr || m_dataSource->canEditRowAtIndexPath(this, indexPath))) {
        style = m_delegate != nullptr ? m_delegate->editingStyleForRowAtIndexPath(this, indexPath)
                                      : UITableViewCellEditingStyle::Delete;
    }
    cell->setEditingStyle(style);
    // Skipped when neither the table nor the cell is editing. While the table is editing the call
    // is made even for a cell that already is, because its style may have just changed.
    if (cell->isEditing() != m_editing || m_editing) {
        cell->setEditing(m_editing, false);
    }
    // A reused cell may still carry the highlight of the row it was shown for before.
    cell->m_highlighted = false;
    cell->setSelected(m_selected && *m_selected == indexPath, false);
}

void UITableView::layoutCells() {
    // With a reload pending the sections may no longer fit the data, and asking the source for one
    // of their rows could reach past its end.
    if (m_needsReload) {
        return;
    }
    const auto self = weak_from_this().lock();
    const CGRect visible = bounds();
    // The rows to show are collected before a cell is touched. Being local, the set stays whole
    // even if the data source or the delegate changes the table during the loop over it.
    std::set<NSIndexPath> wanted;
    for (std::size_t s = 0; s < m_sections.size(); ++s) {
        const Section& section = m_sections[s];
        if (section.rowsBottom <= visible.y || section.top >= visible.maxY() ||
            section.rowTops.empty()) {
            continue;
        }
        // Finds the first row that starts below the upper edge and steps back one, to the row
        // lying across that edge. With tops 0, 44 and 88 and the edge at 50 the search gives 2, so
        // the walk begins at row 1.
        auto first = std::upper_bound(section.rowTops.begin(), section.rowTops.end(), visible.y);
        std::size_t r = first == section.rowTops.begin()
                            ? 0
                            : static_cast<std::size_t>(first - section.rowTops.begin()) - 1;
        for (; r < section.rowTops.size() && section.rowTops[r] < visible.maxY(); ++r) {
            // Leaves out a row that ends exactly at the upper edge, and rows without height there.
            if (section.rowTops[r] + section.rowHeights[r] > visible.y) {
                wanted.insert({static_cast<int>(s), static_cast<int>(r)});
            }
        }
    }
    // Rows that went out of sight are recycled before new cells are asked for, so the data source
    // can use them again in the same pass. The pointer is copied before the erase, which would
    // otherwise drop the table's hold on the cell too early.
    for (auto it = m_visible.begin(); it != m_visible.end();) {
        if (wanted.count(it->first) == 0) {
            auto cell = it->second;
            it = m_visible.erase(it);
            recycle(cell);
        } else {
            ++it;
        }
    }
    for (const NSIndexPath& path : wanted) {
        if (m_visible.count(path) != 0 || m_dataSource == nullptr) {
            continue;
        }
        std::shared_ptr<UITableViewCell> cell = m_dataSource->cellForRowAtIndexPath(this, path);
        // A null cell leaves its row blank; it is not entered in m_visible, so the next pass asks
        // for it again.
        if (!cell || m_needsReload) {
            if (m_needsReload) {
                return;  // the data source asked for a reload: the next pass builds the cells
            }
            continue;
        }
        configure(cell.get(), path);
        // Index 0 puts the cell behind the other subviews, so section titles and the scroll bars
        // stay above it.
        insertSubviewAtIndex(cell, 0);
        // Entered before the delegate is told, so that it can already find the cell by its path.
        // The cell's layout comes after the delegate, to take in what it changed.
        m_visible[path] = cell;
        if (m_delegate != nullptr) {
            m_delegate->willDisplayCell(this, cell.get(), path);
        }
        cell->layoutIfNeeded();
    }
    if (UIAccessibility::isActive()) {
        for (auto& [path, cell] : m_visible) {
            cell->announceChanges();
        }
    }
    if (m_style == UITableViewStyle::Plain) {
        // Section titles stay at the top while their rows scroll under them.
        const double width = bounds().width;
        for (const Section& section : m_sections) {
            if (!section.header) {
                continue;
            }
            // The title follows the upper edge but stays within its section. With the top at 100,
            // rows ending at 500 and a height of 22, an edge at 50 gives 100, at 200 gives 200 and
            // at 490 gives 478, so the next section pushes it out. The inner maximum keeps the
            // upper limit from falling below the lower one, which std::clamp requires.
            const double floating =
                std::clamp(visible.y, section.top,
                           std::max(section.top, section.rowsBottom - section.headerHeight));
            section.header->setFrame({0, floating, width, section.headerHeight});
            bringSubviewToFront(section.header.get());
        }
    }
}

// Layout can come before the queued timer; it then does the reload itself instead of placing cells
// by outdated sections.
void UITableView::layoutSubviews() {
    if (m_needsReload) {
        performReload();
    } else {
        layoutCells();
    }
}

// Runs on each change of the offset, so the rows that come into sight get their cells within the
// same move.
void UITableView::scrollViewDidScroll() {
    layoutCells();
}

void UITableView::sizeDidChange() {
    // The base class goes first, as it may pull the offset back into the content; the cells are
    // then placed for the final bounds.
    UIScrollView::sizeDidChange();
    if (m_needsReload) {
        return;
    }
    const double width = bounds().width;
    // Width alone is adjusted. Tops and heights stay as the last reload measured them, and the
    // delegate is not asked again.
    for (auto& [path, cell] : m_visible) {
        const CGRect f = cell->frame();
        cell->setFrame({rowX(), f.y, rowWidth(), f.height});
    }
    for (Section& section : m_sections) {
        for (auto* view : {section.header.get(), section.footer.get()}) {
            if (view != nullptr) {
                const CGRect f = view->frame();
                view->setFrame({0, f.y, width, f.height});
            }
        }
    }
    setContentSize({width, contentSize().height});
    layoutCells();
}

void UITableView::didMoveToWindow() {
    // A table that reaches a window with a reload still open asks for it again; if a timer is
    // already waiting, scheduleReload adds no second one.
    if (m_needsReload && window() != nullptr) {
        scheduleReload();
    }
}

void UITableView::drawRect(QPainter& painter, const CGRect& rect) {
    // The test for a positive row height also protects the loop below, which advances by that
    // height and would not end at 0.
    if (m_style != UITableViewStyle::Plain ||
        m_separatorStyle != UITableViewCellSeparatorStyle::SingleLine || m_rowHeight <= 0) {
        return;
    }
    // Empty rows below the last one show their separators, as on the phone.
    double y = m_sections.empty() ? 0 : m_sections.back().bottom;
    // The content height includes the table's footer view, so the lines begin below it and not
    // just below the last section.
    y = std::max(y, contentSize().height);
    const double hair = UIDrawing::hairline();
    // The same as asking whether y is still at or above the lower edge. With content ending at
    // 132, rows of 44 and an edge at 460, lines come at 176, 220 and so on to 440, and a last one
    // at 484 falls outside.
    while (y + m_rowHeight <= rect.maxY() + m_rowHeight) {
        y += m_rowHeight;
        if (y > rect.y) {
            painter.fillRect(QRectF(rect.x, y - hair, rect.width, hair), QColor(224, 224, 224));
        }
    }
}

// Shape ---------------------------------------------------------------------

bool UITableView::rowIsValid(const NSIndexPath& indexPath) const {
    return indexPath.section >= 0 && indexPath.section < numberOfSections() && indexPath.row >= 0 &&
           indexPath.row < numberOfRowsInSection(indexPath.section);
}

// Answers from the last reload and does not ask the data source, so it can differ from the data
// while a reload is pending. An unknown section has 0 rows.
int UITableView::numberOfRowsInSection(int section) const {
    if (section < 0 || section >= numberOfSections()) {
        return 0;
    }
    return static_cast<int>(m_sections[static_cast<std::size_t>(section)].rowTops.size());
}

CGRect UITableView::rectForRowAtIndexPath(const NSIndexPath& indexPath) const {
    if (!rowIsValid(indexPath)) {
        return {};
    }
    const Section& section = m_sections[static_cast<std::size_t>(indexPath.section)];
    const auto row = static_cast<std::size_t>(indexPath.row);
    return {rowX(), section.rowTops[row], rowWidth(), section.rowHeights[row]};
}

// This is the resting place at the top of the section; in a plain table the title view itself may
// be further down while its rows scroll under it.
CGRect UITableView::rectForHeaderInSection(int section) const {
    if (section < 0 || section >= numberOfSections()) {
        return {};
    }
    const Section& s = m_sections[static_cast<std::size_t>(section)];
    return {0, s.top, bounds().width, s.headerHeight};
}

CGRect UITableView::rectForFooterInSection(int section) const {
    if (section < 0 || section >= numberOfSections()) {
        return {};
    }
    const Section& s = m_sections[static_cast<std::size_t>(section)];
    return {0, s.rowsBottom, bounds().width, s.footerHeight};
}

std::optional<NSIndexPath> UITableView::indexPathForRowAtPoint(CGPoint point) const {
    // The margins beside the rows of a grouped table belong to no row.
    if (point.x < rowX() || point.x >= rowX() + rowWidth()) {
        return std::nullopt;
    }
    for (std::size_t s = 0; s < m_sections.size(); ++s) {
        const Section& section = m_sections[s];
        if (section.rowTops.empty() || point.y < section.rowTops.front() ||
            point.y >= section.rowsBottom) {
            continue;
        }
        // The last row that starts at or above the point: with tops 0, 44 and 88 a point at 44
        // gives 2 - 1 = row 1, so a shared edge belongs to the lower row. The test against the
        // first top above keeps the result from being -1.
        auto it = std::upper_bound(section.rowTops.begin(), section.rowTops.end(), point.y);
        const auto row = static_cast<int>(it - section.rowTops.begin()) - 1;
        return NSIndexPath{static_cast<int>(s), row};
    }
    return std::nullopt;
}

// Knows the cells on display; one that was recycled or is fading out after a deletion has no path
// any more.
std::optional<NSIndexPath> UITableView::indexPathForCell(const UITableViewCell* cell) const {
    for (const auto& [path, shown] : m_visible) {
        if (shown.get() == cell) {
            return path;
        }
    }
    return std::nullopt;
}

std::vector<NSIndexPath> UITableView::indexPathsForVisibleRows() const {
    std::vector<NSIndexPath> paths;
    for (const auto& [path, cell] : m_visible) {
        paths.push_back(path);
    }
    return paths;
}

std::vector<UITableViewCell*> UITableView::visibleCells() const {
    std::vector<UITableViewCell*> cells;
    for (const auto& [path, cell] : m_visible) {
        cells.push_back(cell.get());
    }
    return cells;
}

// Null also for a row that exists but is out of sight, so callers have to check. The table keeps
// the cell, and a later layout may recycle it or give it to another row.
UITableViewCell* UITableView::cellForRowAtIndexPath(const NSIndexPath& indexPath) const {
    auto it = m_visible.find(indexPath);
    return it == m_visible.end() ? nullptr : it->second.get();
}

UIView* UITableView::headerViewForSection(int section) const {
    if (section < 0 || section >= numberOfSections()) {
        return nullptr;
    }
    return m_sections[static_cast<std::size_t>(section)].header.get();
}

UIView* UITableView::footerViewForSection(int section) const {
    if (section < 0 || section >= numberOfSections()) {
        return nullptr;
    }
    return m_sections[static_cast<std::size_t>(section)].footer.get();
}

// Selection -----------------------------------------------------------------

void UITableView::selectRowAtIndexPath(std::optional<NSIndexPath> indexPath, bool animated,
                                       UITableViewScrollPosition position) {
    // Selecting from code calls neither of the delegate's selection methods, unlike selectFromTap.
    // An empty path just clears the selection.
    if (m_selected && (!indexPath || *m_selected != *indexPath)) {
        if (UITableViewCell* cell = cellForRowAtIndexPath(*m_selected)) {
            cell->setSelected(false, false);
        }
    }
    m_selected = indexPath;
    if (!indexPath) {
        return;
    }
    // A row out of sight gets its mark from configure, when it comes into view.
    if (UITableViewCell* cell = cellForRowAtIndexPath(*indexPath)) {
        cell->setSelected(true, false);
    }
    if (position != UITableViewScrollPosition::None) {
        scrollToRowAtIndexPath(*indexPath, position, animated);
    }
}

void UITableView::deselectRowAtIndexPath(const NSIndexPath& indexPath, bool animated) {
    if (m_selected && *m_selected == indexPath) {
        m_selected.reset();
    }
    // The cell is cleared even if its row was not the one remembered in m_selected.
    if (UITableViewCell* cell = cellForRowAtIndexPath(indexPath)) {
        cell->setSelected(false, animated);
    }
}

void UITableView::scrollToRowAtIndexPath(const NSIndexPath& indexPath,
                                         UITableViewScrollPosition position, bool animated) {
    // Until the reload has run there is no geometry to scroll by. One request is kept, the latest,
    // and performReload carries it out without animation.
    if (m_needsReload) {
        m_pendingScroll = std::make_pair(indexPath, position);
        return;
    }
    if (!rowIsValid(indexPath)) {
        return;
    }
    const CGRect row = rectForRowAtIndexPath(indexPath);
    const double height = bounds().height;
    CGPoint offset = contentOffset();
    switch (position) {
        case UITableViewScrollPosition::Top:
            offset.y = row.y;
            break;
        case UITableViewScrollPosition::Middle:
            // Puts the middle of the row on the middle of the view: a row from 440 to 484 in a
            // view 460 high gives 462 - 230 = 232. Offsets beyond the content are held back by
            // setContentOffset.
            offset.y = row.midY() - height / 2;
            break;
        case UITableViewScrollPosition::Bottom:
            offset.y = row.maxY() - height;
            break;
        case UITableViewScrollPosition::None:
            // Without a wanted position the table moves as little as needed, and not at all if the
            // row is in full sight.
            scrollRectToVisible(row, animated);
            return;
    }
    setContentOffset(offset, animated);
}

void UITableView::setEditing(bool editing, bool animated) {
    m_editing = editing;
    // Changes the cells on display; the others are brought in line by configure when they are
    // shown.
    for (auto& [path, cell] : m_visible) {
        UITableViewCellEditingStyle style = UITableViewCellEditingStyle::None;
        if (editing &&
            (m_dataSource == nullptr || m_dataSource->canEditRowAtIndexPath(this, path))) {
            style = m_delegate != nullptr ? m_delegate->editingStyleForRowAtIndexPath(this, path)
                                          : UITableViewCellEditingStyle::Delete;
        }
        cell->setEditingStyle(style);
        cell->setEditing(editing, animated);
    }
}

// Tells whether there was something to close. touchesBegan uses that to let such a touch close the
// button without also pressing a row.
bool UITableView::hideDeleteConfirmations() {
    bool any = false;
    for (auto& [path, cell] : m_visible) {
        if (cell->showingDeleteConfirmation()) {
            cell->showDeleteConfirmation(false);
            any = true;
        }
    }
    return any;
}

void UITableView::selectFromTap(const NSIndexPath& indexPath) {
    // A delegate may close the screen in answer to the tap; this reference keeps the table until
    // the method has returned.
    const auto self = weak_from_this().lock();
    UIPickerView::finishSettling();
    if (UITableViewCell* cell = cellForRowAtIndexPath(indexPath)) {
        cell->m_highlighted = false;
    }
    // The delegate can send the selection to another row or refuse it with an empty answer.
    // Without a delegate the tapped row is taken.
    const std::optional<NSIndexPath> target =
        m_delegate != nullptr ? m_delegate->willSelectRowAtIndexPath(this, indexPath) : indexPath;
    if (!target) {
        if (UITableViewCell* cell = cellForRowAtIndexPath(indexPath)) {
            cell->setSelected(cell->isSelected(), false);
        }
        return;
    }
    if (m_selected && *m_selected != *target) {
        // Copied, because deselectRowAtIndexPath resets m_selected, and the delegate still has to
        // be told which row it was.
        const NSIndexPath previous = *m_selected;
        deselectRowAtIndexPath(previous, false);
        if (m_delegate != nullptr) {
            m_delegate->didDeselectRowAtIndexPath(this, previous);
        }
    }
    m_selected = target;
    // The cell is looked up again, as the calls to the delegate may have changed what is on
    // display.
    if (UITableViewCell* cell = cellForRowAtIndexPath(*target)) {
        cell->setSelected(true, false);
    }
    // Told last, when the new selection already stands, so the delegate can read it or take it
    // back with deselectRowAtIndexPath.
    if (m_delegate != nullptr) {
        m_delegate->didSelectRowAtIndexPath(this, *target);
    }
}

void UITableView::commitEditing(UITableViewCell* cell, UITableViewCellEditingStyle style) {
    // The data source usually deletes the row in answer, and may drop the table as well, so the
    // table is held until the call is over. A cell no longer on display is ignored.
    const auto self = weak_from_this().lock();
    const std::optional<NSIndexPath> path = indexPathForCell(cell);
    if (path && m_dataSource != nullptr) {
        m_dataSource->commitEditingStyle(this, style, *path);
    }
}

void UITableView::accessoryTapped(UITableViewCell* cell) {
    const std::optional<NSIndexPath> path = indexPathForCell(cell);
    if (path && m_delegate != nullptr) {
        m_delegate->accessoryButtonTappedForRowWithIndexPath(this, *path);
    }
}

// Keys ----------------------------------------------------------------------

bool UITableView::keyPressed(const QKeyEvent& event) {
    UITableViewCell* focused = nullptr;
    for (UIView* v = UIFocusSystem::focusedView(); v != nullptr; v = v->superview()) {
        if (v->superview() == this) {
            focused = dynamic_cast<UITableViewCell*>(v);
            break;
        }
    }
    const std::optional<NSIndexPath> from = focused ? indexPathForCell(focused) : std::nullopt;
    // Arrow keys on the number pad carry this modifier and should work like the others.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    const QString text = event.text();
    // Typing means a single printable character with no modifier but Shift. A space counts just
    // within a running prefix, as in a name of two words; otherwise it is left for other uses.
    const bool typing = (modifiers & ~Qt::ShiftModifier) == Qt::NoModifier && text.size() == 1 &&
                        text.at(0).isPrint() && (!text.at(0).isSpace() || isTypingAhead(event));
    // Without a focused row the keys scroll the content as in any scroll view, and combinations
    // that are not typing go there too.
    if (!from || (modifiers != Qt::NoModifier && !typing)) {
        return UIScrollView::keyPressed(event);
    }
    // Rows in order across the sections.
    std::vector<NSIndexPath> rows;
    for (int s = 0; s < numberOfSections(); ++s) {
        for (int r = 0; r < numberOfRowsInSection(s); ++r) {
            rows.push_back({s, r});
        }
    }
    const auto at = std::find(rows.begin(), rows.end(), *from);
    if (at == rows.end()) {
        return false;
    }
    auto index = static_cast<std::ptrdiff_t>(at - rows.begin());
    const auto last = static_cast<std::ptrdiff_t>(rows.size()) - 1;
    const CGRect shown = rectForRowAtIndexPath(*from);
    // Moves one row less than fits, so a row of the old page stays in sight: 460 / 44 is 10 whole
    // rows, which makes 9. Very tall rows still move by one.
    const auto pageRows = static_cast<std::ptrdiff_t>(
        std::max(1.0, std::floor(bounds().height / std::max(1.0, shown.height)) - 1));
    switch (event.key()) {
        case Qt::Key_Up:
            index -= 1;
            break;
        case Qt::Key_Down:
            index += 1;
            break;
        case Qt::Key_PageUp:
            index -= pageRows;
            break;
        case Qt::Key_PageDown:
            index += pageRows;
            break;
        case Qt::Key_Home:
            index = 0;
            break;
        case Qt::Key_End:
            index = last;
            break;
        default: {
            if (!typing) {
                return false;
            }
            const std::optional<NSIndexPath> found =
                rowTypedTo(rows, static_cast<std::size_t>(index), event);
            if (!found) {
                // Nothing by that name: the row stays, the key is still used
                // so that it does not scroll or press anything else.
                return true;
            }
            index = std::find(rows.begin(), rows.end(), *found) - rows.begin();
            break;
        }
    }
    // Moving by other keys ends the typed prefix, so the next letter starts a new one from the new
    // row.
    if (event.key() != 0 && !typing) {
        m_typed.clear();
    }
    // At either end the focus stays on the outermost row, and the key still counts as used.
    index = std::clamp<std::ptrdiff_t>(index, 0, last);
    const NSIndexPath target = rows[static_cast<std::size_t>(index)];
    // The target needs a cell before it can take the focus, so it is scrolled into sight first and
    // the layout is brought up to date.
    scrollToRowAtIndexPath(target, UITableViewScrollPosition::None, false);
    layoutIfNeeded();
    if (UITableViewCell* cell = cellForRowAtIndexPath(target)) {
        UIFocusSystem::focus(cell);
    }
    return true;
}

namespace {

// Letters typed in a quick run make one prefix; after a pause the run
// starts again.
constexpr qint64 kTypeAheadRunMilliseconds = 1000;

// When the key was pressed: the window system's time of the key (which a
// busy moment of the application does not stretch), else the clock's.
qint64 keyTime(const QKeyEvent& event) {
    if (event.timestamp() != 0) {
        return static_cast<qint64>(event.timestamp());
    }
    // The steady clock is not moved by changes of the system time, which could otherwise cut or
    // stretch a run of letters.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

bool UITableView::isTypingAhead(const QKeyEvent& event) const {
    // A letter 400 milliseconds after the last one continues the prefix, one after 1500 starts
    // anew. A negative span, possible when the two sources of keyTime are mixed, also starts anew.
    const qint64 since = keyTime(event) - m_typedAt;
    return !m_typed.isEmpty() && since >= 0 && since <= kTypeAheadRunMilliseconds;
}

std::optional<NSIndexPath> UITableView::rowTypedTo(const std::vector<NSIndexPath>& rows,
                                                   std::size_t from, const QKeyEvent& event) {
    // Has to be asked before m_typedAt takes the new time; afterwards the span would be 0 and no
    // run would ever end.
    if (!isTypingAhead(event)) {
        m_typed.clear();
    }
    m_typedAt = keyTime(event);
    m_typed += event.text();
    // The same letter again and again goes through the rows that start with
    // it; a longer prefix may still match the focused row.
    const bool repeated = m_typed.count(m_typed.at(0)) == m_typed.size();
    const QString prefix = repeated ? m_typed.left(1) : m_typed;
    // One letter looks from the next row on, so pressing S twice goes to the second row with S. A
    // longer prefix such as "sa" includes the focused row, which stays if it fits.
    const std::size_t start = repeated ? from + 1 : from;
    for (std::size_t step = 0; step < rows.size(); ++step) {
        // Wraps around the end and meets each row once. For a repeated letter the focused row
        // comes last, so it is kept if no other row matches.
        const NSIndexPath& row = rows[(start + step) % rows.size()];
        if (nameOfRow(row).trimmed().startsWith(prefix, Qt::CaseInsensitive)) {
            return row;
        }
    }
    return std::nullopt;
}

QString UITableView::nameOfRow(const NSIndexPath& indexPath) {
    // A cell on display is asked directly, so its name is current and needs no place in
    // m_rowNames.
    if (UITableViewCell* cell = cellForRowAtIndexPath(indexPath)) {
        return cell->accessibilityLabel();
    }
    if (m_dataSource == nullptr || !rowIsValid(indexPath)) {
        return {};
    }
    // A row out of sight is read from the cell it would have, which goes
    // back to the reuse pool at once; its name is kept until the next
    // reload, so that a long list is read once for a run of letters.
    if (const auto known = m_rowNames.find(indexPath); known != m_rowNames.end()) {
        return known->second;
    }
    const auto self = weak_from_this().lock();
    std::shared_ptr<UITableViewCell> cell = m_dataSource->cellForRowAtIndexPath(this, indexPath);
    QString name;
    if (cell) {
        // The cell is set up as if it were shown, because its label may depend on its state and
        // layout, but it is not added to the table or to m_visible.
        configure(cell.get(), indexPath);
        cell->layoutIfNeeded();
        name = cell->accessibilityLabel();
        recycle(cell);
    }
    // An empty name is stored as well, so a row without a cell or a label is not asked for again
    // at the next letter.
    m_rowNames.emplace(indexPath, name);
    return name;
}

// Chooses the row that should take the focus when it comes to the table: the one that has it, then
// the last one that had it, then the selected one, then a row in full sight, and finally one
// partly in sight. Null means that no row is on display.
UITableViewCell* UITableView::cellForFocus() const {
    for (UIView* v = UIFocusSystem::focusedView(); v != nullptr; v = v->superview()) {
        if (v->superview() == this) {
            if (auto* cell = dynamic_cast<UITableViewCell*>(v)) {
                return cell;
            }
            break;
        }
    }
    const CGRect visible = bounds();
    // A remembered path may be outdated or scrolled away; it counts just if it has a cell that is
    // attached, not hidden and within the bounds.
    auto inSight = [&](const NSIndexPath& path) -> UITableViewCell* {
        UITableViewCell* cell = cellForRowAtIndexPath(path);
        if (cell == nullptr || cell->isHidden() || cell->superview() != this) {
            return nullptr;
        }
        const CGRect r = rectForRowAtIndexPath(path);
        return r.maxY() > visible.y && r.y < visible.maxY() ? cell : nullptr;
    };
    for (const std::optional<NSIndexPath>& remembered : {m_focusRow, m_selected}) {
        if (remembered) {
            if (UITableViewCell* cell = inSight(*remembered)) {
                return cell;
            }
        }
    }
    UITableViewCell* partly = nullptr;
    for (const auto& [path, cell] : m_visible) {
        if (inSight(path) == nullptr) {
            continue;
        }
        const CGRect r = rectForRowAtIndexPath(path);
        if (r.y >= visible.y && r.maxY() <= visible.maxY()) {
            return cell.get();
        }
        // Remembered in case no row fits whole, as with rows taller than the table.
        if (partly == nullptr) {
            partly = cell.get();
        }
    }
    return partly;
}

// Keeps the row that had the focus last. When the focus goes to a view outside the rows the old
// path stays, so cellForFocus can return to it later.
void UITableView::focusMoved(const UIView* focused) {
    for (const UIView* v = focused; v != nullptr; v = v->superview()) {
        if (v->superview() == this) {
            if (auto* cell = dynamic_cast<const UITableViewCell*>(v)) {
                if (std::optional<NSIndexPath> path = indexPathForCell(cell)) {
                    m_focusRow = path;
                }
            }
            return;
        }
    }
}

// Touches -------------------------------------------------------------------

void UITableView::touchesBegan(const UITouchSet& touches) {
    // The base class begins its tracking before the tests below can return, so a touch that may
    // not select a row can still scroll.
    UIScrollView::touchesBegan(touches);
    m_pressed.reset();
    if (touches.empty() || hideDeleteConfirmations()) {
        return;
    }
    if (!m_allowsSelection || (m_editing && !m_allowsSelectionDuringEditing)) {
        return;
    }
    const std::optional<NSIndexPath> path =
        indexPathForRowAtPoint(touches.front().locationInView(this));
    if (!path) {
        return;
    }
    // The row is just highlighted and remembered; whether it is selected is decided in
    // touchesEnded, when it is known that the touch did not become a drag.
    m_pressed = path;
    if (UITableViewCell* cell = cellForRowAtIndexPath(*path)) {
        cell->setHighlighted(true, false);
    }
}

void UITableView::touchesMoved(const UITouchSet& touches) {
    UIScrollView::touchesMoved(touches);
    // The base class has just decided whether this is a drag. Once it is, the press is given up
    // for good and coming back to the row does not select it.
    if (isDragging() && m_pressed) {
        if (UITableViewCell* cell = cellForRowAtIndexPath(*m_pressed)) {
            cell->setHighlighted(false, false);
        }
        m_pressed.reset();
    }
}

void UITableView::touchesEnded(const UITouchSet& touches) {
    // Read before the base class is called, which clears the dragging state; afterwards the end of
    // a drag would look like a tap.
    const bool dragged = isDragging();
    UIScrollView::touchesEnded(touches);
    const std::optional<NSIndexPath> pressed = m_pressed;
    // Cleared before the delegate is reached through selectFromTap, so no old press is left over
    // if it starts something new.
    m_pressed.reset();
    if (pressed && !dragged) {
        selectFromTap(*pressed);
    }
}

void UITableView::touchesCancelled(const UITouchSet& touches) {
    UIScrollView::touchesCancelled(touches);
    // A cancelled touch takes back the highlight and selects nothing.
    if (m_pressed) {
        if (UITableViewCell* cell = cellForRowAtIndexPath(*m_pressed)) {
            cell->setHighlighted(false, false);
        }
        m_pressed.reset();
    }
}

}  // namespace tollmeter::ui
