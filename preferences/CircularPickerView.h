#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include <QString>

#include "toolkit/UIPickerView.h"

namespace tollmeter {

// A picker whose wheels seem endless: each wheel of n rows is 2 × kBase rows
// long on the platform's wheels, showing the n rows over and over, and after
// every stop the wheel moves back, unseen, to its central block (kBase to
// kBase + n − 1), so that after the last row the first one comes, and the
// wheel's end is never reached. It knows nothing of what the rows mean.
//
// Its users (data source and delegate) see logical rows 0 to n − 1 only:
// every operation of the picker that they call works in logical rows, and
// the picker stands between them and the platform's wheels as their data
// source and delegate, answering in physical rows. The questions a delegate
// may leave unanswered (row title, row view, row height, wheel width) are
// passed on with the delegate's own answer, so the platform sees exactly the
// answers the real delegate gives. At most 10 wheels; every wheel has at
// least one row. Main thread only.
class CircularPickerView : public ui::UIPickerView,
                           private ui::UIPickerViewDataSource,
                           private ui::UIPickerViewDelegate {
public:
    static constexpr int kBase = 10000;
    static constexpr int kMaxComponents = 10;

    explicit CircularPickerView(const ui::CGRect& frame = {0, 0, 320, 216});
    ~CircularPickerView() override;

    // The real data source and delegate (not owned). A new data source puts
    // every wheel on logical row 0 in its central block.
    void setDataSource(ui::UIPickerViewDataSource* dataSource) override;
    ui::UIPickerViewDataSource* dataSource() const override { return m_myDataSource; }
    void setDelegate(ui::UIPickerViewDelegate* delegate) override;
    ui::UIPickerViewDelegate* delegate() const override { return m_myDelegate; }

    // In logical rows.
    int numberOfRowsInComponent(int component) const override;
    int selectedRowInComponent(int component) const override;
    void selectRow(int row, int component, bool animated) override;
    // Turns the wheel the shorter way round to the row.
    void chooseRow(int row, int component, bool animated) override;
    ui::UIView* viewForRow(int row, int component) const override;
    void reloadAllComponents() override;
    void reloadComponent(int component) override;

    // physical = (logical mod n) + kBase, the remainder taking the sign of
    // the dividend: logical rows 0 to n − 1 lie in the central block.
    int convertLogicalRowToPhysicalRow(int row, int component) const;
    // The logical row a physical row shows, continuing the central block's
    // cycle both ways: kBase − 1 shows n − 1, kBase + n shows 0.
    int convertPhysicalRowToLogicalRow(int row, int component) const;

    // The cached logical row counts (0: not asked yet).
    const std::array<std::int32_t, kMaxComponents>& rowCounts() const { return m_rowCounts; }

private:
    // --- What the platform's wheels ask of the picker ---------------------------
    int numberOfComponentsInPickerView(ui::UIPickerView* pickerView) override;
    int numberOfRowsInComponent(ui::UIPickerView* pickerView, int component) override;
    std::optional<QString> titleForRow(ui::UIPickerView* pickerView, int row,
                                       int component) override;
    std::shared_ptr<ui::UIView> viewForRow(ui::UIPickerView* pickerView, int row, int component,
                                           std::shared_ptr<ui::UIView> reusingView) override;
    double rowHeightForComponent(ui::UIPickerView* pickerView, int component) override;
    double widthForComponent(ui::UIPickerView* pickerView, int component) override;
    QString accessibilityLabelForComponent(ui::UIPickerView* pickerView, int component) override;
    int accessibilityFirstValueForComponent(ui::UIPickerView* pickerView, int component) override;
    // The wheel stopped: back to the central block, then the delegate hears.
    void didSelectRow(ui::UIPickerView* pickerView, int row, int component) override;

    ui::UIPickerViewDataSource* m_myDataSource = nullptr;
    ui::UIPickerViewDelegate* m_myDelegate = nullptr;
    mutable std::array<std::int32_t, kMaxComponents> m_rowCounts{};
};

}  // namespace tollmeter
