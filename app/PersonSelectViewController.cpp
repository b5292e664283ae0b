/*
 * Offers "All" and the people of the shared state as a list, and stores the tapped choice there as
 * the contact filter. The rows are read straight from m_rv.personArray at each callback, with no
 * copy kept, so viewWillAppear() reloads the table to follow changes made since the last showing.
 * A valid tap sets or clears selectedPerson, then runs the callback and closes the screen.
 */
#include "app/PersonSelectViewController.h"

#include <cstddef>
#include <optional>
#include <utility>

#include "engine/Person.h"
#include "toolkit/DisplayText.h"
#include "toolkit/LocalizedString.h"
#include "toolkit/UIColor.h"
#include "toolkit/UINavigationController.h"
#include "toolkit/UITableView.h"
#include "toolkit/UITableViewCell.h"

namespace tollmeter {

namespace {

// Row 0 lifts the contact filter; row n is personArray entry n - 1.
constexpr int kAllRow = 0;

// Passing the length keeps the whole string, even past a zero byte.
QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// The state is held by reference and must outlive this screen.
PersonSelectViewController::PersonSelectViewController(MeterState& rv,
                                                       std::function<void()> personChanged)
    : ui::UITableViewController(ui::UITableViewStyle::Plain, QStringLiteral("PersonSelectView")),
      m_rv(rv),
      m_personChanged(std::move(personChanged)) {}

PersonSelectViewController::~PersonSelectViewController() = default;

void PersonSelectViewController::viewDidLoad() {
    ui::UITableViewController::viewDidLoad();
    setTitle(ui::tr_("Select Person"));
}

void PersonSelectViewController::viewWillAppear(bool animated) {
    ui::UITableViewController::viewWillAppear(animated);
    tableView()->reloadData();
}

int PersonSelectViewController::numberOfSectionsInTableView(ui::UITableView*) {
    return 1;
}

int PersonSelectViewController::numberOfRowsInSection(ui::UITableView*, int) {
    const std::size_t people = m_rv.personArray.size();
    // One more for the "All" row, which is there even when the array is empty.
    return static_cast<int>(people) + 1;
}

std::shared_ptr<ui::UITableViewCell> PersonSelectViewController::cellForRowAtIndexPath(
    ui::UITableView* tableView, const ui::NSIndexPath& indexPath) {
    static const QString kIdentifier = QStringLiteral("Cell");
    auto cell = tableView->dequeueReusableCellWithIdentifier(kIdentifier);
    if (!cell) {
        cell =
            std::make_shared<ui::UITableViewCell>(ui::UITableViewCellStyle::Subtitle, kIdentifier);
    }
    cell->setBackgroundColor(ui::UIColor::whiteColor());
    cell->setAccessoryType(ui::UITableViewCellAccessoryType::None);

    if (indexPath.row == kAllRow) {
        cell->textLabel()->setText(ui::tr_("All"));
        // Clears the number that a reused cell may still show from a person's row.
        cell->detailTextLabel()->setText(QString());
        return cell;
    }
    const auto& people = m_rv.personArray;
    // Row 1 is entry 0. Row 0 has returned above, so the subtraction does not go below zero before
    // the cast to an unsigned type.
    const auto index = static_cast<std::size_t>(indexPath.row - 1);
    // The array may have become shorter since the table counted its rows; such a row is left blank
    // instead of reading past the end.
    if (index >= people.size()) {
        cell->textLabel()->setText(QString());
        cell->detailTextLabel()->setText(QString());
        return cell;
    }
    const Person& person = people[index];
    cell->textLabel()->setText(DisplayText::displayName(person));
    // A number outside the address book is its own name: no second line.
    cell->detailTextLabel()->setText(
        person.recordID() == Person::kNoRecord ? QString() : fromUtf8(person.getFirstNumber()));
    return cell;
}

void PersonSelectViewController::didSelectRowAtIndexPath(ui::UITableView*,
                                                         const ui::NSIndexPath& indexPath) {
    const auto& people = m_rv.personArray;
    if (indexPath.row == kAllRow) {
        m_rv.selectedPerson.reset();
    } else {
        const auto index = static_cast<std::size_t>(indexPath.row - 1);
        // A row with no entry behind it changes nothing: the filter stays, the callback is not run
        // and the screen remains open.
        if (index >= people.size()) {
            return;
        }
        m_rv.selectedPerson = people[index];
    }
    // Runs after the filter is stored, so the callback already sees the new choice. It is also
    // called when the same person is chosen again.
    if (m_personChanged) {
        m_personChanged();
    }
    if (ui::UINavigationController* navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
}

}  // namespace tollmeter
