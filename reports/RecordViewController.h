#pragma once

#include <memory>
#include <vector>

#include <QString>

#include <unicode/uversion.h>

#include "engine/CallRecord.h"
#include "settings/MeterState.h"
#include "toolkit/MFMailComposeViewControllerDelegate.h"
#include "toolkit/UIAlertViewDelegate.h"
#include "toolkit/UITableViewController.h"

U_NAMESPACE_BEGIN
class DateFormat;
U_NAMESPACE_END

namespace tollmeter::ui {
class MFMailComposeViewController;
class UIAlertView;
}  // namespace tollmeter::ui

namespace tollmeter {

class CallDetailViewController;

// The call list: one 35-point row per counted call, the newest at the top,
// with the "Email Data" button that writes the calls (oldest first) to
// Documents/data.csv and hands them to the mail composer. It shows the very
// list it is given (the main screen's tmpData), not a copy. Only the visible
// rows have cells, reused as they scroll. Main thread only.
class RecordViewController : public ui::UITableViewController,
                             public ui::MFMailComposeViewControllerDelegate,
                             public ui::UIAlertViewDelegate {
public:
    static constexpr double kRowHeight = 35;

    // initWithArrayData: the screen showing `records` (sorted oldest first);
    // a call's detail explains it with the exclusions and the plan of `rv`.
    RecordViewController(std::vector<CallRecord>* records, const MeterState& rv);
    ~RecordViewController() override;

    std::vector<CallRecord>* data() const { return m_data; }
    void setData(std::vector<CallRecord>* records);
    void setTitle1(const QString& title) { setTitle(title); }

    // The export of the "Email Data" button (the phone's `export`, a word
    // C++ keeps for itself): writes the CSV file, then opens the mail
    // composer when this desktop can send mail, else tells where the file
    // is (or that it could not be written).
    void exportData();

    // A tapped row opens the call's detail (why it counts as it does), a
    // screen made once and kept.
    void showCallDetail(int row);
    CallDetailViewController* detailController() const { return m_detailController.get(); }

    // The composer of the last export, and the alert of a failed mail.
    ui::MFMailComposeViewController* mailComposer() const { return m_composer.get(); }
    ui::UIAlertView* failureAlert() const { return m_failureAlert.get(); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    int numberOfSectionsInTableView(ui::UITableView* tableView) override;
    int numberOfRowsInSection(ui::UITableView* tableView, int section) override;
    std::shared_ptr<ui::UITableViewCell> cellForRowAtIndexPath(
        ui::UITableView* tableView, const ui::NSIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::UITableView* tableView,
                                 const ui::NSIndexPath& indexPath) override;
    void mailComposeController(ui::MFMailComposeViewController* controller,
                               ui::MFMailComposeResult result, const QString& error) override;

private:
    std::vector<CallRecord>* m_data;
    const MeterState& m_rv;
    std::unique_ptr<icu::DateFormat> m_dateFormat;
    std::shared_ptr<ui::MFMailComposeViewController> m_composer;
    std::shared_ptr<ui::UIAlertView> m_failureAlert;
    std::shared_ptr<ui::UIAlertView> m_noMailAlert;
    std::shared_ptr<CallDetailViewController> m_detailController;
};

}  // namespace tollmeter
