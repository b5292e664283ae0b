/*
 * Gives a plain view the defaults to lie over others as one stop of the focus order: clear, not
 * opaque, focusable and a list item.
 */
#include "toolkit/UIAccessibilityElement.h"

#include "toolkit/UIColor.h"

namespace tollmeter::ui {

UIAccessibilityElement::UIAccessibilityElement(const CGRect& frame) : UIView(frame) {
    setBackgroundColor(UIColor::clearColor());
    setOpaque(false);
}

UIAccessibilityElement::~UIAccessibilityElement() = default;

bool UIAccessibilityElement::canBecomeFocused() const {
    return true;
}

UIAccessibilityRole UIAccessibilityElement::ownAccessibilityRole() const {
    return UIAccessibilityRole::ListItem;
}

}  // namespace tollmeter::ui
