#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <QString>

#include "engine/DayTime.h"
#include "toolkit/UIPickerViewDataSource.h"
#include "toolkit/UIPickerViewDelegate.h"
#include "toolkit/UITableViewDataSource.h"
#include "toolkit/UITableViewDelegate.h"
#include "toolkit/UIViewController.h"

namespace tollmeter::ui {
class UITableView;
}  // namespace tollmeter::ui

namespace tollmeter {

struct MeterState;
class CircularPickerView;
class ExcludedPersonSelectViewController;

// The period editor: the start ("From") and the end ("To") of one weekly
// window, each a weekday, an hour and a minute on three endless wheels. The
// selected row says which end the wheels edit. Save writes a new Period into
// the target of whoever opened the editor: the main screen's periodArray
// (rv set, by the exclusion list) or the number editor and its entry (epsv
// set). Cancel stores nothing. Nothing is checked: an end before the start
// is stored as chosen. Main thread only.
class PeriodSelectController : public ui::UIViewController,
                               public ui::UITableViewDataSource,
                               public ui::UITableViewDelegate,
                               public ui::UIPickerViewDataSource,
                               public ui::UIPickerViewDelegate {
public:
    static constexpr int kFromRow = 0;
    static constexpr int kToRow = 1;
    // The wheels: weekday (7 rows), hour (24), minute (60).
    static constexpr int kDayWheel = 0;
    static constexpr int kHourWheel = 1;
    static constexpr int kMinuteWheel = 2;

    PeriodSelectController();
    ~PeriodSelectController() override;

    // --- Fields ----------------------------------------------------------------
    const std::optional<DayTime>& from() const { return m_from; }
    void setFrom(std::optional<DayTime> from) { m_from = from; }
    const std::optional<DayTime>& to() const { return m_to; }
    void setTo(std::optional<DayTime> to) { m_to = to; }
    std::int32_t editIndex() const { return m_editIndex; }
    void setEditIndex(std::int32_t index) { m_editIndex = index; }
    MeterState* rv() const { return m_rv; }
    void setRv(MeterState* rv) { m_rv = rv; }
    ExcludedPersonSelectViewController* epsv() const { return m_epsv; }
    void setEpsv(ExcludedPersonSelectViewController* epsv) { m_epsv = epsv; }

    CircularPickerView* datePicker() const { return m_datePicker.get(); }
    ui::UITableView* tableView() const { return m_tableView.get(); }

    // Stores the period and closes the editor.
    void Save();
    // Closes the editor; nothing is stored.
    void Cancel();

    // The wheels' row titles: "Mon" to "Sun" (looked up), 0 to 23, 00 to 59.
    static QString rowTitle(int row, int component);

    // --- UIViewController ----------------------------------------------------
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // --- Table -----------------------------------------------------------------
    int numberOfSectionsInTableView(ui::UITableView* tableView) override;
    int numberOfRowsInSection(ui::UITableView* tableView, int section) override;
    std::shared_ptr<ui::UITableViewCell> cellForRowAtIndexPath(
        ui::UITableView* tableView, const ui::NSIndexPath& indexPath) override;
    QString titleForHeaderInSection(ui::UITableView* tableView, int section) override;
    void didSelectRowAtIndexPath(ui::UITableView* tableView,
                                 const ui::NSIndexPath& indexPath) override;

    // --- Wheels ----------------------------------------------------------------
    int numberOfComponentsInPickerView(ui::UIPickerView* pickerView) override;
    int numberOfRowsInComponent(ui::UIPickerView* pickerView, int component) override;
    std::optional<QString> titleForRow(ui::UIPickerView* pickerView, int row,
                                       int component) override;
    void didSelectRow(ui::UIPickerView* pickerView, int row, int component) override;
    QString accessibilityLabelForComponent(ui::UIPickerView* pickerView, int component) override;
    // The day's number counts from Monday 1 to Sunday 7; hours and minutes
    // from 0.
    int accessibilityFirstValueForComponent(ui::UIPickerView* pickerView, int component) override;

private:
    void setWheels(const std::optional<DayTime>& time, bool animated);
    void selectTableRow(int row);

    std::optional<DayTime> m_from;
    std::optional<DayTime> m_to;
    std::int32_t m_editIndex = -1;
    MeterState* m_rv = nullptr;
    ExcludedPersonSelectViewController* m_epsv = nullptr;
    std::shared_ptr<CircularPickerView> m_datePicker;
    std::shared_ptr<ui::UITableView> m_tableView;
    // The table's width its rows were laid out for.
    double m_rowsWidth = 320;
};

}  // namespace tollmeter
