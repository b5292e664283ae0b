#pragma once

#include <array>
#include <memory>

#include <QString>

#include "toolkit/CGRect.h"
#include "toolkit/UITableViewCell.h"

namespace tollmeter::ui {
class UILabel;
class UITextField;
}  // namespace tollmeter::ui

namespace tollmeter {

// A table row with a one-line text field of its own (the call quota, an
// excluded number). The field's return key is Next until its screen makes it
// Done; it shows its clear button while editing, corrects nothing and is
// white like the row. The row never lights up when selected: selecting it
// gives its field the keyboard, so a tap anywhere on the row starts editing.
// The row's own texts end before the field. Main thread only.
class EditableDetailCell : public ui::UITableViewCell {
public:
    // Where the two kinds of field lie, in points, in a row as wide as the
    // table (as on the phone, whose rows span the table even in a grouped
    // one): a short field at the right edge, and a wide one.
    static constexpr ui::CGRect kShortFieldFrame{215, 10, 90, 20};
    static constexpr ui::CGRect kWideFieldFrame{100, 10, 205, 20};

    // The row with the short field (the call quota).
    static std::shared_ptr<EditableDetailCell> initWithStyle1(ui::UITableViewCellStyle style,
                                                              const QString& reuseIdentifier);
    // The row with the wide field (the excluded number).
    static std::shared_ptr<EditableDetailCell> initWithStyle(ui::UITableViewCellStyle style,
                                                             const QString& reuseIdentifier);

    EditableDetailCell(ui::UITableViewCellStyle style, const QString& reuseIdentifier,
                       const ui::CGRect& fieldFrame);
    ~EditableDetailCell() override;

    ui::UITextField* textField() const { return m_textField.get(); }
    // The field's place in a row as wide as the table.
    const ui::CGRect& fieldFrame() const { return m_fieldFrame; }

    void setSelected(bool selected, bool animated) override;
    void layoutSubviews() override;

private:
    ui::CGRect m_fieldFrame;
    std::shared_ptr<ui::UITextField> m_textField;
    // The built-in text and detail labels (the cell holds them).
    std::array<ui::UILabel*, 2> m_labels{};
};

}  // namespace tollmeter
