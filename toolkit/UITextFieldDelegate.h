#pragma once

#include <QString>

namespace tollmeter::ui {

class UITextField;

// A span of a text: the first character and the number of characters.
struct NSRange {
    int location = 0;
    int length = 0;
};

// What a text field asks and tells while the owner edits it.
class UITextFieldDelegate {
public:
    virtual ~UITextFieldDelegate() = default;

    virtual bool textFieldShouldBeginEditing(UITextField*) { return true; }
    virtual void textFieldDidBeginEditing(UITextField*) {}
    virtual bool textFieldShouldEndEditing(UITextField*) { return true; }
    virtual void textFieldDidEndEditing(UITextField*) {}
    // The characters in `range` are about to become `replacement`; false
    // refuses the change.
    virtual bool shouldChangeCharactersInRange(UITextField*, NSRange, const QString&) {
        return true;
    }
    virtual bool textFieldShouldClear(UITextField*) { return true; }
    // The owner pressed the return key (labelled by the field's returnKeyType).
    virtual bool textFieldShouldReturn(UITextField*) { return true; }
};

}  // namespace tollmeter::ui
