#pragma once

#include <cstdint>
#include <memory>

#include <QString>

#include "settings/MeterState.h"
#include "toolkit/UIActionSheetDelegate.h"
#include "toolkit/UITableViewController.h"

namespace tollmeter::ui {
class UIActionSheet;
}  // namespace tollmeter::ui

namespace tollmeter {

class ExcludedPersonSelectViewController;
class Period;
class Person;
class PeriodSelectController;

// The exclusion list: the main screen's excluded weekly periods (section 0)
// and excluded numbers (section 1), changed in place. Edit puts the table
// into editing mode: every entry can be deleted there, and each section ends
// in a row that adds an entry. A tap on an entry opens its editor: the
// period editor or the number editor, each made on first use and kept.
// Nothing is checked: entries may repeat. Main thread only.
class ExcludedViewController : public ui::UITableViewController, public ui::UIActionSheetDelegate {
public:
    static constexpr int kPeriodSection = 0;
    static constexpr int kNumberSection = 1;

    explicit ExcludedViewController(MeterState& rv);
    ~ExcludedViewController() override;

    // Editing mode: the Done button (which leaves it) in place of Edit, and
    // the table's delete and insert controls; leaving puts Edit back.
    void enterEditAction();
    void leaveEditAction();
    // The editors, for a new entry (editIndex -1) or on an entry of the lists.
    void addPeriod();
    void editPeriod(const Period& period, std::int32_t index);
    void addNumber();
    void editNumber(const Person& person, std::int32_t index);
    // The add menu: "Excluded Period" or "Excluded Number".
    void addButtonAction();
    // Deselects the table's selected row with animation (the argument is not
    // used).
    void deselect(const void* unused);

    MeterState& rv() const { return m_rv; }
    PeriodSelectController* psController() const { return m_psController.get(); }
    ExcludedPersonSelectViewController* epsvController() const { return m_epsvController.get(); }
    ui::UIActionSheet* addSheet() const { return m_addSheet.get(); }

    // --- UIViewController ----------------------------------------------------
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // --- Table -----------------------------------------------------------------
    int numberOfSectionsInTableView(ui::UITableView* tableView) override;
    int numberOfRowsInSection(ui::UITableView* tableView, int section) override;
    std::shared_ptr<ui::UITableViewCell> cellForRowAtIndexPath(
        ui::UITableView* tableView, const ui::NSIndexPath& indexPath) override;
    QString titleForHeaderInSection(ui::UITableView* tableView, int section) override;
    bool canEditRowAtIndexPath(ui::UITableView* tableView,
                               const ui::NSIndexPath& indexPath) override;
    ui::UITableViewCellEditingStyle editingStyleForRowAtIndexPath(
        ui::UITableView* tableView, const ui::NSIndexPath& indexPath) override;
    void commitEditingStyle(ui::UITableView* tableView, ui::UITableViewCellEditingStyle style,
                            const ui::NSIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::UITableView* tableView,
                                 const ui::NSIndexPath& indexPath) override;

    // --- The add menu --------------------------------------------------------------
    void actionSheetClickedButtonAtIndex(ui::UIActionSheet* sheet, int buttonIndex) override;

private:
    // The number of entries of a section's list.
    int entryCount(int section) const;
    bool editing();
    void openNumberEditor();
    void push(const std::shared_ptr<ui::UIViewController>& screen);

    MeterState& m_rv;
    std::shared_ptr<PeriodSelectController> m_psController;
    std::shared_ptr<ExcludedPersonSelectViewController> m_epsvController;
    std::shared_ptr<ui::UIActionSheet> m_addSheet;
};

}  // namespace tollmeter
