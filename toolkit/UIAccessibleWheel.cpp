/*
 * Adds a text interface to the accessible object of an adjustable view. The selected row's text,
 * fetched through shownText on each call, serves as the whole text, so it follows the wheel as it
 * turns. Value, actions and tree position stay with the base class.
 */
#include "toolkit/UIAccessibleWheel.h"

#include <algorithm>

#include "toolkit/UIAccessibility.h"
#include "toolkit/UIView.h"

namespace tollmeter::ui {

UIAccessibleWheel::UIAccessibleWheel(UIViewHost* host) : UIAccessibleView(host) {}

// The base class uses the value as the description when there is no hint; here the description
// then stays empty.
QString UIAccessibleWheel::text(QAccessible::Text t) const {
    if (t == QAccessible::Description) {
        const UIView* v = view();
        return v != nullptr ? v->accessibilityHint() : QString();
    }
    return UIAccessibleView::text(t);
}

void* UIAccessibleWheel::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface && adjustable() != nullptr) {
        return static_cast<QAccessibleTextInterface*>(this);
    }
    return UIAccessibleView::interface_cast(type);
}

const UIAccessibilityAdjustable* UIAccessibleWheel::adjustable() const {
    return dynamic_cast<const UIAccessibilityAdjustable*>(view());
}

QString UIAccessibleWheel::shownText() const {
    const UIAccessibilityAdjustable* wheel = adjustable();
    // A negative selected row means that nothing is selected, so there is no text.
    if (wheel == nullptr || wheel->accessibilitySelectedRow() < 0) {
        return {};
    }
    return wheel->accessibilityTextForRow(wheel->accessibilitySelectedRow());
}

void UIAccessibleWheel::selection(int, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = 0;
}

QString UIAccessibleWheel::text(int startOffset, int endOffset) const {
    const QString shown = shownText();
    const int size = static_cast<int>(shown.size());
    // -1 as the end means the end of the text.
    const int end = endOffset < 0 ? size : std::min(endOffset, size);
    // The start is held at or below the end, so a reversed range is empty: with 4 characters, 3 to
    // 1 becomes 1 to 1.
    const int start = std::clamp(startOffset, 0, end);
    return shown.mid(start, end - start);
}

int UIAccessibleWheel::characterCount() const {
    return static_cast<int>(shownText().size());
}

// Characters are not located one by one; any offset gets the wheel's whole rectangle.
QRect UIAccessibleWheel::characterRect(int) const {
    return rect();
}

int UIAccessibleWheel::offsetAtPoint(const QPoint&) const {
    return -1;
}

QString UIAccessibleWheel::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = std::max(0, offset);
    *endOffset = *startOffset;
    return {};
}

}  // namespace tollmeter::ui
