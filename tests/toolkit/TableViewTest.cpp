/*
 * Drives a table view in a window through layout, taps, selection, editing, scrolling and row
 * changes, and checks what it shows and what it tells its delegate. A list object serves as both
 * data source and delegate: a test fills it, the fixture's show() puts the table on screen and
 * runs the events, and the test then acts on the table and reads back cells, frames and the calls
 * the list recorded. Data is filled before show(); later changes reach the table through
 * reloadData() or an update block that names the changed rows. Focus after a delete is covered by
 * a parameterized suite at the end.
 */
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/toolkit/ToolkitTest.h"
#include "toolkit/UIButton.h"
#include "toolkit/UIFocusSystem.h"
#include "toolkit/UITableView.h"
#include "toolkit/UIViewAnimation.h"
#include "toolkit/UIWindow.h"

namespace tollmeter::ui::test {

namespace {

// A table's data source and delegate over a list of sections of
// (text, detail) rows, counting what the table asks.
class RowList : public UITableViewDataSource, public UITableViewDelegate {
public:
    struct Section {
        QString title;
        std::vector<std::pair<QString, QString>> rows;
    };

    // The table's whole content. The methods below index it without range checks, so a path or
    // section passed in must still exist here.
    std::vector<Section> sections;
    UITableViewCellStyle style = UITableViewCellStyle::Value1;
    // Must hold a callable, as cellForRowAtIndexPath calls it without a check. The other hooks
    // below may stay empty.
    std::function<QString(const NSIndexPath&)> identifierFor = [](const NSIndexPath&) {
        return QStringLiteral("Cell");
    };
    std::function<void(const NSIndexPath&)> onSelect;
    // An empty height hook leaves the size to the table, through UITableViewAutomaticDimension.
    // Tests set the hooks before show(), so the first layout uses them.
    std::function<double(const NSIndexPath&)> rowHeight;
    std::function<double(int)> headerHeight;
    std::function<double(int)> footerHeight;
    std::function<UITableViewCellEditingStyle(const NSIndexPath&)> editingStyle;
    int cellRequests = 0;
    // Counts cells created, while cellRequests counts cells asked for. The gap between the two is
    // the number of requests served by reuse.
    int cellsMade = 0;
    std::vector<NSIndexPath> selections;
    std::vector<std::pair<UITableViewCellEditingStyle, NSIndexPath>> commits;

    int numberOfSectionsInTableView(UITableView*) override {
        return static_cast<int>(sections.size());
    }
    int numberOfRowsInSection(UITableView*, int section) override {
        return static_cast<int>(sections[static_cast<std::size_t>(section)].rows.size());
    }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView* table,
                                                           const NSIndexPath& path) override {
        ++cellRequests;
        const QString identifier = identifierFor(path);
        // A cell comes back under the identifier it was made with, so its style matches too: "Odd"
        // cells are Subtitle, the rest follow `style`.
        auto cell = table->dequeueReusableCellWithIdentifier(identifier);
        if (!cell) {
            const auto cellStyle =
                identifier == QStringLiteral("Odd") ? UITableViewCellStyle::Subtitle : style;
            cell = std::make_shared<UITableViewCell>(cellStyle, identifier);
            ++cellsMade;
        }
        const auto& row = sections[static_cast<std::size_t>(path.section)]
                              .rows[static_cast<std::size_t>(path.row)];
        // Set on both paths, since a reused cell still carries the text of the row it showed
        // before.
        cell->textLabel()->setText(row.first);
        cell->detailTextLabel()->setText(row.second);
        return cell;
    }
    QString titleForHeaderInSection(UITableView*, int section) override {
        return sections[static_cast<std::size_t>(section)].title;
    }
    void commitEditingStyle(UITableView*, UITableViewCellEditingStyle editing,
                            const NSIndexPath& path) override {
        // Records the commit and leaves the row in place, so paths after it keep their meaning.
        // The editing test relies on this when it taps row 2 after committing the delete of row 1.
        commits.emplace_back(editing, path);
    }
    void didSelectRowAtIndexPath(UITableView*, const NSIndexPath& path) override {
        // Recorded before the hook runs, so a handler that reloads or changes the list cannot lose
        // the tap.
        selections.push_back(path);
        if (onSelect) {
            onSelect(path);
        }
    }
    double heightForRowAtIndexPath(UITableView*, const NSIndexPath& path) override {
        return rowHeight ? rowHeight(path) : UITableViewAutomaticDimension;
    }
    double heightForHeaderInSection(UITableView*, int section) override {
        return headerHeight ? headerHeight(section) : UITableViewAutomaticDimension;
    }
    double heightForFooterInSection(UITableView*, int section) override {
        return footerHeight ? footerHeight(section) : UITableViewAutomaticDimension;
    }
    UITableViewCellEditingStyle editingStyleForRowAtIndexPath(UITableView*,
                                                              const NSIndexPath& path) override {
        // Without a hook each row offers Delete.
        return editingStyle ? editingStyle(path) : UITableViewCellEditingStyle::Delete;
    }
};

// Owns the list and the table on screen. A test fills `list`, sets any hooks, then calls show();
// it is not called by SetUp because the style and data differ by test.
class TableViewTest : public ToolkitTest {
protected:
    void show(UITableViewStyle tableStyle) {
        window = std::make_shared<UIWindow>();
        table = std::make_shared<UITableView>(CGRect{0, 20, 320, 460}, tableStyle);
        // The table gets plain pointers to `list`, set before it joins the window so that its
        // first load already has data.
        table->setDataSource(&list);
        table->setDelegate(&list);
        window->addSubview(table);
        window->makeKeyAndVisible();
        // Runs the queued events so that the cells exist when show() returns; tests ask for them
        // straight away.
        UITestSupport::processEvents();
    }

    void fillFilterTable() {
        // Sections of 1, 3 and 2 rows, so {2, 0} is the fifth row of the table. Only the first
        // section has a title.
        list.sections = {
            {QStringLiteral("Filter By"), {{"From", "1 Mar 2024"}}},
            {QString(), {{"Call Type", "Both"}, {"Person", "All"}, {"Exclusions", "None"}}},
            {QString(), {{"Call Duration", "2 mins 5 secs"}, {"Duration Left", "-"}}}};
    }

    void fillRows(int count) {
        RowList::Section section;
        for (int i = 0; i < count; ++i) {
            // The text carries the index in the original list, so after a delete or a reuse it
            // still tells which row a cell shows: i = 7 gives "Row 7".
            section.rows.emplace_back(QStringLiteral("Row %1").arg(i), QString());
        }
        list.sections = {section};
    }

    // Declared before the window and table and so destroyed after them, which keeps the table's
    // data source and delegate pointers valid for as long as the table lives.
    RowList list;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UITableView> table;
};

TEST_F(TableViewTest, ShowsTheCellsAndTitlesTheDataSourceGives) {
    fillFilterTable();
    show(UITableViewStyle::Grouped);

    // Text and detail are joined with " | ", in section and row order. The full list also shows
    // that all six rows fit on screen.
    EXPECT_EQ(
        UITestSupport::visibleCellTexts(table.get()),
        QStringList({"From | 1 Mar 2024", "Call Type | Both", "Person | All", "Exclusions | None",
                     "Call Duration | 2 mins 5 secs", "Duration Left | -"}));
    EXPECT_EQ(UITestSupport::headerTitle(table.get(), 0), QStringLiteral("Filter By"));
    EXPECT_EQ(UITestSupport::headerTitle(table.get(), 1), QString());
    EXPECT_EQ(table->numberOfSections(), 3);
    EXPECT_EQ(table->numberOfRowsInSection(1), 3);
}

TEST_F(TableViewTest, DelegateHeightsPlaceHeadersRowsAndFooters) {
    fillFilterTable();
    list.headerHeight = [](int section) { return section == 0 ? 47.0 : 1.0; };
    list.footerHeight = [](int) { return 5.0; };
    list.rowHeight = [](const NSIndexPath& path) { return path.section == 0 ? 60.0 : 40.0; };
    show(UITableViewStyle::Grouped);

    // A grouped row is inset 10 points on each side of the 320-point table, hence x 10 and width
    // 300. Its y is the 47-point header above it.
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}), (CGRect{10, 47, 300, 60}));
    // 47 + 60 + 5 (footer) + 1 (header)
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 0}).y, 113);
    // three rows of section 1, its footer, the next header and one row
    EXPECT_EQ(table->rectForRowAtIndexPath({2, 1}).y, 113 + 3 * 40 + 5 + 1 + 40);
    // Row {2, 1} starts at 113 + 120 + 5 + 1 + 40 = 279; its own 40 points and the last footer of
    // 5 bring the content to 324.
    EXPECT_EQ(table->contentSize().height, 279 + 40 + 5);
}

TEST_F(TableViewTest, ReloadWaitsUntilTheHandlerHasReturned) {
    fillFilterTable();
    show(UITableViewStyle::Grouped);
    // A tap handler that reloads first and recounts after, as screens do.
    list.onSelect = [this](const NSIndexPath&) {
        table->reloadData();
        list.sections[2].rows[0].second = QStringLiteral("7 mins");
    };
    // Taken after the first load, so any growth comes from the tap.
    const int asked = list.cellRequests;

    ASSERT_TRUE(UITestSupport::tapRow(table.get(), 1, 0));

    // reloadData() only marks the reload as pending. Had it asked at once, it would have read the
    // old "2 mins 5 secs", since the handler changes the list after the call.
    EXPECT_EQ(list.cellRequests, asked) << "the table asked again inside the handler";
    EXPECT_TRUE(table->hasPendingReload());
    UITestSupport::processEvents();
    EXPECT_FALSE(table->hasPendingReload());
    // Index 4 is row {2, 0}, after the one row of section 0 and the three of section 1.
    EXPECT_EQ(UITestSupport::visibleCellTexts(table.get())[4],
              QStringLiteral("Call Duration | 7 mins"));
}

TEST_F(TableViewTest, TapTellsTheDelegateAndKeepsTheRowSelectedUntilDeselected) {
    fillFilterTable();
    show(UITableViewStyle::Grouped);

    ASSERT_TRUE(UITestSupport::tapRow(table.get(), 1, 1));
    ASSERT_EQ(list.selections.size(), 1u);
    EXPECT_EQ(list.selections[0], (NSIndexPath{1, 1}));
    EXPECT_EQ(table->indexPathForSelectedRow(), (NSIndexPath{1, 1}));
    EXPECT_TRUE(table->cellForRowAtIndexPath({1, 1})->isSelected());

    // No deselect in between: the second tap itself moves the selection, and the cell left behind
    // must lose its selected state.
    ASSERT_TRUE(UITestSupport::tapRow(table.get(), 2, 0));
    EXPECT_EQ(table->indexPathForSelectedRow(), (NSIndexPath{2, 0}));
    EXPECT_FALSE(table->cellForRowAtIndexPath({1, 1})->isSelected());

    // Deselecting clears both the table's path and the cell's own flag, which are checked apart
    // because they could disagree.
    table->deselectRowAtIndexPath({2, 0}, true);
    EXPECT_FALSE(table->indexPathForSelectedRow().has_value());
    EXPECT_FALSE(table->cellForRowAtIndexPath({2, 0})->isSelected());
}

TEST_F(TableViewTest, RowWithoutHighlightStillReportsItsTap) {
    fillFilterTable();
    show(UITableViewStyle::Grouped);
    // Set on the live cell after loading, because RowList gives its cells no selection style of
    // their own.
    table->cellForRowAtIndexPath({2, 1})->setSelectionStyle(UITableViewCellSelectionStyle::None);

    ASSERT_TRUE(UITestSupport::tapRow(table.get(), 2, 1));
    ASSERT_EQ(list.selections.size(), 1u);
    EXPECT_EQ(list.selections[0], (NSIndexPath{2, 1}));
}

TEST_F(TableViewTest, TouchesOutsideTheRowsSelectNothing) {
    fillFilterTable();
    show(UITableViewStyle::Grouped);
    // The margin left of a grouped row, and the header above the first row.
    for (const CGPoint point : {CGPoint{4, 80}, CGPoint{160, 30}}) {
        // A full Began and Ended pair at one point, as a tap sends, so nothing but the position
        // keeps it from selecting. At x = 4 it is left of the rows, which start at x = 10.
        UITestSupport::touch(table.get(), point, UITouchPhase::Began);
        UITestSupport::touch(table.get(), point, UITouchPhase::Ended);
    }
    EXPECT_TRUE(list.selections.empty());
    EXPECT_FALSE(table->indexPathForSelectedRow().has_value());
}

TEST_F(TableViewTest, ReloadClearsTheSelectionButARowSelectedAfterItStays) {
    fillFilterTable();
    show(UITableViewStyle::Grouped);
    table->selectRowAtIndexPath(NSIndexPath{1, 0}, false, UITableViewScrollPosition::None);

    table->reloadData();
    // Checked before any events run: the selection goes with the call to reloadData(), not with
    // the reload that follows later.
    EXPECT_FALSE(table->indexPathForSelectedRow().has_value());
    table->selectRowAtIndexPath(NSIndexPath{1, 2}, false, UITableViewScrollPosition::None);
    // The pending reload runs here, after {1, 2} was selected. Clearing the selection at this
    // point instead would lose the new row.
    UITestSupport::processEvents();

    EXPECT_EQ(table->indexPathForSelectedRow(), (NSIndexPath{1, 2}));
    EXPECT_TRUE(table->cellForRowAtIndexPath({1, 2})->isSelected());
    EXPECT_FALSE(table->cellForRowAtIndexPath({1, 0})->isSelected());
    EXPECT_TRUE(list.selections.empty()) << "selecting in code does not tell the delegate";
}

TEST_F(TableViewTest, CellsThatScrollOffAreReusedUnderTheirIdentifier) {
    fillRows(200);
    // Two identifiers mean two kinds of cell, so the reuse has to keep them apart while rows of
    // both kinds scroll by in turn.
    list.identifierFor = [](const NSIndexPath& path) {
        return path.row % 2 == 0 ? QStringLiteral("Even") : QStringLiteral("Odd");
    };
    show(UITableViewStyle::Plain);
    // The cells needed to fill one screen, used as the base for the reuse limit below.
    const int firstScreen = list.cellsMade;
    ASSERT_GT(firstScreen, 5);

    // Steps of 100 points are well under the table's 460-point height, so successive screens
    // overlap and no row is skipped on the way to the end.
    for (double y = 0; y <= table->contentSize().height; y += 100) {
        table->setContentOffset({0, y});
    }
    UITestSupport::processEvents();

    EXPECT_GE(list.cellRequests, 200);
    // The margin of 4 allows for a few more cells during scrolling. One new cell per row would
    // come to 200 and fail.
    EXPECT_LE(list.cellsMade, firstScreen + 4) << "cells were made instead of reused";
    const auto visible = UITestSupport::visibleCells(table.get());
    // Stops the test before back() is called on an empty list, which is undefined.
    ASSERT_FALSE(visible.empty());
    EXPECT_EQ(visible.back().text, QStringLiteral("Row 199"));
    for (const auto& cell : visible) {
        const bool odd = cell.indexPath.row % 2 == 1;
        // Identifier and text are checked together: the first catches a cell handed out from the
        // wrong kind, the second one that kept its old row's text.
        EXPECT_EQ(table->cellForRowAtIndexPath(cell.indexPath)->reuseIdentifier(),
                  odd ? QStringLiteral("Odd") : QStringLiteral("Even"));
        EXPECT_EQ(cell.text, QStringLiteral("Row %1").arg(cell.indexPath.row));
    }
}

TEST_F(TableViewTest, SelectingWithMiddlePositionCentresTheRow) {
    fillRows(60);
    show(UITableViewStyle::Plain);

    // Row 30 of 60 has content on both sides, so the table can centre it without running into
    // either end.
    table->selectRowAtIndexPath(NSIndexPath{0, 30}, false, UITableViewScrollPosition::Middle);

    const CGRect row = table->rectForRowAtIndexPath({0, 30});
    EXPECT_EQ(table->contentOffset().y, row.midY() - table->bounds().height / 2);
    // No events are run in between, so the cell must be there as soon as the select call returns.
    EXPECT_NE(table->cellForRowAtIndexPath({0, 30}), nullptr);
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 30})->isSelected());
}

TEST_F(TableViewTest, EditingModeOffersDeleteAndInsertControls) {
    list.sections = {{QString(),
                      {{"Mon 0900 hrs - Fri 1700 hrs", ""},
                       {"Sat 0000 hrs - Sun 2359 hrs", ""},
                       {"Add a excluded period", ""}}}};
    // Row 2 stands for the "add" row at the end of a list and offers Insert; the two periods above
    // it offer Delete.
    list.editingStyle = [](const NSIndexPath& path) {
        return path.row == 2 ? UITableViewCellEditingStyle::Insert
                             : UITableViewCellEditingStyle::Delete;
    };
    show(UITableViewStyle::Grouped);
    EXPECT_FALSE(UITestSupport::tapEditingControl(table.get(), 0, 0))
        << "controls only in editing mode";

    table->setEditing(true, true);
    // Delete takes two taps, first the control and then the confirmation button. Insert on row 2
    // commits with the first tap, which is why two commits are expected after three taps.
    ASSERT_TRUE(UITestSupport::tapEditingControl(table.get(), 0, 1));
    EXPECT_TRUE(list.commits.empty()) << "a delete waits for its Delete button";
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 1})->showingDeleteConfirmation());
    ASSERT_TRUE(UITestSupport::tapDeleteConfirmation(table.get(), 0, 1));
    ASSERT_TRUE(UITestSupport::tapEditingControl(table.get(), 0, 2));

    ASSERT_EQ(list.commits.size(), 2u);
    EXPECT_EQ(list.commits[0].first, UITableViewCellEditingStyle::Delete);
    EXPECT_EQ(list.commits[0].second, (NSIndexPath{0, 1}));
    EXPECT_EQ(list.commits[1].first, UITableViewCellEditingStyle::Insert);
    EXPECT_EQ(list.commits[1].second, (NSIndexPath{0, 2}));
}

// The Delete button is as wide as its title, and the row's text stays
// whole beside it (shrinking further while the button shows).
TEST_F(TableViewTest, TheRowBesideItsDeleteButtonKeepsItsTextWhole) {
    list.style = UITableViewCellStyle::Subtitle;
    list.sections = {{QString(), {{"Thur 2359 hrs - Thur 2358 hrs", ""}}}};
    show(UITableViewStyle::Grouped);
    table->setEditing(true, false);
    UITableViewCell* cell = table->cellForRowAtIndexPath({0, 0});
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(UITestSupport::tapEditingControl(table.get(), 0, 0));
    ASSERT_TRUE(cell->showingDeleteConfirmation());
    // Brings the frames up to date with the button showing before any of them are measured.
    cell->layoutIfNeeded();
    EXPECT_FALSE(cell->textLabel()->isTruncated());
    UIView* button = nullptr;
    // The button is found by type among the cell's direct subviews, as the test has no accessor
    // for it. If there were several, the last one would be taken.
    for (const auto& view : cell->subviews()) {
        if (auto* b = dynamic_cast<UIButton*>(view.get())) {
            button = b;
        }
    }
    ASSERT_NE(button, nullptr);
    auto* title = static_cast<UIButton*>(button)->titleLabel();
    EXPECT_GE(button->frame().width, title->textWidth());
    // The content view has to end at or before the button's left edge, so the text cannot run
    // underneath it.
    EXPECT_LE(cell->contentView()->frame().maxX(), button->frame().x);

    // Gone again, the text is back at its usual limits.
    ASSERT_TRUE(UITestSupport::tapEditingControl(table.get(), 0, 0));
    // The second tap on the same control has put the button away. The limit of 0.8 is the one
    // without a button, so a smaller value left over from the confirmation would show here.
    EXPECT_DOUBLE_EQ(cell->textLabel()->minimumScaleFactor(), 0.8);
}

TEST_F(TableViewTest, RowsAreSelectableWhileEditingOnlyWhenAllowed) {
    fillFilterTable();
    show(UITableViewStyle::Grouped);
    table->setEditing(true, false);

    // The tap's result is not checked, since what counts is whether the delegate hears of it.
    UITestSupport::tapRow(table.get(), 1, 0);
    EXPECT_TRUE(list.selections.empty());

    table->setAllowsSelectionDuringEditing(true);
    UITestSupport::tapRow(table.get(), 1, 0);
    ASSERT_EQ(list.selections.size(), 1u);
}

TEST_F(TableViewTest, SubtitleCellWithoutDetailCentresItsText) {
    list.style = UITableViewCellStyle::Subtitle;
    list.sections = {{QString(), {{"All", ""}, {"Ann Lee", "+6591234567"}}}};
    show(UITableViewStyle::Plain);

    UITableViewCell* single = table->cellForRowAtIndexPath({0, 0});
    UITableViewCell* two = table->cellForRowAtIndexPath({0, 1});
    ASSERT_NE(single, nullptr);
    ASSERT_NE(two, nullptr);
    // With no detail the text label takes the full height of the content view, which centres its
    // single line. The second row has a detail, so there the labels must stack without
    // overlapping.
    EXPECT_EQ(single->textLabel()->frame().height, single->contentView()->bounds().height);
    EXPECT_LT(two->textLabel()->frame().maxY(), two->detailTextLabel()->frame().maxY());
    EXPECT_LE(two->textLabel()->frame().maxY(), two->detailTextLabel()->frame().y);
}

// What a screen does when the owner deletes a row: the row leaves the data
// and the table within one update.
void deleteRow(RowList& list, UITableView& table, int row, UITableViewRowAnimation animation) {
    table.beginUpdates();
    auto& rows = list.sections[0].rows;
    // The list has to be one row shorter by endUpdates(), to match the one path given to the
    // table.
    rows.erase(rows.begin() + row);
    table.deleteRowsAtIndexPaths({{0, row}}, animation);
    table.endUpdates();
    // Lays the cells out now, so callers can read frames and alphas before events run and while an
    // animation is still near its start.
    table.layoutIfNeeded();
}

TEST_F(TableViewTest, DeletedRowFadesOutWhereItWasAndTheRowsBelowSlideUp) {
    fillRows(4);
    show(UITableViewStyle::Grouped);
    // Turned on after show(), so the first appearance is not animated and only the delete is.
    UIView::setAnimationsEnabled(true);
    // Takes shared ownership, so the cell stays alive for the checks after the table has let go of
    // it. A plain pointer could dangle by then.
    const auto doomed = std::static_pointer_cast<UITableViewCell>(
        table->cellForRowAtIndexPath({0, 1})->shared_from_this());
    // Both places are read before the delete. Row one's is where the deleted cell fades and also
    // where the old row two ends up.
    const CGRect rowOne = table->rectForRowAtIndexPath({0, 1});
    const CGRect rowTwo = table->rectForRowAtIndexPath({0, 2});

    deleteRow(list, *table, 1, UITableViewRowAnimation::Fade);

    EXPECT_EQ(table->numberOfRowsInSection(0), 3);
    // No row any more, but still on screen while it fades.
    EXPECT_EQ(doomed->superview(), table.get());
    EXPECT_EQ(table->indexPathForCell(doomed.get()), std::nullopt);
    EXPECT_EQ(doomed->frame(), rowOne);
    // alpha() and frame() already hold the final values once the animation has begun; the
    // presentation values are what is on screen at the moment.
    EXPECT_EQ(doomed->alpha(), 0);
    EXPECT_GT(doomed->presentationAlpha(), 0);
    // The path {0, 1} now names the old Row 2, which has moved up by one.
    UITableViewCell* moved = table->cellForRowAtIndexPath({0, 1});
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->textLabel()->text(), QStringLiteral("Row 2"));
    EXPECT_EQ(moved->frame(), rowOne);
    // On its way from rowTwo to rowOne: it has not arrived yet and has not overshot its starting
    // place.
    EXPECT_GT(moved->presentationFrame().y, rowOne.y) << "slides up from the row below";
    EXPECT_LE(moved->presentationFrame().y, rowTwo.y);

    UIViewAnimation::finishAll();
    UITestSupport::processEvents();
    EXPECT_EQ(doomed->superview(), nullptr);
    // The fade left alpha at 0. It must be put back, or a reused cell would come up invisible.
    EXPECT_EQ(doomed->alpha(), 1) << "ready to be shown again";
    EXPECT_EQ(moved->presentationFrame(), rowOne);
    EXPECT_EQ(UITestSupport::visibleCellTexts(table.get()),
              (QStringList{"Row 0", "Row 2", "Row 3"}));
}

TEST_F(TableViewTest, WithoutAnimationsADeletedRowGoesAtOnce) {
    fillRows(3);
    show(UITableViewStyle::Plain);
    const auto doomed = std::static_pointer_cast<UITableViewCell>(
        table->cellForRowAtIndexPath({0, 0})->shared_from_this());

    // Asks for a fade although animations are off. The row must then leave within the call, with
    // no events run before the checks.
    deleteRow(list, *table, 0, UITableViewRowAnimation::Fade);

    EXPECT_EQ(doomed->superview(), nullptr);
    EXPECT_EQ(UITestSupport::visibleCellTexts(table.get()), (QStringList{"Row 1", "Row 2"}));
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->presentationFrame(),
              table->rectForRowAtIndexPath({0, 0}));
}

TEST_F(TableViewTest, InsertedRowFadesIn) {
    fillRows(2);
    show(UITableViewStyle::Plain);
    UIView::setAnimationsEnabled(true);
    table->beginUpdates();
    // The data grows inside the update block, before the table is told of the new row, so both
    // agree when endUpdates() runs.
    list.sections[0].rows.insert(list.sections[0].rows.begin(), {QStringLiteral("New"), {}});
    table->insertRowsAtIndexPaths({{0, 0}}, UITableViewRowAnimation::Fade);
    table->endUpdates();
    table->layoutIfNeeded();

    UITableViewCell* added = table->cellForRowAtIndexPath({0, 0});
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->textLabel()->text(), QStringLiteral("New"));
    EXPECT_LT(added->presentationAlpha(), 1);
    UITableViewCell* below = table->cellForRowAtIndexPath({0, 1});
    ASSERT_NE(below, nullptr);
    // The old first row already has its final frame at row 1, but on screen it is still nearer to
    // row 0, so its presentation y is smaller.
    EXPECT_LT(below->presentationFrame().y, below->frame().y) << "slides down from its old place";
    UIViewAnimation::finishAll();
    EXPECT_EQ(added->presentationAlpha(), 1);
}

// Where the keyboard focus goes when rows are deleted: from a deleted row to
// the one that takes its place (the previous one at the end of the list), a
// focused row that stays keeps it.
struct DeleteFocusCase {
    // Also the name of the generated test, so it has to be unique and made of letters and digits,
    // as GoogleTest requires.
    const char* test;
    std::vector<int> rowsPerSection;
    NSIndexPath focused;
    // Paths as they were before the delete, in ascending order, because the test erases from the
    // back.
    std::vector<NSIndexPath> deleted;
    bool animated;
    const char* expected;  // the row's text, as "section.row" before the delete
};

// GoogleTest finds this by argument lookup and prints the case's name in messages in place of the
// raw bytes of the struct.
void PrintTo(const DeleteFocusCase& c, std::ostream* out) {
    *out << c.test;
}

class DeleteFocusTest : public TableViewTest,
                        public ::testing::WithParamInterface<DeleteFocusCase> {};

TEST_P(DeleteFocusTest, TheFocusMovesToTheRowInPlaceOfTheDeletedOne) {
    const DeleteFocusCase& c = GetParam();
    list.sections.clear();
    for (std::size_t s = 0; s < c.rowsPerSection.size(); ++s) {
        RowList::Section section;
        for (int r = 0; r < c.rowsPerSection[s]; ++r) {
            // Labels each row with its starting place, such as "1.0" for the first row of section
            // 1. The label moves with the row, so `expected` can name it after the delete.
            section.rows.emplace_back(QStringLiteral("%1.%2").arg(s).arg(r), QString());
        }
        list.sections.push_back(section);
    }
    show(UITableViewStyle::Grouped);
    UIView::setAnimationsEnabled(c.animated);
    // Without the focus on the right row to begin with, the outcome would say nothing about the
    // delete.
    ASSERT_TRUE(UIFocusSystem::focus(table->cellForRowAtIndexPath(c.focused)));

    // The screens' order: the rows go from the table, then from the list.
    table->beginUpdates();
    table->deleteRowsAtIndexPaths(
        c.deleted, c.animated ? UITableViewRowAnimation::Fade : UITableViewRowAnimation::None);
    // Goes from the last path to the first, so an erase does not shift rows still to be erased.
    // For {0, 0} and {0, 2} of five rows, row 2 goes first and then row 0, leaving 0.1, 0.3 and
    // 0.4.
    for (auto at = c.deleted.rbegin(); at != c.deleted.rend(); ++at) {
        auto& rows = list.sections[static_cast<std::size_t>(at->section)].rows;
        rows.erase(rows.begin() + at->row);
    }
    table->endUpdates();
    // Events, then the end of any fade, then events again, so that the focus is judged after the
    // deleted cells have gone and not while they are still on screen.
    UITestSupport::processEvents();
    UIViewAnimation::finishAll();
    UITestSupport::processEvents();

    // Gives null both when nothing has the focus and when something other than a cell has it; the
    // next line stops the test in either case.
    auto* cell = dynamic_cast<UITableViewCell*>(UIFocusSystem::focusedView());
    ASSERT_NE(cell, nullptr) << "the focus left the list";
    EXPECT_EQ(cell->superview(), table.get());
    // A cell that is fading out or put aside for reuse has no path, so this rules out a focus that
    // stayed on the deleted cell.
    EXPECT_NE(table->indexPathForCell(cell), std::nullopt);
    EXPECT_EQ(cell->textLabel()->text(), QString::fromUtf8(c.expected));
}

// In the case with rows 0 and 2 of five deleted, the focus sat at index 2 with one deleted row
// above it, so its place is now index 1, which holds 0.3. Ignoring the row above would give index
// 2 and so 0.4. Where a section runs empty the focus crosses to the next one, or back to the
// previous one at the end of the list.
INSTANTIATE_TEST_SUITE_P(
    Rows, DeleteFocusTest,
    ::testing::Values(
        DeleteFocusCase{"MiddleRowGivesItToTheNext", {4}, {0, 1}, {{0, 1}}, false, "0.2"},
        DeleteFocusCase{"FadingRowGivesItToTheNext", {4}, {0, 1}, {{0, 1}}, true, "0.2"},
        DeleteFocusCase{"LastRowGivesItToThePrevious", {3}, {0, 2}, {{0, 2}}, false, "0.1"},
        DeleteFocusCase{"RowsAboveItAreCounted", {5}, {0, 2}, {{0, 0}, {0, 2}}, false, "0.3"},
        DeleteFocusCase{
            "LastOfItsSectionGoesOnToTheNextSection", {1, 2}, {0, 0}, {{0, 0}}, false, "1.0"},
        DeleteFocusCase{
            "LastOfTheListGoesBackToThePreviousSection", {2, 1}, {1, 0}, {{1, 0}}, false, "0.1"},
        DeleteFocusCase{"AnotherRowDeletedLeavesItWhereItIs", {3}, {0, 2}, {{0, 0}}, false, "0.2"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.test); });

}  // namespace

}  // namespace tollmeter::ui::test
