/*
 * Gives a screen a table as its view and makes the screen that table's data source and delegate. A
 * table made by loadView and one given from outside both go through setTableView, which hands the
 * same object to m_tableView and setView.
 */
#include "toolkit/UITableViewController.h"

namespace tollmeter::ui {

UITableViewController::UITableViewController(UITableViewStyle style, QString nibName)
    : UIViewController(std::move(nibName)), m_style(style) {}

UITableView* UITableViewController::tableView() {
    // Called for its effect: it gives loadView the chance to run, since m_tableView is empty until
    // setTableView.
    view();
    return m_tableView.get();
}

void UITableViewController::setTableView(std::shared_ptr<UITableView> tableView) {
    m_tableView = std::move(tableView);
    if (m_tableView) {
        m_tableView->setDataSource(this);
        m_tableView->setDelegate(this);
    }
    setView(m_tableView);
}

void UITableViewController::loadView() {
    auto table = std::make_shared<UITableView>(CGRect{0, 0, 320, 416}, m_style);
    table->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    setTableView(table);
}

void UITableViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // setTableView accepts null, so there may be no table.
    if (!m_tableView) {
        return;
    }
    if (m_clearsSelection) {
        if (auto selected = m_tableView->indexPathForSelectedRow()) {
            m_tableView->deselectRowAtIndexPath(*selected, animated);
        }
    }
}

void UITableViewController::setEditing(bool editing, bool animated) {
    UIViewController::setEditing(editing, animated);
    if (m_tableView) {
        m_tableView->setEditing(editing, animated);
    }
}

}  // namespace tollmeter::ui
