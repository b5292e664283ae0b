#pragma once

#include <memory>

#include "toolkit/UITableView.h"
#include "toolkit/UIViewController.h"

namespace tollmeter::ui {

// A screen whose view is a table that the screen itself fills and hears.
// Each appearance deselects the selected row with animation
// (clearsSelectionOnViewWillAppear); the first one loads the table.
class UITableViewController : public UIViewController,
                              public UITableViewDataSource,
                              public UITableViewDelegate {
public:
    explicit UITableViewController(UITableViewStyle style = UITableViewStyle::Plain,
                                   QString nibName = {});

    UITableView* tableView();
    void setTableView(std::shared_ptr<UITableView> tableView);
    bool clearsSelectionOnViewWillAppear() const { return m_clearsSelection; }
    void setClearsSelectionOnViewWillAppear(bool clears) { m_clearsSelection = clears; }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void setEditing(bool editing, bool animated) override;

    int numberOfRowsInSection(UITableView*, int) override { return 0; }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView*,
                                                           const NSIndexPath&) override {
        return nullptr;
    }

private:
    UITableViewStyle m_style;
    std::shared_ptr<UITableView> m_tableView;
    bool m_clearsSelection = true;
};

}  // namespace tollmeter::ui
