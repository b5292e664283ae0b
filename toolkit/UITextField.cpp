/*
 * Puts a Qt line editor inside a field with a delegate, a drawn border and one shared first
 * responder. Typing reaches editorEdited after the editor has changed, so the edit is worked out
 * by comparison, offered to the delegate and undone if refused; insertText and deleteBackward ask
 * first, through applyChange. m_lastText holds the last accepted text, and m_applying keeps the
 * field's own edits from being taken for typing. Focus events and becomeFirstResponder can call
 * each other, so the first responder is switched before the Qt focus moves.
 */
#include "toolkit/UITextField.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>

#include "toolkit/UIDrawing.h"
#include "toolkit/UIScreen.h"

namespace tollmeter::ui {

// Shared by all fields and not owned; the destructor clears it when the field it points to goes
// away.
UITextField* UITextField::s_firstResponder = nullptr;

// The Qt editor inside a text field; it reports focus changes to the field.
class FieldEditor : public QLineEdit {
public:
    FieldEditor(QWidget* parent, UITextField* field) : QLineEdit(parent), m_field(field) {}
    void detach() { m_field = nullptr; }

protected:
    void focusInEvent(QFocusEvent* event) override {
        QLineEdit::focusInEvent(event);
        if (m_field != nullptr) {
            m_field->editorFocusChanged(true, static_cast<int>(event->reason()));
        }
    }
    void focusOutEvent(QFocusEvent* event) override {
        QLineEdit::focusOutEvent(event);
        if (m_field != nullptr) {
            m_field->editorFocusChanged(false, static_cast<int>(event->reason()));
        }
    }

private:
    UITextField* m_field;
};

UITextField::UITextField(const CGRect& frame) : UIControl(frame) {
    auto* editor = new FieldEditor(widget(), this);
    m_editor = editor;
    m_editor->setFrame(false);
    m_editor->setAttribute(Qt::WA_MacShowFocusRect, false);
    QObject::connect(m_editor, &QLineEdit::textEdited, m_editor,
                     [this](const QString& text) { editorEdited(text); });
    QObject::connect(m_editor, &QLineEdit::returnPressed, m_editor, [this] { pressReturn(); });
    updateEditor();
    updateHints();
}

// The editor is a child of the view's widget and is deleted later, in the base destructor. Until
// then a focus loss or a signal could reach a half-destroyed field, so both ways back to it are
// cut here.
UITextField::~UITextField() {
    if (s_firstResponder == this) {
        s_firstResponder = nullptr;
    }
    static_cast<FieldEditor*>(m_editor)->detach();
    QObject::disconnect(m_editor, nullptr, nullptr, nullptr);
}

QString UITextField::text() const {
    return m_pending ? m_lastText : m_editor->text();
}

// Changes the text without asking the delegate and without an EditingChanged event; tapClearButton
// sends that event itself. Storing m_lastText as well lets editorEdited notice a text set from
// inside the delegate.
void UITextField::setText(const QString& text) {
    m_applying = true;
    m_editor->setText(text);
    m_applying = false;
    m_lastText = text;
}

void UITextField::setPlaceholder(const QString& placeholder) {
    m_placeholder = placeholder;
    m_editor->setPlaceholderText(placeholder);
}

void UITextField::setFont(const UIFont& font) {
    m_font = font;
    updateEditor();
}

void UITextField::setTextColor(const UIColor& color) {
    m_textColor = color;
    updateEditor();
}

void UITextField::setTextAlignment(UITextAlignment alignment) {
    m_alignment = alignment;
    updateEditor();
}

void UITextField::setBorderStyle(UITextBorderStyle style) {
    m_border = style;
    setNeedsLayout();
    setNeedsDisplay();
}

void UITextField::setClearButtonMode(UITextFieldViewMode mode) {
    m_clearMode = mode;
    updateEditor();
}

void UITextField::setKeyboardType(UIKeyboardType type) {
    m_keyboard = type;
    updateHints();
}

void UITextField::setAutocorrectionType(UITextAutocorrectionType type) {
    m_autocorrection = type;
    updateHints();
}

void UITextField::setAutocapitalizationType(UITextAutocapitalizationType type) {
    m_autocapitalization = type;
    updateHints();
}

void UITextField::setSecureTextEntry(bool secure) {
    m_secure = secure;
    m_editor->setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
    updateHints();
}

// Brings the editor in line with the stored appearance. It has to run again when m_editing
// changes, since the WhileEditing and UnlessEditing clear buttons depend on it.
void UITextField::updateEditor() {
    m_editor->setFont(m_font.qfontForPixels(UIScreen::scale()));
    const QColor ink = m_textColor.color();
    m_editor->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0px; "
                       "color: %1; selection-background-color: #a9c8f3; selection-color: black; }")
            .arg(ink.name(QColor::HexArgb)));
    QPalette palette = m_editor->palette();
    palette.setColor(QPalette::PlaceholderText, UIColor::placeholderTextColor().color());
    m_editor->setPalette(palette);
    Qt::Alignment alignment = Qt::AlignVCenter;
    switch (m_alignment) {
        case UITextAlignment::Left:
            alignment |= Qt::AlignLeft;
            break;
        case UITextAlignment::Center:
            alignment |= Qt::AlignHCenter;
            break;
        case UITextAlignment::Right:
            alignment |= Qt::AlignRight;
            break;
    }
    m_editor->setAlignment(alignment);
    bool clear = false;
    switch (m_clearMode) {
        case UITextFieldViewMode::Never:
            break;
        case UITextFieldViewMode::WhileEditing:
            clear = m_editing;
            break;
        case UITextFieldViewMode::UnlessEditing:
            clear = !m_editing;
            break;
        case UITextFieldViewMode::Always:
            clear = true;
            break;
    }
    m_editor->setClearButtonEnabled(clear);
    m_editor->setEnabled(isEnabled());
}

// The flags are built from nothing each time and replace the old ones, so a setting that was
// turned off leaves no trace. An otherwise default NumberPad field with secure entry gets
// ImhDigitsOnly, ImhHiddenText and ImhSensitiveData.
void UITextField::updateHints() {
    Qt::InputMethodHints hints = Qt::ImhNone;
    switch (m_keyboard) {
        case UIKeyboardType::NumberPad:
            hints |= Qt::ImhDigitsOnly;
            break;
        case UIKeyboardType::PhonePad:
        case UIKeyboardType::NamePhonePad:
            hints |= Qt::ImhDialableCharactersOnly;
            break;
        case UIKeyboardType::NumbersAndPunctuation:
            hints |= Qt::ImhPreferNumbers;
            break;
        case UIKeyboardType::EmailAddress:
            hints |= Qt::ImhEmailCharactersOnly;
            break;
        case UIKeyboardType::URL:
            hints |= Qt::ImhUrlCharactersOnly;
            break;
        case UIKeyboardType::ASCIICapable:
            hints |= Qt::ImhLatinOnly;
            break;
        case UIKeyboardType::Default:
            break;
    }
    if (m_autocorrection == UITextAutocorrectionType::No) {
        hints |= Qt::ImhNoPredictiveText;
    }
    if (m_autocapitalization == UITextAutocapitalizationType::None) {
        hints |= Qt::ImhNoAutoUppercase;
    }
    if (m_secure) {
        hints |= Qt::ImhHiddenText | Qt::ImhSensitiveData;
    }
    m_editor->setInputMethodHints(hints);
}

bool UITextField::accessibilityActivate() {
    return isEnabled() && becomeFirstResponder();
}

void UITextField::stateDidChange() {
    m_editor->setEnabled(isEnabled());
    setNeedsDisplay();
}

// The sideways inset of 7 for RoundedRect equals the corner radius used in drawRect, so the text
// starts clear of the curve.
CGRect UITextField::textRect() const {
    const CGRect b = bounds();
    switch (m_border) {
        case UITextBorderStyle::RoundedRect:
            return b.insetBy(7, 2);
        case UITextBorderStyle::Bezel:
        case UITextBorderStyle::Line:
            return b.insetBy(4, 2);
        case UITextBorderStyle::None:
            break;
    }
    return b;
}

void UITextField::layoutSubviews() {
    m_editor->setGeometry(widgetRectForRect(textRect()));
}

void UITextField::drawRect(QPainter& painter, const CGRect& rect) {
    // Half a unit inwards centres a line of width 1 within a unit: the sides of a field 100 wide
    // run at 0.5 and 99.5, so the stroke covers 0 to 1 and 99 to 100 and is not cut by the view's
    // clip.
    const QRectF box =
        QRectF(rect.x, rect.y, rect.width, rect.height).adjusted(0.5, 0.5, -0.5, -0.5);
    switch (m_border) {
        case UITextBorderStyle::RoundedRect: {
            const QPainterPath path = UIDrawing::roundedRect(box, 7);
            painter.fillPath(path, QColor(255, 255, 255));
            UIDrawing::fillGradient(
                painter,
                UIDrawing::roundedRect(QRectF(box.left(), box.top(), box.width(), 4), 3,
                                       UIDrawing::kTop),
                QColor(0, 0, 0, 40), QColor(0, 0, 0, 0));
            UIDrawing::strokePath(painter, path, QColor(150, 150, 150), 1);
            break;
        }
        case UITextBorderStyle::Bezel:
            painter.fillRect(box, QColor(255, 255, 255));
            painter.setPen(QPen(QColor(110, 110, 110), 1));
            painter.drawLine(box.topLeft(), box.topRight());
            painter.drawLine(box.topLeft(), box.bottomLeft());
            painter.setPen(QPen(QColor(200, 200, 200), 1));
            painter.drawLine(box.bottomLeft(), box.bottomRight());
            painter.drawLine(box.topRight(), box.bottomRight());
            break;
        case UITextBorderStyle::Line:
            painter.setPen(QPen(QColor(40, 40, 40), 1));
            painter.drawRect(box);
            break;
        case UITextBorderStyle::None:
            break;
    }
}

void UITextField::touchesEnded(const UITouchSet& touches) {
    UIControl::touchesEnded(touches);
    if (isEnabled()) {
        becomeFirstResponder();
    }
}

void UITextField::didMoveToWindow() {
    if (window() == nullptr && isFirstResponder()) {
        resignFirstResponder();
    }
}

// True means that editing has begun or was already under way. The delegate can refuse, and so can
// the field that is editing now, whose own resignFirstResponder has to succeed before this one
// takes over.
bool UITextField::becomeFirstResponder() {
    if (isFirstResponder()) {
        return true;
    }
    if (!isEnabled() || (m_delegate != nullptr && !m_delegate->textFieldShouldBeginEditing(this))) {
        return false;
    }
    if (s_firstResponder != nullptr && !s_firstResponder->resignFirstResponder()) {
        return false;
    }
    // Keeps the field alive to the end of the method, because the delegate or an action may drop
    // the last owner.
    const auto self = weak_from_this().lock();
    // Set before setFocus below: the focus event comes back through editorFocusChanged, which must
    // find this field already first responder or it would begin editing a second time.
    s_firstResponder = this;
    m_editing = true;
    if (m_clearsOnBegin) {
        setText(QString());
    }
    updateEditor();
    m_editor->setFocus(Qt::OtherFocusReason);
    m_editor->end(false);
    if (m_delegate != nullptr) {
        m_delegate->textFieldDidBeginEditing(this);
    }
    sendActionsForControlEvents(UIControlEventEditingDidBegin);
    return true;
}

// Also true when the field was not editing, so callers can take the result as leave to go on.
// False comes only from a delegate that refuses.
bool UITextField::resignFirstResponder() {
    if (!isFirstResponder()) {
        return true;
    }
    if (m_delegate != nullptr && !m_delegate->textFieldShouldEndEditing(this)) {
        return false;
    }
    const auto self = weak_from_this().lock();
    // Cleared before clearFocus, whose focus event calls this method again and then returns at the
    // first check.
    s_firstResponder = nullptr;
    m_editing = false;
    if (m_editor->hasFocus()) {
        m_editor->clearFocus();
    }
    updateEditor();
    if (m_delegate != nullptr) {
        m_delegate->textFieldDidEndEditing(this);
    }
    sendActionsForControlEvents(UIControlEventEditingDidEnd);
    return true;
}

void UITextField::clearFirstResponder() {
    if (s_firstResponder != nullptr) {
        s_firstResponder->m_editing = false;
        s_firstResponder->updateEditor();
    }
    s_firstResponder = nullptr;
}

void UITextField::editorFocusChanged(bool focused, int reason) {
    if (focused) {
        // The editor can get the focus by itself, by a click or Tab. If editing is refused the
        // focus is given up again, and the focus loss this causes finds no editing to end.
        if (!isFirstResponder() && !becomeFirstResponder()) {
            m_editor->clearFocus();
        }
        return;
    }
    const auto why = static_cast<Qt::FocusReason>(reason);
    if (why == Qt::ActiveWindowFocusReason || why == Qt::PopupFocusReason) {
        return;  // the window only went to the background: editing goes on
    }
    resignFirstResponder();
}

// The editor is changed in place, only over the range: a screen reader is
// told of what was typed or deleted, not of the whole text anew.
void UITextField::replaceInEditor(NSRange range, const QString& replacement, int cursor) {
    // Flagged because insert and del may emit textEdited just as typing does.
    m_applying = true;
    if (range.length > 0) {
        // Selecting the range makes insert overwrite it: in abcd the range {1, 2} with X selects
        // bc and gives aXd.
        m_editor->setSelection(range.location, range.length);
    } else {
        // An insertion must drop an existing selection first, or insert would replace it.
        m_editor->deselect();
        m_editor->setCursorPosition(range.location);
    }
    if (!replacement.isEmpty()) {
        m_editor->insert(replacement);
    } else if (range.length > 0) {
        m_editor->del();
    }
    m_editor->setCursorPosition(std::clamp(cursor, 0, static_cast<int>(m_editor->text().size())));
    m_applying = false;
}

bool UITextField::applyChange(NSRange range, const QString& replacement, int cursor) {
    if (m_delegate != nullptr &&
        !m_delegate->shouldChangeCharactersInRange(this, range, replacement)) {
        return false;
    }
    // Read after the delegate was asked, so the range is applied to any text it has set. With 12,
    // the range {2, 0} and 3 this gives 123.
    QString changed = m_lastText;
    changed.replace(range.location, range.length, replacement);
    if (m_editor->text() == m_lastText) {
        replaceInEditor(range, replacement, cursor);
    }
    if (m_editor->text() != changed) {
        // The delegate set another text meanwhile.
        m_applying = true;
        m_editor->setText(changed);
        m_editor->setCursorPosition(std::clamp(cursor, 0, static_cast<int>(changed.size())));
        m_applying = false;
    }
    m_lastText = changed;
    sendActionsForControlEvents(UIControlEventEditingChanged);
    return true;
}

void UITextField::editorEdited(const QString& newText) {
    if (m_applying) {
        return;
    }
    // The editor has changed already: work out what changed and ask. The
    // delegate reads the text from before the change meanwhile (text()).
    const QString old = m_lastText;
    // Counts equal characters from the front, then from the back; what lies between is the change.
    // From 1234 to 1294 the prefix is 2 and the suffix 1, so the range is {2, 1} and the
    // replacement 9.
    int prefix = 0;
    const int shortest = static_cast<int>(std::min(old.size(), newText.size()));
    while (prefix < shortest && old[prefix] == newText[prefix]) {
        ++prefix;
    }
    int suffix = 0;
    // The suffix may not run into the prefix: from aa to aaa the prefix is 2, which leaves no room
    // for a suffix, so the range is {2, 0} with the replacement a.
    while (suffix < shortest - prefix &&
           old[old.size() - 1 - suffix] == newText[newText.size() - 1 - suffix]) {
        ++suffix;
    }
    const NSRange range{prefix, static_cast<int>(old.size()) - prefix - suffix};
    const QString replacement = newText.mid(prefix, newText.size() - prefix - suffix);
    m_pending = true;
    const bool allowed = m_delegate == nullptr ||
                         m_delegate->shouldChangeCharactersInRange(this, range, replacement);
    m_pending = false;
    // With the old text ab and c typed, the range is {2, 0}. If the delegate sets xy and allows
    // the change the result is xyc; if it refuses, xy stays and no event is sent.
    if (m_lastText != old || m_editor->text() != newText) {
        // The delegate set the text itself: the change, when allowed, goes
        // into that text.
        if (allowed) {
            QString changed = m_lastText;
            changed.replace(range.location, range.length, replacement);
            m_applying = true;
            m_editor->setText(changed);
            m_editor->setCursorPosition(
                std::clamp(range.location + static_cast<int>(replacement.size()), 0,
                           static_cast<int>(changed.size())));
            m_applying = false;
            m_lastText = changed;
            sendActionsForControlEvents(UIControlEventEditingChanged);
        }
        return;
    }
    // m_lastText still holds the old text here, so only the editor has to be put back: 1294 gets 3
    // over {2, 1} and reads 1234 again.
    if (!allowed) {
        // Undone over the same range, the cursor where the change began.
        replaceInEditor({prefix, static_cast<int>(replacement.size())},
                        old.mid(prefix, range.length),
                        std::min(prefix, static_cast<int>(old.size())));
        return;
    }
    m_lastText = newText;
    sendActionsForControlEvents(UIControlEventEditingChanged);
}

bool UITextField::insertText(const QString& text) {
    int start = m_editor->cursorPosition();
    int length = 0;
    if (m_editor->hasSelectedText()) {
        // The cursor can be at either end of a selection, so the selection's start is used. In
        // hello with el selected, typing u gives the range {1, 2} and puts the cursor at 2.
        start = m_editor->selectionStart();
        length = static_cast<int>(m_editor->selectedText().size());
    }
    return applyChange({start, length}, text, start + static_cast<int>(text.size()));
}

// False means that nothing was deleted, either because the delegate refused or because the cursor
// is at the start, in which case the delegate is not asked.
bool UITextField::deleteBackward() {
    if (m_editor->hasSelectedText()) {
        const int start = m_editor->selectionStart();
        return applyChange({start, static_cast<int>(m_editor->selectedText().size())}, QString(),
                           start);
    }
    const int cursor = m_editor->cursorPosition();
    if (cursor <= 0) {
        return false;
    }
    return applyChange({cursor - 1, 1}, QString(), cursor - 1);
}

// This asks and reports but does not resign; editing goes on unless the delegate or an action ends
// it.
void UITextField::pressReturn() {
    const auto self = weak_from_this().lock();
    const bool proceed = m_delegate == nullptr || m_delegate->textFieldShouldReturn(this);
    if (proceed) {
        sendActionsForControlEvents(UIControlEventEditingDidEndOnExit);
    }
}

// Asks textFieldShouldClear in place of shouldChangeCharactersInRange.
void UITextField::tapClearButton() {
    if (m_delegate != nullptr && !m_delegate->textFieldShouldClear(this)) {
        return;
    }
    setText(QString());
    sendActionsForControlEvents(UIControlEventEditingChanged);
}

}  // namespace tollmeter::ui
