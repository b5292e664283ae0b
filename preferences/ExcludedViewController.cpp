/*
 * Shows the excluded periods and excluded numbers as two table sections and leads to the editors
 * that add or change them. The lists live in m_rv, whose address both editors receive. Each editor
 * is made on first use and then reused, so every way into it sets all its inputs before pushing
 * it, with index −1 for a new entry and the row for an existing one. Deletion happens here,
 * directly on the lists. Row counts, texts and editing styles all derive from entryCount() and the
 * table's editing state, so they must be changed together.
 */
#include "preferences/ExcludedViewController.h"

#include <string>

#include "engine/Period.h"
#include "engine/Person.h"
#include "preferences/ExcludedPersonSelectViewController.h"
#include "preferences/PeriodSelectController.h"
#include "toolkit/DelayedCall.h"
#include "toolkit/LocalizedString.h"
#include "toolkit/UIActionSheet.h"
#include "toolkit/UIBarButtonItem.h"
#include "toolkit/UIColor.h"
#include "toolkit/UINavigationController.h"
#include "toolkit/UITableView.h"
#include "toolkit/UITableViewCell.h"

namespace tollmeter {

namespace {

using ui::tr_;

constexpr double kDeselectDelay = 0.1;
// The add menu's buttons, in order (the cancel button comes last).
constexpr int kAddPeriodButton = 0;
constexpr int kAddNumberButton = 1;

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

ExcludedViewController::ExcludedViewController(MeterState& rv)
    : ui::UITableViewController(ui::UITableViewStyle::Grouped,
                                QStringLiteral("ExcludedViewController")),
      m_rv(rv) {}

ExcludedViewController::~ExcludedViewController() {
    // The menu was given this screen as its delegate and may still be held elsewhere, so it must
    // not call back after the screen is gone.
    if (m_addSheet) {
        m_addSheet->setDelegate(nullptr);
    }
}

void ExcludedViewController::viewDidLoad() {
    ui::UITableViewController::viewDidLoad();
    setTitle(tr_("Exclusions"));
    // A table ignores taps in edit mode by default. With this, the add rows and the entries can be
    // tapped there too.
    tableView()->setAllowsSelectionDuringEditing(true);
    navigationItem()->setRightBarButtonItem(std::make_shared<ui::UIBarButtonItem>(
        ui::UIBarButtonSystemItem::Edit, [this] { enterEditAction(); }));
}

void ExcludedViewController::viewWillAppear(bool animated) {
    // Deselects the row of the entry that was being edited, with animation.
    ui::UITableViewController::viewWillAppear(animated);
    // Entries may have been stored while an editor was on top, so the rows are read again from the
    // lists.
    tableView()->reloadData();
}

bool ExcludedViewController::editing() {
    // The table's own flag is the only record of edit mode, so the two can't disagree.
    return tableView()->isEditing();
}

int ExcludedViewController::entryCount(int section) const {
    const std::size_t count =
        section == kPeriodSection ? m_rv.periodArray.size() : m_rv.excludedPersonArray.size();
    return static_cast<int>(count);
}

void ExcludedViewController::enterEditAction() {
    navigationItem()->setRightBarButtonItem(std::make_shared<ui::UIBarButtonItem>(
        ui::UIBarButtonSystemItem::Done, [this] { leaveEditAction(); }));
    // The flag changes before the reload because the row count depends on it: the reload is what
    // brings in the add row of each section that has entries and turns "None" into one elsewhere.
    tableView()->setEditing(true, true);
    tableView()->reloadData();
}

void ExcludedViewController::leaveEditAction() {
    navigationItem()->setRightBarButtonItem(std::make_shared<ui::UIBarButtonItem>(
        ui::UIBarButtonSystemItem::Edit, [this] { enterEditAction(); }));
    // The same order as on entering: with the flag already off, the reload drops the add rows or
    // turns them back into "None".
    tableView()->setEditing(false, true);
    tableView()->reloadData();
}

// --- The editors -------------------------------------------------------------------------

void ExcludedViewController::push(const std::shared_ptr<ui::UIViewController>& screen) {
    if (ui::UINavigationController* navigation = navigationController()) {
        navigation->pushViewController(screen, true);
    }
}

void ExcludedViewController::addPeriod() {
    if (!m_psController) {
        m_psController = std::make_shared<PeriodSelectController>();
        m_psController->setRv(&m_rv);
    }
    // The editor still holds what it was last opened with, so both ends and the index are reset.
    // Without the −1, a new period would carry the index of the entry edited before.
    m_psController->setFrom(DayTime(0, 0, 0));
    m_psController->setTo(DayTime(0, 0, 0));
    m_psController->setEditIndex(-1);
    push(m_psController);
}

void ExcludedViewController::editPeriod(const Period& period, std::int32_t index) {
    // The same editor as in addPeriod(), made by whichever of the two runs first, so both must set
    // it up alike.
    if (!m_psController) {
        m_psController = std::make_shared<PeriodSelectController>();
        m_psController->setRv(&m_rv);
    }
    m_psController->setFrom(period.start());
    m_psController->setTo(period.end());
    m_psController->setEditIndex(index);
    push(m_psController);
}

void ExcludedViewController::openNumberEditor() {
    if (!m_epsvController) {
        m_epsvController = std::make_shared<ExcludedPersonSelectViewController>();
        m_epsvController->setEv(this);
        m_epsvController->setRv(&m_rv);
        // Reading the address book happens once, with the editor's creation. Later openings reuse
        // the list, so contacts changed in the meantime don't show up in it.
        m_epsvController->getPersonArray();
    }
}

void ExcludedViewController::addNumber() {
    openNumberEditor();
    m_epsvController->setEditIndex(-1);
    // Clears the period and text left from an earlier opening, which would otherwise end up in the
    // new entry.
    m_epsvController->setPeriod(std::nullopt);
    m_epsvController->setNum(QString());
    push(m_epsvController);
}

void ExcludedViewController::editNumber(const Person& person, std::int32_t index) {
    openNumberEditor();
    m_epsvController->setEditIndex(index);
    m_epsvController->setPeriod(person.period());
    // Only a typed pattern goes back into the field, where its name is the pattern itself. For an
    // entry taken from a contact the name is a person's, so the field stays empty.
    m_epsvController->setNum(person.recordID() == Person::kNoRecord ? fromUtf8(person.name())
                                                                    : QString());
    push(m_epsvController);
}

void ExcludedViewController::addButtonAction() {
    // The menu's texts are shown as they are.
    m_addSheet = std::make_shared<ui::UIActionSheet>(
        QStringLiteral("Exclusion Filter Type"), this, QStringLiteral("Cancel"), QString(),
        QStringList{QStringLiteral("Excluded Period"), QStringLiteral("Excluded Number")});
    m_addSheet->showInView(view());
}

void ExcludedViewController::actionSheetClickedButtonAtIndex(ui::UIActionSheet*, int buttonIndex) {
    // The indexes follow the order of the titles passed in addButtonAction(), so the two must
    // change together. Cancel matches neither and does nothing.
    if (buttonIndex == kAddPeriodButton) {
        addPeriod();
    } else if (buttonIndex == kAddNumberButton) {
        addNumber();
    }
}

void ExcludedViewController::deselect(const void*) {
    // The selection may be gone by the time the delayed call runs, so it is looked up now instead
    // of being remembered.
    if (const auto selected = tableView()->indexPathForSelectedRow()) {
        tableView()->deselectRowAtIndexPath(*selected, true);
    }
}

// --- Table -------------------------------------------------------------------------------

int ExcludedViewController::numberOfSectionsInTableView(ui::UITableView*) {
    return 2;
}

int ExcludedViewController::numberOfRowsInSection(ui::UITableView*, int section) {
    const int count = entryCount(section);
    // An empty section has one row in either mode. With 3 entries there are 3 rows normally and 4
    // in edit mode, the last being the add row.
    if (count == 0) {
        return 1;  // "None", or the add row
    }
    return editing() ? count + 1 : count;
}

QString ExcludedViewController::titleForHeaderInSection(ui::UITableView*, int section) {
    return section == kPeriodSection ? tr_("Excluded Periods") : tr_("Excluded Numbers");
}

std::shared_ptr<ui::UITableViewCell> ExcludedViewController::cellForRowAtIndexPath(
    ui::UITableView* tableView, const ui::NSIndexPath& indexPath) {
    static const QString kIdentifier = QStringLiteral("Cell");
    auto cell = tableView->dequeueReusableCellWithIdentifier(kIdentifier);
    if (!cell) {
        cell =
            std::make_shared<ui::UITableViewCell>(ui::UITableViewCellStyle::Subtitle, kIdentifier);
    }
    cell->setBackgroundColor(ui::UIColor::whiteColor());
    cell->setAccessoryType(ui::UITableViewCellAccessoryType::None);
    cell->detailTextLabel()->setText(QString());

    const int count = entryCount(indexPath.section);
    const bool periods = indexPath.section == kPeriodSection;
    // Rows from count on have no entry behind them, so this must return before the lists are
    // indexed. For an empty section that is already row 0.
    if (indexPath.row >= count) {
        if (editing()) {
            cell->textLabel()->setText(periods ? tr_("Add a excluded period")
                                               : tr_("Add a excluded number"));
        } else {
            cell->textLabel()->setText(tr_("None"));
        }
        return cell;
    }
    const auto index = static_cast<std::size_t>(indexPath.row);
    if (periods) {
        cell->textLabel()->setText(fromUtf8(m_rv.periodArray[index].description()));
        return cell;
    }
    const Person& entry = m_rv.excludedPersonArray[index];
    cell->textLabel()->setText(fromUtf8(entry.name()));
    // A typed pattern has the same text as name and number and would appear twice; a contact's
    // entry shows the number below the name.
    if (entry.getFirstNumber() != entry.name()) {
        cell->detailTextLabel()->setText(fromUtf8(entry.getFirstNumber()));
    }
    return cell;
}

bool ExcludedViewController::canEditRowAtIndexPath(ui::UITableView*, const ui::NSIndexPath&) {
    return editing();
}

ui::UITableViewCellEditingStyle ExcludedViewController::editingStyleForRowAtIndexPath(
    ui::UITableView*, const ui::NSIndexPath& indexPath) {
    if (!editing()) {
        return ui::UITableViewCellEditingStyle::None;
    }
    // The add row lies just past the entries and gets the insert control. In an empty section that
    // is row 0, as 0 < 0 is false.
    return indexPath.row < entryCount(indexPath.section) ? ui::UITableViewCellEditingStyle::Delete
                                                         : ui::UITableViewCellEditingStyle::Insert;
}

void ExcludedViewController::commitEditingStyle(ui::UITableView* tableView,
                                                ui::UITableViewCellEditingStyle style,
                                                const ui::NSIndexPath& indexPath) {
    const bool periods = indexPath.section == kPeriodSection;
    if (style == ui::UITableViewCellEditingStyle::Insert) {
        // The insert control does the same as a tap on the add row.
        if (periods) {
            addPeriod();
        } else {
            addNumber();
        }
        return;
    }
    if (style != ui::UITableViewCellEditingStyle::Delete) {
        return;
    }
    const int count = entryCount(indexPath.section);
    // Guards the erase below, which would be undefined for a position outside the list.
    if (count == 0 || indexPath.row < 0 || indexPath.row >= count) {
        return;
    }
    // The entry must leave the list before endUpdates(), when the table compares its row count
    // with the announced deletion. Deleting the only entry in edit mode goes from 2 rows to 1, the
    // add row, which fits one deleted row.
    tableView->beginUpdates();
    tableView->deleteRowsAtIndexPaths({indexPath}, ui::UITableViewRowAnimation::Fade);
    if (periods) {
        auto& list = m_rv.periodArray;
        list.erase(list.begin() + indexPath.row);
    } else {
        auto& list = m_rv.excludedPersonArray;
        list.erase(list.begin() + indexPath.row);
    }
    tableView->endUpdates();
    tableView->reloadData();
}

void ExcludedViewController::didSelectRowAtIndexPath(ui::UITableView*,
                                                     const ui::NSIndexPath& indexPath) {
    // Keeps the screen alive until the handler returns, whatever the pushes below set off.
    const auto keep = shared_from_this();
    const int count = entryCount(indexPath.section);
    const bool periods = indexPath.section == kPeriodSection;
    // This is the "None" row, which opens nothing. Its highlight shows briefly and then fades, and
    // the weak guard goes along because the call captures this.
    if (count == 0 && !editing()) {
        std::weak_ptr<const void> guard = weak_from_this();
        ui::DelayedCall::after(kDeselectDelay, guard, [this] { deselect(nullptr); });
        return;
    }
    // After the check above, the one row past the entries is the add row of edit mode. An empty
    // section gets here with row 0 and count 0.
    if (indexPath.row >= count) {
        if (periods) {
            addPeriod();
        } else {
            addNumber();
        }
        return;
    }
    // The row stays selected until the screen comes back.
    const auto index = static_cast<std::size_t>(indexPath.row);
    if (periods) {
        // The row doubles as the position in the list, so the edited period can go back to the
        // same place.
        editPeriod(m_rv.periodArray[index], indexPath.row);
    } else {
        editNumber(m_rv.excludedPersonArray[index], indexPath.row);
    }
}

}  // namespace tollmeter
