#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QString>

#include "engine/Period.h"
#include "engine/Person.h"
#include "toolkit/UITableViewController.h"
#include "toolkit/UITextFieldDelegate.h"

namespace tollmeter {

struct MeterState;
class EditableDetailCell;
class ExcludedViewController;
class PeriodSelectController;

// The number editor: adds one entry to the main screen's excluded numbers,
// or replaces the entry at editIndex. The owner types a number pattern
// (wildcards allowed, stored exactly as typed) and presses Done, or taps one
// phone number of a contact (stored cleaned of brackets, blanks and dashes);
// either may first get a weekly period of the editor's own period editor.
// The contact list is built once, from the address book sorted by name.
// Main thread only.
class ExcludedPersonSelectViewController : public ui::UITableViewController,
                                           public ui::UITextFieldDelegate {
public:
    static constexpr int kPeriodSection = 0;
    static constexpr int kNumberSection = 1;
    static constexpr int kPersonSection = 2;

    ExcludedPersonSelectViewController();
    ~ExcludedPersonSelectViewController() override;

    // The contact list: for every contact with a name, in the address
    // book's order by name, one entry per phone number (cleaned).
    static std::vector<Person> contactNumbers();
    // Builds personArray: the contact list.
    void getPersonArray();
    // The text of the number field; a text set before the view is loaded is
    // shown once the field exists.
    void setNum(const QString& number);
    QString num() const;
    // Opens the editor's own period editor on `period` (made on first use).
    void editPeriod();

    // --- Fields ----------------------------------------------------------------
    ExcludedViewController* ev() const { return m_ev; }
    void setEv(ExcludedViewController* ev) { m_ev = ev; }
    MeterState* rv() const { return m_rv; }
    void setRv(MeterState* rv) { m_rv = rv; }
    std::int32_t editIndex() const { return m_editIndex; }
    void setEditIndex(std::int32_t index) { m_editIndex = index; }
    const std::optional<Period>& period() const { return m_period; }
    void setPeriod(std::optional<Period> period) { m_period = std::move(period); }
    const std::vector<Person>& personArray() const { return m_personArray; }
    void setPersonArray(std::vector<Person> people) { m_personArray = std::move(people); }
    EditableDetailCell* numCell() const { return m_numCell.get(); }
    PeriodSelectController* psController() const { return m_psController.get(); }
    void setPsController(std::shared_ptr<PeriodSelectController> controller);

    // --- UIViewController ----------------------------------------------------
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // --- Table -----------------------------------------------------------------
    int numberOfSectionsInTableView(ui::UITableView* tableView) override;
    int numberOfRowsInSection(ui::UITableView* tableView, int section) override;
    std::shared_ptr<ui::UITableViewCell> cellForRowAtIndexPath(
        ui::UITableView* tableView, const ui::NSIndexPath& indexPath) override;
    QString titleForHeaderInSection(ui::UITableView* tableView, int section) override;
    void didSelectRowAtIndexPath(ui::UITableView* tableView,
                                 const ui::NSIndexPath& indexPath) override;

    // --- The number field --------------------------------------------------------
    // Done stores the typed number (nothing happens while the field is empty).
    bool textFieldShouldReturn(ui::UITextField* textField) override;

private:
    void store(Person entry);

    ExcludedViewController* m_ev = nullptr;
    MeterState* m_rv = nullptr;
    std::int32_t m_editIndex = -1;
    std::optional<Period> m_period;
    std::vector<Person> m_personArray;
    std::shared_ptr<EditableDetailCell> m_numCell;
    std::shared_ptr<PeriodSelectController> m_psController;
    QString m_pendingNum;
};

}  // namespace tollmeter
