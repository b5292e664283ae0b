#pragma once

#include "toolkit/UIAccessibleView.h"

namespace tollmeter::ui {

class UIAccessibilityAdjustable;

// The accessible object of a picker wheel: a view's object (role, name,
// value and range, actions) that also offers the text of its selected row
// ("January", "Mon") as read-only text, since the desktop's value interface
// carries a number only and a screen reader speaks a spin button's text.
class UIAccessibleWheel : public UIAccessibleView, public QAccessibleTextInterface {
public:
    explicit UIAccessibleWheel(UIViewHost* host);

    // The description is the hint alone: the row's title is the text, and a
    // reader would speak it twice.
    QString text(QAccessible::Text t) const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    const UIAccessibilityAdjustable* adjustable() const;
    QString shownText() const;
};

}  // namespace tollmeter::ui
