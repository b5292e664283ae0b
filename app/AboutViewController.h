#pragma once

#include <memory>

#include <QString>

#include "toolkit/UIColor.h"
#include "toolkit/UITableViewDataSource.h"
#include "toolkit/UITableViewDelegate.h"
#include "toolkit/UIViewController.h"

namespace tollmeter::ui {
class UITableView;
}  // namespace tollmeter::ui

namespace tollmeter {

// The about screen: the version, a feedback mail and the product's web page.
// The addresses and the owner notice are settings of the build. Main thread
// only.
class AboutViewController : public ui::UIViewController,
                            public ui::UITableViewDataSource,
                            public ui::UITableViewDelegate {
public:
    // Sections of the table, in order.
    static constexpr int kVersionSection = 0;
    static constexpr int kFeedbackSection = 1;

    AboutViewController();
    ~AboutViewController() override;

    // The screen's background (the main screen gives it the grouped-table
    // background); kept for a view that is loaded later.
    void setBackgroundColor(const ui::UIColor& color);

    ui::UITableView* tableView() const { return m_tableView.get(); }

    // The texts of the build settings.
    static QString versionText();
    static QString ownerNotice();
    // "mailto:ADDRESS?subject=..." percent-escaped as UTF-8.
    static QString feedbackURL();
    static QString webPageURL();

    // Opens a new mail to the feedback address with the system's URL opener.
    void emailFeedback();
    // Opens the product web page with the system's URL opener.
    void openBF();

    // --- UIViewController ----------------------------------------------------
    void loadView() override;
    void viewDidLoad() override;

    // --- Table -----------------------------------------------------------------
    int numberOfSectionsInTableView(ui::UITableView* tableView) override;
    int numberOfRowsInSection(ui::UITableView* tableView, int section) override;
    std::shared_ptr<ui::UITableViewCell> cellForRowAtIndexPath(
        ui::UITableView* tableView, const ui::NSIndexPath& indexPath) override;
    double heightForRowAtIndexPath(ui::UITableView* tableView,
                                   const ui::NSIndexPath& indexPath) override;
    std::optional<ui::NSIndexPath> willSelectRowAtIndexPath(
        ui::UITableView* tableView, const ui::NSIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::UITableView* tableView,
                                 const ui::NSIndexPath& indexPath) override;

private:
    ui::UIColor m_backgroundColor;
    std::shared_ptr<ui::UITableView> m_tableView;
};

}  // namespace tollmeter
