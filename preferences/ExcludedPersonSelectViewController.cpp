/*
 * Builds one excluded-number entry, from a typed pattern or a tapped contact number, and writes it
 * into the excludedPersonArray of the state set with setRv. The caller sets the edit index, period
 * and number text before showing the screen, since they persist from one showing to the next. Both
 * ways of finishing attach m_period, go through store(), which appends or replaces by m_editIndex,
 * and then pop the screen. A period is chosen on a further screen that editPeriod() pushes, and
 * leaving by any other way stores nothing.
 */
#include "preferences/ExcludedPersonSelectViewController.h"

#include <string>

#include "engine/CallHelper.h"
#include "platform/AddressBook.h"
#include "preferences/EditableDetailCell.h"
#include "preferences/PeriodSelectController.h"
#include "settings/MeterState.h"
#include "toolkit/DelayedCall.h"
#include "toolkit/LocalizedString.h"
#include "toolkit/UIColor.h"
#include "toolkit/UINavigationController.h"
#include "toolkit/UITableView.h"
#include "toolkit/UITableViewCell.h"
#include "toolkit/UITextField.h"

namespace tollmeter {

namespace {

using ui::tr_;

constexpr double kDeselectDelay = 0.1;

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

ExcludedPersonSelectViewController::ExcludedPersonSelectViewController()
    : ui::UITableViewController(ui::UITableViewStyle::Grouped,
                                QStringLiteral("ExcludedPersonSelectView")) {}

ExcludedPersonSelectViewController::~ExcludedPersonSelectViewController() {
    // The field has this screen as its delegate and shares its life with the cell, which others
    // may still hold, so the link is cut before the screen goes.
    if (m_numCell) {
        m_numCell->textField()->setDelegate(nullptr);
    }
}

void ExcludedPersonSelectViewController::setPsController(
    std::shared_ptr<PeriodSelectController> controller) {
    m_psController = std::move(controller);
}

std::vector<Person> ExcludedPersonSelectViewController::contactNumbers() {
    std::vector<Person> entries;
    const AddressBook& book = CallHelper::initAddressBook();
    for (const ABRecord* record : book.allPeopleSortedByName(AddressBook::sortOrdering())) {
        const std::optional<std::string> name = CallHelper::contactName(*record, true);
        // A contact for which no name comes back is left out with all its numbers.
        if (!name) {
            continue;
        }
        // Each number becomes an entry of its own, so a contact with two numbers fills two rows
        // and each can be excluded separately. All of them carry the contact's record ID, which
        // tells them from typed patterns.
        for (const std::string& number : record->phoneNumbers) {
            Person person;
            person.setName(*name);
            person.addNumber(Person::cleanNumber(number));
            person.setRecordID(record->recordID);
            entries.push_back(std::move(person));
        }
    }
    return entries;
}

void ExcludedPersonSelectViewController::getPersonArray() {
    m_personArray = contactNumbers();
}

void ExcludedPersonSelectViewController::setNum(const QString& number) {
    // The cell exists only from viewDidLoad() on. Until then the text waits in m_pendingNum, and
    // num() reads from the same place, so callers needn't know whether the view is loaded.
    if (m_numCell) {
        m_numCell->textField()->setText(number);
    } else {
        m_pendingNum = number;
    }
}

QString ExcludedPersonSelectViewController::num() const {
    return m_numCell ? m_numCell->textField()->text() : m_pendingNum;
}

void ExcludedPersonSelectViewController::viewDidLoad() {
    ui::UITableViewController::viewDidLoad();
    setTitle(tr_("Excluded Numbers"));
    m_numCell = EditableDetailCell::initWithStyle(ui::UITableViewCellStyle::Default, QString());
    m_numCell->textLabel()->setText(tr_("Num"));
    ui::UITextField* field = m_numCell->textField();
    field->setPlaceholder(QStringLiteral("e.g *123, 123*"));
    field->setReturnKeyType(ui::UIReturnKeyType::Done);
    field->setDelegate(this);
    // Hands the waiting text over to the field, which alone holds it from here on.
    field->setText(m_pendingNum);
    m_pendingNum.clear();
}

void ExcludedPersonSelectViewController::viewWillAppear(bool animated) {
    ui::UITableViewController::viewWillAppear(animated);
    // Shows the current m_period in the period row, as it may have changed while another screen
    // was on top.
    tableView()->reloadData();
}

void ExcludedPersonSelectViewController::viewWillDisappear(bool animated) {
    ui::UITableViewController::viewWillDisappear(animated);
    // Leaving stores nothing of what was typed.
    if (m_numCell) {
        m_numCell->textField()->resignFirstResponder();
    }
}

void ExcludedPersonSelectViewController::editPeriod() {
    // This period editor is given the number editor through setEpsv(), not the meter state,
    // because the period belongs to the entry being built. It is kept after first use, so the
    // index and both ends are set anew at each opening.
    if (!m_psController) {
        m_psController = std::make_shared<PeriodSelectController>();
        m_psController->setEpsv(this);
    }
    m_psController->setEditIndex(m_editIndex);
    if (m_period) {
        m_psController->setFrom(m_period->start());
        m_psController->setTo(m_period->end());
    } else {
        // Without a period both ends are reset, or the editor would open with those of the
        // previous entry.
        m_psController->setFrom(DayTime(0, 0, 0));
        m_psController->setTo(DayTime(0, 0, 0));
    }
    if (ui::UINavigationController* navigation = navigationController()) {
        navigation->pushViewController(m_psController, true);
    }
}

void ExcludedPersonSelectViewController::store(Person entry) {
    if (m_rv == nullptr) {
        return;
    }
    std::vector<Person>& entries = m_rv->excludedPersonArray;
    // A negative index appends, a valid one replaces, and one past the end drops the entry
    // silently. With 3 entries, −1 adds a fourth, 1 replaces the second and 3 changes nothing.
    if (m_editIndex < 0) {
        entries.push_back(std::move(entry));
    } else if (static_cast<std::size_t>(m_editIndex) < entries.size()) {
        entries[static_cast<std::size_t>(m_editIndex)] = std::move(entry);
    }
}

// --- Table -------------------------------------------------------------------------------

int ExcludedPersonSelectViewController::numberOfSectionsInTableView(ui::UITableView*) {
    return 3;
}

int ExcludedPersonSelectViewController::numberOfRowsInSection(ui::UITableView*, int section) {
    return section == kPersonSection ? static_cast<int>(m_personArray.size()) : 1;
}

QString ExcludedPersonSelectViewController::titleForHeaderInSection(ui::UITableView*, int section) {
    switch (section) {
        case kPeriodSection:
            return tr_("Excluded Periods");
        case kNumberSection:
            return tr_("Add a excluded number");
        default:
            return tr_("Select Person");
    }
}

std::shared_ptr<ui::UITableViewCell> ExcludedPersonSelectViewController::cellForRowAtIndexPath(
    ui::UITableView* tableView, const ui::NSIndexPath& indexPath) {
    if (indexPath.section == kNumberSection) {
        // The same cell is returned each time, not a recycled one, so the typed text survives a
        // reload of the table.
        return m_numCell;
    }
    static const QString kIdentifier = QStringLiteral("Cell");
    auto cell = tableView->dequeueReusableCellWithIdentifier(kIdentifier);
    if (!cell) {
        cell =
            std::make_shared<ui::UITableViewCell>(ui::UITableViewCellStyle::Subtitle, kIdentifier);
    }
    // A recycled cell may come from another kind of row. Everything that differs between rows is
    // reset first, or the period row could show a contact's number as its detail text.
    cell->setBackgroundColor(ui::UIColor::whiteColor());
    cell->setAccessoryType(ui::UITableViewCellAccessoryType::None);
    cell->detailTextLabel()->setText(QString());
    if (indexPath.section == kPeriodSection) {
        cell->textLabel()->setText(m_period ? fromUtf8(m_period->description()) : tr_("All"));
        return cell;
    }
    const auto index = static_cast<std::size_t>(indexPath.row);
    if (index >= m_personArray.size()) {
        cell->textLabel()->setText(QString());
        return cell;
    }
    const Person& person = m_personArray[index];
    cell->textLabel()->setText(fromUtf8(person.name()));
    cell->detailTextLabel()->setText(fromUtf8(person.getFirstNumber()));
    return cell;
}

void ExcludedPersonSelectViewController::didSelectRowAtIndexPath(ui::UITableView* tableView,
                                                                 const ui::NSIndexPath& indexPath) {
    // Popping the screen may release the last other reference to it; this one keeps it alive until
    // the handler returns.
    const auto keep = shared_from_this();
    if (indexPath.section == kPeriodSection) {
        editPeriod();
        // The delayed call captures a bare table pointer, so a weak reference to the table goes
        // with it as its guard.
        std::weak_ptr<ui::UIView> table = tableView->weak_from_this();
        ui::DelayedCall::after(kDeselectDelay, table, [tableView, indexPath] {
            tableView->deselectRowAtIndexPath(indexPath, true);
        });
        return;
    }
    if (indexPath.section != kPersonSection) {
        return;  // the number row's own selection starts the editing
    }
    const auto index = static_cast<std::size_t>(indexPath.row);
    if (index >= m_personArray.size()) {
        return;
    }
    // The period is set on a copy, so the contact list, which serves later edits too, stays
    // without periods.
    Person entry = m_personArray[index].copy();
    entry.setPeriod(m_period);
    store(std::move(entry));
    if (ui::UINavigationController* navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
}

// --- The number field --------------------------------------------------------------------

bool ExcludedPersonSelectViewController::textFieldShouldReturn(ui::UITextField* textField) {
    const QString text = textField->text();
    if (text.isEmpty()) {
        return false;
    }
    const auto keep = shared_from_this();
    const std::string number = text.toStdString();
    Person entry;
    // Name and number get the same text, exactly as typed. Together with kNoRecord this marks a
    // typed pattern: the list of exclusions shows it on one line and puts the name back into this
    // field when the entry is edited.
    entry.setName(number);
    entry.addNumber(number);
    entry.setRecordID(Person::kNoRecord);
    entry.setPeriod(m_period);
    store(std::move(entry));
    textField->resignFirstResponder();
    if (ui::UINavigationController* navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
    return true;
}

}  // namespace tollmeter
