#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QString>

#include "engine/CallExplanation.h"
#include "engine/CallRecord.h"
#include "settings/MeterState.h"
#include "toolkit/UITableViewController.h"

namespace tollmeter {

// The detail of one call of the call list, opened by tapping its row: the
// contact (or none), number, start, direction and raw length; what the
// owner's plan bills for it, with the plan's rule in words; and whether it
// counts, with the rule that drops it or the excluded entries whose windows
// it missed. Explained anew from the exclusions and plan of the shared
// state at each opening. A grouped table of caption and value rows; a long value
// wraps onto more lines. Main thread only.
class CallDetailViewController : public ui::UITableViewController {
public:
    static constexpr double kRowHeight = 44;
    // Where a row's value wraps: the width of a value in a grouped row of
    // the phone's caption-and-value style.
    static constexpr double kValueWidth = 200;

    explicit CallDetailViewController(const MeterState& rv);
    ~CallDetailViewController() override;

    // The call to show, set by the list before each opening.
    void setRecord(const CallRecord& record);
    // Explains the call and fills the rows.
    void reload();

    const std::optional<CallExplanation>& explanation() const { return m_explanation; }

    struct Row {
        QString caption;
        QString value;
    };
    struct Section {
        QString title;
        std::vector<Row> rows;
    };
    const std::vector<Section>& sections() const { return m_sections; }

    // The plan's rule in the owner's language with the call's figures:
    // "first 60 s, then 30 s steps: 61 s bills 90 s".
    static QString ruleText(std::int32_t plan, std::int64_t length);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    int numberOfSectionsInTableView(ui::UITableView* tableView) override;
    int numberOfRowsInSection(ui::UITableView* tableView, int section) override;
    std::shared_ptr<ui::UITableViewCell> cellForRowAtIndexPath(
        ui::UITableView* tableView, const ui::NSIndexPath& indexPath) override;
    double heightForRowAtIndexPath(ui::UITableView* tableView,
                                   const ui::NSIndexPath& indexPath) override;
    QString titleForHeaderInSection(ui::UITableView* tableView, int section) override;
    std::optional<ui::NSIndexPath> willSelectRowAtIndexPath(
        ui::UITableView* tableView, const ui::NSIndexPath& indexPath) override;

private:
    const MeterState& m_rv;
    std::optional<CallRecord> m_record;
    std::optional<CallExplanation> m_explanation;
    std::vector<Section> m_sections;
};

}  // namespace tollmeter
