#pragma once

#include "toolkit/UIView.h"

namespace tollmeter::ui {

// A view that draws nothing and stands, in the accessible tree and in the
// keyboard's focus order, for what lies under it: one row of a chart made of
// separate labels and bars, which the screen hides from the tree. Its box
// (and the focus ring) is its frame; its role, name and value are the
// screen's (a list item unless told otherwise). Its touches go on to its superview,
// as every view's do.
class UIAccessibilityElement : public UIView {
public:
    explicit UIAccessibilityElement(const CGRect& frame);
    ~UIAccessibilityElement() override;

    bool canBecomeFocused() const override;

protected:
    UIAccessibilityRole ownAccessibilityRole() const override;
};

}  // namespace tollmeter::ui
