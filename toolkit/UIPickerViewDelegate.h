#pragma once

#include <memory>
#include <optional>

#include <QString>

namespace tollmeter::ui {

class UIPickerView;
class UIView;

// What a picker asks about the looks of its rows and tells of the owner's
// choices. Each question has an answer that means "not answered" (no text,
// no view, 0), so a delegate answers only what it needs to.
class UIPickerViewDelegate {
public:
    virtual ~UIPickerViewDelegate() = default;

    virtual std::optional<QString> titleForRow(UIPickerView*, int, int) { return std::nullopt; }
    // A view for a row, in place of a title; `reusingView` is a view of a
    // row that turned out of sight, or null.
    virtual std::shared_ptr<UIView> viewForRow(UIPickerView*, int, int, std::shared_ptr<UIView>) {
        return nullptr;
    }
    virtual double rowHeightForComponent(UIPickerView*, int) { return 0; }
    virtual double widthForComponent(UIPickerView*, int) { return 0; }
    // The owner turned a wheel and it came to rest on a row.
    virtual void didSelectRow(UIPickerView*, int, int) {}
    // What a screen reader calls a wheel ("Month"); empty: no name.
    virtual QString accessibilityLabelForComponent(UIPickerView*, int) { return {}; }
    // The number a screen reader gives a wheel's first row; each row after
    // it counts one more (a month wheel starts at 1, a year wheel at its
    // first year). Unanswered: 0.
    virtual int accessibilityFirstValueForComponent(UIPickerView*, int) { return 0; }
};

}  // namespace tollmeter::ui
