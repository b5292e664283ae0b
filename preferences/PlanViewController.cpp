/*
 * Uses the row number as the plan's code throughout: row n shows BillingPlan::label(n), and a tap
 * on it stores n in the shared state. The order of rows therefore has to stay the order of the
 * codes.
 */
#include "preferences/PlanViewController.h"

#include "engine/BillingPlan.h"
#include "preferences/PreferencesViewController.h"
#include "settings/MeterState.h"
#include "toolkit/LocalizedString.h"
#include "toolkit/UIColor.h"
#include "toolkit/UINavigationController.h"
#include "toolkit/UITableView.h"
#include "toolkit/UITableViewCell.h"

namespace tollmeter {

PlanViewController::PlanViewController(MeterState& rv, PreferencesViewController* preferences)
    : ui::UITableViewController(ui::UITableViewStyle::Plain, QStringLiteral("PlanViewController")),
      m_rv(rv),
      m_preferences(preferences) {}

PlanViewController::~PlanViewController() = default;

void PlanViewController::viewDidLoad() {
    ui::UITableViewController::viewDidLoad();
    setTitle(ui::tr_("Select Billing Plan"));
}

// The preferences screen keeps this list between visits, so the rows are drawn again at each
// appearance.
void PlanViewController::viewWillAppear(bool animated) {
    ui::UITableViewController::viewWillAppear(animated);
    tableView()->reloadData();
}

int PlanViewController::numberOfSectionsInTableView(ui::UITableView*) {
    return 1;
}

int PlanViewController::numberOfRowsInSection(ui::UITableView*, int) {
    return BillingPlan::kCount;
}

std::shared_ptr<ui::UITableViewCell> PlanViewController::cellForRowAtIndexPath(
    ui::UITableView* tableView, const ui::NSIndexPath& indexPath) {
    static const QString kIdentifier = QStringLiteral("Cell");
    auto cell = tableView->dequeueReusableCellWithIdentifier(kIdentifier);
    if (!cell) {
        cell =
            std::make_shared<ui::UITableViewCell>(ui::UITableViewCellStyle::Default, kIdentifier);
    }
    cell->setBackgroundColor(ui::UIColor::whiteColor());
    cell->textLabel()->setText(ui::tr_(BillingPlan::label(indexPath.row)));
    return cell;
}

void PlanViewController::didSelectRowAtIndexPath(ui::UITableView*,
                                                 const ui::NSIndexPath& indexPath) {
    // Closing the list may release other references to it, and m_preferences is still read after
    // the pop.
    const auto keep = shared_from_this();
    // Stored before the reload below, because the preferences screen draws its plan row from this
    // value. A tap on the fourth row stores 3.
    m_rv.billingPlan = indexPath.row;
    if (ui::UINavigationController* navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
    // The list also works without a preferences screen to refresh.
    if (m_preferences != nullptr) {
        m_preferences->reload();
    }
}

}  // namespace tollmeter
