#pragma once

#include <functional>
#include <memory>

#include "settings/MeterState.h"
#include "toolkit/UITableViewController.h"

namespace tollmeter {

// The contact filter screen: "All" and then every entry of the shared
// state's personArray (read fresh each time, never copied). One tap chooses,
// makes the main screen recount and closes the screen. Main thread only.
class PersonSelectViewController : public ui::UITableViewController {
public:
    // `personChanged` is the main screen's redraw and recount after a choice.
    PersonSelectViewController(MeterState& rv, std::function<void()> personChanged);
    ~PersonSelectViewController() override;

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
    std::function<void()> m_personChanged;
};

}  // namespace tollmeter
