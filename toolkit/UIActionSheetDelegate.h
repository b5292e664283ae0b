#pragma once

namespace tollmeter::ui {

class UIActionSheet;

// What an action sheet tells the screen that showed it. Buttons are numbered
// from 0 in order: the destructive button (if any) first, then the other
// buttons, the cancel button last.
class UIActionSheetDelegate {
public:
    virtual ~UIActionSheetDelegate() = default;

    virtual void actionSheetClickedButtonAtIndex(UIActionSheet*, int) {}
    virtual void actionSheetDidDismissWithButtonIndex(UIActionSheet*, int) {}
};

}  // namespace tollmeter::ui
