#pragma once

#include <memory>

#include "toolkit/UITableViewController.h"

namespace tollmeter {

class RootViewController;

// The contact filter screen: "All" and then every entry of the main screen's
// personArray (read fresh each time, never copied). One tap chooses, makes
// the main screen recount and closes the screen. Main thread only.
class PersonSelectViewController : public ui::UITableViewController {
public:
    explicit PersonSelectViewController(RootViewController* rv);
    ~PersonSelectViewController() override;

    RootViewController* rv() const { return m_rv; }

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
    RootViewController* m_rv;
};

}  // namespace tollmeter
