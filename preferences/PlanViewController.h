#pragma once

#include <memory>

#include "toolkit/UITableViewController.h"

namespace tollmeter {

class PreferencesViewController;
struct MeterState;

// The plan list: the 13 billing plans, one row each. A tap sets the shared
// state's billing plan, closes the list and has the preferences screen
// show the new plan; the back button changes nothing. Main thread only.
class PlanViewController : public ui::UITableViewController {
public:
    PlanViewController(MeterState& rv, PreferencesViewController* preferences);
    ~PlanViewController() override;

    MeterState& rv() const { return m_rv; }

    // --- UIViewController ----------------------------------------------------
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // --- Table -----------------------------------------------------------------
    int numberOfSectionsInTableView(ui::UITableView* tableView) override;
    int numberOfRowsInSection(ui::UITableView* tableView, int section) override;
    std::shared_ptr<ui::UITableViewCell> cellForRowAtIndexPath(
        ui::UITableView* tableView, const ui::NSIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::UITableView* tableView,
                                 const ui::NSIndexPath& indexPath) override;

private:
    MeterState& m_rv;
    PreferencesViewController* m_preferences;
};

}  // namespace tollmeter
