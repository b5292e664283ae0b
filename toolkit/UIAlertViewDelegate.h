#pragma once

namespace tollmeter::ui {

class UIAlertView;

// What an alert tells the screen that showed it. Buttons are numbered with
// the cancel button 0 when there is one and the other buttons after it, in
// order.
class UIAlertViewDelegate {
public:
    virtual ~UIAlertViewDelegate() = default;

    virtual void alertViewClickedButtonAtIndex(UIAlertView*, int) {}
    virtual void alertViewWillDismissWithButtonIndex(UIAlertView*, int) {}
    virtual void alertViewDidDismissWithButtonIndex(UIAlertView*, int) {}
};

}  // namespace tollmeter::ui
