#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QString>

#include "platform/Clock.h"
#include "settings/MeterState.h"
#include "toolkit/UITableViewDataSource.h"
#include "toolkit/UITableViewDelegate.h"
#include "toolkit/UIViewController.h"

namespace tollmeter::ui {
class UIDatePicker;
class UITableView;
}  // namespace tollmeter::ui

namespace tollmeter {

// The date range screen: a grouped table with the rows "From" and "To" over
// a date picker that edits the selected row's day. It works on its own copy
// of the two dates and hands them to the shared state only on Done. Main
// thread only.
class DateViewController : public ui::UIViewController,
                           public ui::UITableViewDataSource,
                           public ui::UITableViewDelegate {
public:
    // Turns a point in time into the text a row shows.
    using DateFormatter = std::function<QString(TimePoint)>;

    // `rangeChanged` is the main screen's redraw and recount after Done.
    DateViewController(MeterState& rv, std::function<void()> rangeChanged);
    ~DateViewController() override;

    // The formatter of the dates in the rows; by default
    // MediumDateFormat::mediumDateText.
    void setDateFormatter(DateFormatter formatter);
    // The working range, handed over by the main screen before each push.
    void setDates(std::optional<TimePoint> from, std::optional<TimePoint> to);

    const std::optional<TimePoint>& from() const { return m_from; }
    const std::optional<TimePoint>& to() const { return m_to; }
    MeterState& rv() const { return m_rv; }
    ui::UITableView* tableView() const { return m_tableView.get(); }
    ui::UIDatePicker* datePicker() const { return m_datePicker.get(); }

    // Done: hands the range to the shared state, has the main screen reload
    // and recount, and closes the screen.
    void save();
    // Cancel: closes the screen; the main screen keeps its range.
    void cancel();
    // The picker's value changed: the selected row takes the picked day
    // (From at 00:00:00, To at 23:59:59).
    void changedDate();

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

private:
    TimePoint rowDate(int row) const;
    void preparePicker();
    void selectRow(int row);

    MeterState& m_rv;
    std::function<void()> m_rangeChanged;
    std::optional<TimePoint> m_from;
    std::optional<TimePoint> m_to;
    DateFormatter m_dateFormatter;
    std::shared_ptr<ui::UITableView> m_tableView;
    // The table's width its rows were laid out for.
    double m_rowsWidth = 320;
    std::shared_ptr<ui::UIDatePicker> m_datePicker;
};

}  // namespace tollmeter
