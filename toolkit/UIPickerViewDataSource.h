#pragma once

namespace tollmeter::ui {

class UIPickerView;

// The wheels of a picker and the rows of each.
class UIPickerViewDataSource {
public:
    virtual ~UIPickerViewDataSource() = default;

    virtual int numberOfComponentsInPickerView(UIPickerView* pickerView) = 0;
    virtual int numberOfRowsInComponent(UIPickerView* pickerView, int component) = 0;
};

}  // namespace tollmeter::ui
