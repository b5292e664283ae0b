/*
 * Presents a QLineEdit that sits inside a view host as an editable text object for screen readers.
 * A query starts from the editor and, where needed, climbs to the UITextField that hosts it: text,
 * cursor and selection come from the editor, while labels, enabled state and place in the tree
 * come from the field. Nothing is cached, so answers follow the live widgets and fall back to
 * empty or null ones when those are gone. All edits end in replaceText, which first selects a
 * range in the editor and then has the field change it.
 */
#include "toolkit/UIAccessibleTextField.h"

#include <QFontMetrics>
#include <QLineEdit>

#include <algorithm>

#include "toolkit/UIAccessibility.h"
#include "toolkit/UIAccessibleView.h"
#include "toolkit/UIFocusSystem.h"
#include "toolkit/UITableViewCell.h"
#include "toolkit/UITextField.h"
#include "toolkit/UIViewHost.h"

namespace tollmeter::ui {

// The field argument is not stored: field() finds the field again from the editor's parent on each
// call, so no pointer to it can go stale here.
UIAccessibleTextField::UIAccessibleTextField(QLineEdit* editor, UITextField*)
    : QAccessibleObject(editor) {}

QLineEdit* UIAccessibleTextField::editor() const {
    return static_cast<QLineEdit*>(object());
}

// This works only while the line edit is a direct child of a UIViewHost whose view is a
// UITextField. A non-null result also proves that editor() is non-null, which callers rely on.
UITextField* UIAccessibleTextField::field() const {
    QLineEdit* line = editor();
    if (line == nullptr) {
        return nullptr;
    }
    auto* host = dynamic_cast<UIViewHost*>(line->parentWidget());
    return host != nullptr ? dynamic_cast<UITextField*>(host->view()) : nullptr;
}

bool UIAccessibleTextField::isValid() const {
    return QAccessibleObject::isValid() && field() != nullptr;
}

QWindow* UIAccessibleTextField::window() const {
    QLineEdit* line = editor();
    return line != nullptr && line->window() != nullptr ? line->window()->windowHandle() : nullptr;
}

// The accessible parent is the node that nodeFor gives for the superview, which need not be the
// superview itself.
QAccessibleInterface* UIAccessibleTextField::parent() const {
    UITextField* f = field();
    if (f == nullptr || f->superview() == nullptr) {
        return nullptr;
    }
    UIView* node = UIAccessibility::nodeFor(f->superview());
    return node != nullptr ? QAccessible::queryAccessibleInterface(UIAccessibility::objectFor(node))
                           : nullptr;
}

// The stored text is handed out only in Normal echo mode. In other modes displayText gives what
// the editor draws, so with Password echo a three-letter entry comes back as three mask
// characters. Value, ranges and counts all go through here.
QString UIAccessibleTextField::shownText() const {
    QLineEdit* line = editor();
    if (line == nullptr) {
        return {};
    }
    return line->echoMode() == QLineEdit::Normal ? line->text() : line->displayText();
}

QString UIAccessibleTextField::text(QAccessible::Text t) const {
    UITextField* f = field();
    if (f == nullptr) {
        return {};
    }
    switch (t) {
        case QAccessible::Name: {
            // A field in a table row is named by the row's label ("Call
            // Quota"); its placeholder is an example, read as the description,
            // and names it only when nothing else does.
            QString label = f->accessibilityLabel();
            // The search runs only if the field has no label of its own. It stops at the nearest
            // cell even when that cell's label is empty, and the placeholder is then used.
            for (const UIView* up = f->superview(); label.isEmpty() && up != nullptr;
                 up = up->superview()) {
                if (dynamic_cast<const UITableViewCell*>(up) != nullptr) {
                    label = up->accessibilityLabel();
                    break;
                }
            }
            return label.isEmpty() ? f->placeholder() : label;
        }
        case QAccessible::Description: {
            const QString hint = f->accessibilityHint();
            return hint.isEmpty() ? f->placeholder() : hint;
        }
        case QAccessible::Value:
            return shownText();
        default:
            return {};
    }
}

void UIAccessibleTextField::setText(QAccessible::Text t, const QString& text) {
    if (t != QAccessible::Value || field() == nullptr) {
        return;
    }
    // The range covers the whole content, so an empty text clears the field.
    replaceText(0, characterCount(), text);
}

QRect UIAccessibleTextField::rect() const {
    UITextField* f = field();
    return f != nullptr ? UIAccessibleView::screenRect(f) : QRect();
}

QAccessible::State UIAccessibleTextField::state() const {
    QAccessible::State state;
    UITextField* f = field();
    if (f == nullptr) {
        state.invalid = true;
        return state;
    }
    // One hidden ancestor is enough to hide the field, so the whole chain is checked, beginning
    // with the field itself.
    bool shown = true;
    for (const UIView* up = f; up != nullptr; up = up->superview()) {
        shown = shown && UIAccessibility::isShown(up);
    }
    state.invisible = !shown || UIAccessibility::isCovered(f);
    state.editable = true;
    state.focusable = true;
    // The editor needs no null check here, since field() reached the field through it.
    state.focused = editor()->hasFocus();
    state.disabled = !f->isEnabled();
    state.passwordEdit = f->isSecureTextEntry();
    state.selectableText = true;
    return state;
}

// Each interface is a separate base with its own address inside the object. The cast to the exact
// base must come before the conversion to void*, or Qt would call through the wrong table.
void* UIAccessibleTextField::interface_cast(QAccessible::InterfaceType type) {
    switch (type) {
        case QAccessible::TextInterface:
            return static_cast<QAccessibleTextInterface*>(this);
        case QAccessible::EditableTextInterface:
            return static_cast<QAccessibleEditableTextInterface*>(this);
        case QAccessible::ActionInterface:
            return static_cast<QAccessibleActionInterface*>(this);
        default:
            return QAccessibleObject::interface_cast(type);
    }
}

// A line edit has at most one selection, so only index 0 exists. The offsets are set to 0 before
// the early return, so the caller gets defined values either way. The end is exclusive: "bcd"
// selected in "abcde" gives 1 and 4.
void UIAccessibleTextField::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    QLineEdit* line = editor();
    if (selectionIndex != 0 || line == nullptr || !line->hasSelectedText()) {
        return;
    }
    *startOffset = line->selectionStart();
    *endOffset = line->selectionStart() + static_cast<int>(line->selectedText().size());
}

int UIAccessibleTextField::selectionCount() const {
    return editor() != nullptr && editor()->hasSelectedText() ? 1 : 0;
}

// With only one selection possible, adding one replaces the current one.
void UIAccessibleTextField::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

void UIAccessibleTextField::removeSelection(int selectionIndex) {
    if (selectionIndex == 0 && editor() != nullptr) {
        editor()->deselect();
    }
}

// Both ends are clamped to the text but not ordered, because QLineEdit accepts a negative length.
// With 10 characters, 3 to 50 becomes start 3 and length 7, while 7 to 3 becomes start 7 and
// length -4, which selects the same characters as 3 to 7 but leaves the cursor at 3.
void UIAccessibleTextField::setSelection(int selectionIndex, int startOffset, int endOffset) {
    QLineEdit* line = editor();
    if (selectionIndex != 0 || line == nullptr) {
        return;
    }
    const int count = characterCount();
    startOffset = std::clamp(startOffset, 0, count);
    endOffset = std::clamp(endOffset, 0, count);
    line->setSelection(startOffset, endOffset - startOffset);
}

int UIAccessibleTextField::cursorPosition() const {
    return editor() != nullptr ? editor()->cursorPosition() : 0;
}

void UIAccessibleTextField::setCursorPosition(int position) {
    if (editor() != nullptr) {
        editor()->setCursorPosition(std::clamp(position, 0, characterCount()));
    }
}

QString UIAccessibleTextField::text(int startOffset, int endOffset) const {
    const QString all = shownText();
    startOffset = std::clamp(startOffset, 0, static_cast<int>(all.size()));
    // Clamping the end from the start upwards turns a reversed range into an empty one: 3 to 1
    // becomes 3 to 3. A negative length would make mid() return the whole rest of the text.
    endOffset = std::clamp(endOffset, startOffset, static_cast<int>(all.size()));
    return all.mid(startOffset, endOffset - startOffset);
}

int UIAccessibleTextField::characterCount() const {
    return static_cast<int>(shownText().size());
}

QRect UIAccessibleTextField::characterRect(int offset) const {
    QLineEdit* line = editor();
    if (line == nullptr) {
        return {};
    }
    const QString all = shownText();
    offset = std::clamp(offset, 0, static_cast<int>(all.size()));
    const QFontMetrics metrics(line->font());
    const QRect inner = line->contentsRect();
    const int x = inner.left() + metrics.horizontalAdvance(all.left(offset));
    // The offset just past the last character has no character to measure, so it gets a rectangle
    // one pixel wide at the end of the text.
    const int width = offset < all.size() ? metrics.horizontalAdvance(all.at(offset)) : 1;
    const QRect local(x, inner.top() + (inner.height() - metrics.height()) / 2, width,
                      metrics.height());
    return local.translated(line->mapToGlobal(QPoint(0, 0)));
}

int UIAccessibleTextField::offsetAtPoint(const QPoint& point) const {
    QLineEdit* line = editor();
    return line != nullptr ? line->cursorPositionAt(line->mapFromGlobal(point)) : -1;
}

void UIAccessibleTextField::scrollToSubstring(int, int) {}

QString UIAccessibleTextField::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = offset;
    return {};
}

void UIAccessibleTextField::deleteText(int startOffset, int endOffset) {
    replaceText(startOffset, endOffset, QString());
}

void UIAccessibleTextField::insertText(int offset, const QString& text) {
    replaceText(offset, offset, text);
}

// Edits asked for from outside are dropped when the field is disabled or covered. The selection
// must be set before the field is called, because it tells the field which characters to change.
void UIAccessibleTextField::replaceText(int startOffset, int endOffset, const QString& text) {
    UITextField* f = field();
    if (f == nullptr || !f->isEnabled() || UIAccessibility::isCovered(f)) {
        return;
    }
    setSelection(0, startOffset, endOffset);
    // An empty range means inserting at a point. Setting the cursor drops any earlier selection,
    // which the new text would otherwise replace.
    if (startOffset == endOffset) {
        setCursorPosition(startOffset);
    }
    if (text.isEmpty()) {
        // Without this check, deleting an empty range such as 2 to 2 would still reach
        // deleteBackward, though there is nothing selected to remove.
        if (editor()->hasSelectedText()) {
            f->deleteBackward();
        }
        return;
    }
    f->insertText(text);
}

QStringList UIAccessibleTextField::actionNames() const {
    return {setFocusAction()};
}

void UIAccessibleTextField::doAction(const QString& actionName) {
    if (actionName == setFocusAction() && field() != nullptr) {
        // The focus system works with views, so it is given the field and not the line edit.
        UIFocusSystem::focus(field());
    }
}

}  // namespace tollmeter::ui
