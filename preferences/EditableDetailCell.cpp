#include "preferences/EditableDetailCell.h"

#include <algorithm>

#include "toolkit/UIColor.h"
#include "toolkit/UIFont.h"
#include "toolkit/UILabel.h"
#include "toolkit/UITextField.h"

namespace tollmeter {

namespace {
// Between the row's texts and its field.
constexpr double kGap = 6;
}  // namespace

std::shared_ptr<EditableDetailCell> EditableDetailCell::initWithStyle1(
    ui::UITableViewCellStyle style, const QString& reuseIdentifier) {
    return std::make_shared<EditableDetailCell>(style, reuseIdentifier, kShortFieldFrame);
}

std::shared_ptr<EditableDetailCell> EditableDetailCell::initWithStyle(
    ui::UITableViewCellStyle style, const QString& reuseIdentifier) {
    return std::make_shared<EditableDetailCell>(style, reuseIdentifier, kWideFieldFrame);
}

EditableDetailCell::EditableDetailCell(ui::UITableViewCellStyle style,
                                       const QString& reuseIdentifier, const ui::CGRect& fieldFrame)
    : ui::UITableViewCell(style, reuseIdentifier),
      m_fieldFrame(fieldFrame),
      m_textField(std::make_shared<ui::UITextField>(fieldFrame)) {
    m_textField->setFont(ui::UIFont::systemFontOfSize(15));
    m_textField->setReturnKeyType(ui::UIReturnKeyType::Next);
    m_textField->setClearButtonMode(ui::UITextFieldViewMode::WhileEditing);
    m_textField->setAutocorrectionType(ui::UITextAutocorrectionType::No);
    m_textField->setBackgroundColor(ui::UIColor::whiteColor());
    setBackgroundColor(ui::UIColor::whiteColor());
    setSelectionStyle(ui::UITableViewCellSelectionStyle::None);
    contentView()->addSubview(m_textField);
    m_labels = {textLabel(), detailTextLabel()};
}

EditableDetailCell::~EditableDetailCell() = default;

void EditableDetailCell::setSelected(bool selected, bool animated) {
    ui::UITableViewCell::setSelected(selected, animated);
    if (selected) {
        m_textField->becomeFirstResponder();
    }
}

void EditableDetailCell::layoutSubviews() {
    ui::UITableViewCell::layoutSubviews();
    // The row starts where the table puts it (inside the margin of a grouped
    // table); the field keeps its place in a row as wide as the table.
    const double contentLeft = frame().x + contentView()->frame().x;
    const ui::CGRect field = m_fieldFrame.offsetBy(-contentLeft, 0);
    m_textField->setFrame(field);
    // The built-in texts end before the field (shrinking a little if need be).
    const double textRight = field.x - kGap;
    for (ui::UILabel* label : m_labels) {
        const ui::CGRect f = label->frame();
        if (f.maxX() > textRight) {
            label->setFrame({f.x, f.y, std::max(0.0, textRight - f.x), f.height});
        }
    }
}

}  // namespace tollmeter
