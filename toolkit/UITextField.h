#pragma once

#include <QString>

#include "toolkit/UIControl.h"
#include "toolkit/UIFont.h"
#include "toolkit/UILabel.h"
#include "toolkit/UITextFieldDelegate.h"

class QLineEdit;

namespace tollmeter::ui {

enum class UITextBorderStyle { None, Line, Bezel, RoundedRect };
enum class UITextFieldViewMode { Never, WhileEditing, UnlessEditing, Always };
enum class UIReturnKeyType {
    Default,
    Go,
    Google,
    Join,
    Next,
    Route,
    Search,
    Send,
    Yahoo,
    Done,
    EmergencyCall
};
enum class UIKeyboardType {
    Default,
    ASCIICapable,
    NumbersAndPunctuation,
    URL,
    NumberPad,
    PhonePad,
    NamePhonePad,
    EmailAddress
};
enum class UITextAutocorrectionType { Default, No, Yes };
enum class UITextAutocapitalizationType { None, Words, Sentences, AllCharacters };

// A one-line editable text. Typing goes through the delegate's
// shouldChangeCharactersInRange, the return key asks textFieldShouldReturn;
// editing begins when the field becomes the first responder (a tap on it, or
// becomeFirstResponder) and ends when it resigns (the return key's handler,
// Tab, a touch elsewhere in the window, its screen leaving), with the
// delegate told of both. One field at a time is the first responder. The keyboard type is a
// hint to the input method.
class UITextField : public UIControl {
public:
    explicit UITextField(const CGRect& frame = {});
    ~UITextField() override;

    QString text() const;
    void setText(const QString& text);
    const QString& placeholder() const { return m_placeholder; }
    void setPlaceholder(const QString& placeholder);
    const UIFont& font() const { return m_font; }
    void setFont(const UIFont& font);
    const UIColor& textColor() const { return m_textColor; }
    void setTextColor(const UIColor& color);
    UITextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(UITextAlignment alignment);
    UITextBorderStyle borderStyle() const { return m_border; }
    void setBorderStyle(UITextBorderStyle style);
    UITextFieldViewMode clearButtonMode() const { return m_clearMode; }
    void setClearButtonMode(UITextFieldViewMode mode);
    UIReturnKeyType returnKeyType() const { return m_returnKey; }
    void setReturnKeyType(UIReturnKeyType type) { m_returnKey = type; }
    UIKeyboardType keyboardType() const { return m_keyboard; }
    void setKeyboardType(UIKeyboardType type);
    UITextAutocorrectionType autocorrectionType() const { return m_autocorrection; }
    void setAutocorrectionType(UITextAutocorrectionType type);
    UITextAutocapitalizationType autocapitalizationType() const { return m_autocapitalization; }
    void setAutocapitalizationType(UITextAutocapitalizationType type);
    bool isSecureTextEntry() const { return m_secure; }
    void setSecureTextEntry(bool secure);
    bool clearsOnBeginEditing() const { return m_clearsOnBegin; }
    void setClearsOnBeginEditing(bool clears) { m_clearsOnBegin = clears; }
    UITextFieldDelegate* delegate() const { return m_delegate; }
    void setDelegate(UITextFieldDelegate* delegate) { m_delegate = delegate; }

    bool isEditing() const { return m_editing; }
    bool isFirstResponder() const { return s_firstResponder == this; }
    bool becomeFirstResponder();
    bool resignFirstResponder();
    static UITextField* currentFirstResponder() { return s_firstResponder; }
    // Forgets the first responder without telling anyone (tests).
    static void clearFirstResponder();

    // What the keyboard does: text typed at the cursor (over the selection),
    // the delete key, the return key; and a tap on the clear button.
    bool insertText(const QString& text);
    bool deleteBackward();
    void pressReturn();
    void tapClearButton();
    QLineEdit* lineEdit() const { return m_editor; }

    void layoutSubviews() override;
    void drawRect(QPainter& painter, const CGRect& rect) override;
    void touchesEnded(const UITouchSet& touches) override;
    // "Press" begins editing, as a tap does.
    bool accessibilityActivate() override;

protected:
    // Editable text; its editor stands for it in the accessible tree
    // (UIAccessibleTextField).
    UIAccessibilityRole ownAccessibilityRole() const override {
        return UIAccessibilityRole::EditableText;
    }
    void didMoveToWindow() override;
    void stateDidChange() override;

private:
    friend class FieldEditor;

    void editorEdited(const QString& newText);
    void editorFocusChanged(bool focused, int reason);
    bool applyChange(NSRange range, const QString& replacement, int cursor);
    void replaceInEditor(NSRange range, const QString& replacement, int cursor);
    void updateEditor();
    void updateHints();
    CGRect textRect() const;

    QLineEdit* m_editor;
    QString m_lastText;
    QString m_placeholder;
    UIFont m_font = UIFont::systemFontOfSize(17);
    UIColor m_textColor = UIColor::blackColor();
    UITextAlignment m_alignment = UITextAlignment::Left;
    UITextBorderStyle m_border = UITextBorderStyle::None;
    UITextFieldViewMode m_clearMode = UITextFieldViewMode::Never;
    UIReturnKeyType m_returnKey = UIReturnKeyType::Default;
    UIKeyboardType m_keyboard = UIKeyboardType::Default;
    UITextAutocorrectionType m_autocorrection = UITextAutocorrectionType::Default;
    UITextAutocapitalizationType m_autocapitalization = UITextAutocapitalizationType::Sentences;
    bool m_secure = false;
    bool m_clearsOnBegin = false;
    bool m_editing = false;
    bool m_applying = false;
    // A typed change waits for the delegate's answer.
    bool m_pending = false;
    UITextFieldDelegate* m_delegate = nullptr;
    static UITextField* s_firstResponder;
};

}  // namespace tollmeter::ui
