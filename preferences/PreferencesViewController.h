#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QString>

#include "engine/BadgeType.h"
#include "settings/MeterState.h"
#include "toolkit/UIColor.h"
#include "toolkit/UIPickerViewDataSource.h"
#include "toolkit/UIPickerViewDelegate.h"
#include "toolkit/UITableViewDataSource.h"
#include "toolkit/UITableViewDelegate.h"
#include "toolkit/UITextFieldDelegate.h"
#include "toolkit/UIViewController.h"

namespace tollmeter::ui {
class UIAlertView;
class UIPickerDock;
class UIPickerView;
class UITableView;
}  // namespace tollmeter::ui

namespace tollmeter {

class EditableDetailCell;
class PlanViewController;

// The preferences screen: the billing plan, the badge type, the call quota
// and the billing day of the month, and the command that empties the call
// store. It edits the shared state in place and keeps no copy; the settings
// file is written by the main screen when the application leaves.
// A table of five rows over two pickers that come up beside it, the
// billing-day picker and the badge picker. Main thread only.
class PreferencesViewController : public ui::UIViewController,
                                  public ui::UITableViewDataSource,
                                  public ui::UITableViewDelegate,
                                  public ui::UIPickerViewDataSource,
                                  public ui::UIPickerViewDelegate,
                                  public ui::UITextFieldDelegate {
public:
    // The rows of the table.
    static constexpr int kClearRow = 0;
    static constexpr int kPlanRow = 1;
    static constexpr int kBadgeRow = 2;
    static constexpr int kQuotaRow = 3;
    static constexpr int kBillingDayRow = 4;
    static constexpr int kRowCount = 5;

    // The rows of the two pickers: "Not Used (Fixed initial date)", then the
    // days 1 to 31; the six badge types with a direction and a measure, then
    // "OFF".
    static constexpr int kDayRows = 32;
    static constexpr int kBadgeRows = 7;

    // `confirmClear` is the main screen's question before the call store is
    // emptied.
    PreferencesViewController(MeterState& rv, std::function<void()> confirmClear);
    ~PreferencesViewController() override;

    // The screen's background (the main screen gives it the grouped-table
    // background); kept for a view that is loaded later.
    void setBackgroundColor(const ui::UIColor& color);

    // --- Called by the main screen before each opening --------------------
    // Hides the day picker.
    void hideSelection();
    // Puts the day picker on row `day` (0: not used), without animation; a
    // day other than 0 also redraws the table.
    void setSelectionDay(int day);
    // Puts the badge picker on the row of the badge type (row 0 for a type
    // outside 0 to 6), without animation, and redraws the table.
    void setBadgeType(BadgeType type);

    // Redraws the table (the plan list, after a plan was chosen).
    void reload();

    // --- The rows' commands ---------------------------------------------------
    // Shows the day picker.
    void selectDay();
    // Opens the plan list (made on first use) and redraws the table 0.2
    // seconds later.
    void selectPlan();
    // Hides the day picker and asks the main screen to confirm the clear.
    void clearDBEvent();
    // The quota reminder: an alert when no quota is set.
    void checkQuota();

    // --- Texts ------------------------------------------------------------------
    // Row 2 and its detail for a badge type.
    static QString badgeText(BadgeType badgeType);
    static QString badgeDetailText(BadgeType badgeType);
    // Row 4 for a billing day (0: not used).
    static QString billingDayText(std::int32_t cycleDay);
    // The day's ordinal in the phone's date locale (LC_TIME): 1st, 11th,
    // 22nd in English, 13. in German.
    static QString ordinalText(int day);
    // The badge picker's rows, and the badge type of each.
    static QString badgeRowTitle(int row);
    static BadgeType badgeTypeForRow(int row);
    static int rowForBadgeType(BadgeType badgeType);
    // Whether choosing the row runs the quota reminder ("Min Left" rows).
    static bool badgeRowNeedsQuota(int row);
    // The quota a text stands for: leading blanks skipped, then an optional
    // sign and the decimal digits up to the first other character; 0 without
    // digits; a value beyond 32 bits is clamped to them.
    static std::int32_t quotaValue(const QString& text);

    // --- Fields -----------------------------------------------------------------
    MeterState& rv() const { return m_rv; }
    ui::UITableView* tableView() const { return m_tableView.get(); }
    ui::UIPickerView* daySelector() const { return m_daySelector.get(); }
    ui::UIPickerView* badgeSelector() const { return m_badgeSelector.get(); }
    EditableDetailCell* dataCell() const { return m_dataCell.get(); }
    PlanViewController* pvc() const { return m_pvc.get(); }
    ui::UIAlertView* quotaAlert() const { return m_quotaAlert.get(); }

    // --- UIViewController -------------------------------------------------------
    void loadView() override;
    void viewDidLoad() override;
    // The quota field shows the quota in force.
    void viewWillAppear(bool animated) override;

    // --- Table ------------------------------------------------------------------
    int numberOfSectionsInTableView(ui::UITableView* tableView) override;
    int numberOfRowsInSection(ui::UITableView* tableView, int section) override;
    std::shared_ptr<ui::UITableViewCell> cellForRowAtIndexPath(
        ui::UITableView* tableView, const ui::NSIndexPath& indexPath) override;
    double heightForRowAtIndexPath(ui::UITableView* tableView,
                                   const ui::NSIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::UITableView* tableView,
                                 const ui::NSIndexPath& indexPath) override;

    // --- Pickers ----------------------------------------------------------------
    int numberOfComponentsInPickerView(ui::UIPickerView* pickerView) override;
    int numberOfRowsInComponent(ui::UIPickerView* pickerView, int component) override;
    std::optional<QString> titleForRow(ui::UIPickerView* pickerView, int row,
                                       int component) override;
    void didSelectRow(ui::UIPickerView* pickerView, int row, int component) override;
    QString accessibilityLabelForComponent(ui::UIPickerView* pickerView, int component) override;

    // --- The quota field ----------------------------------------------------------
    // The quota is stored whenever its editing ends: Done (which also hides
    // both pickers), Tab, a touch elsewhere, leaving the screen.
    bool textFieldShouldReturn(ui::UITextField* textField) override;
    void textFieldDidEndEditing(ui::UITextField* textField) override;

private:
    void hidePickers(bool animated);
    void endQuotaEditing();
    void showQuota();
    void storeQuota(const QString& text);

    MeterState& m_rv;
    std::function<void()> m_confirmClear;
    ui::UIColor m_backgroundColor;
    std::shared_ptr<ui::UITableView> m_tableView;
    std::shared_ptr<ui::UIPickerView> m_daySelector;
    std::shared_ptr<ui::UIPickerView> m_badgeSelector;
    std::unique_ptr<ui::UIPickerDock> m_pickerDock;
    std::shared_ptr<EditableDetailCell> m_dataCell;
    std::shared_ptr<PlanViewController> m_pvc;
    std::shared_ptr<ui::UIAlertView> m_quotaAlert;
};

}  // namespace tollmeter
