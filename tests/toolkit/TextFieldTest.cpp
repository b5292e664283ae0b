#include <QLineEdit>

#include <memory>
#include <vector>

#include "tests/toolkit/ToolkitTest.h"
#include "toolkit/UITextField.h"
#include "toolkit/UIWindow.h"

namespace tollmeter::ui::test {

namespace {

class FieldListener : public UITextFieldDelegate {
public:
    std::vector<QString> calls;
    bool digitsOnly = false;
    bool resignOnReturn = true;

    bool shouldChangeCharactersInRange(UITextField*, NSRange range,
                                       const QString& replacement) override {
        calls.push_back(QStringLiteral("change %1,%2 '%3'")
                            .arg(range.location)
                            .arg(range.length)
                            .arg(replacement));
        if (!digitsOnly) {
            return true;
        }
        // An empty replacement passes, as all_of is true for an empty range, so deleting is still
        // allowed when only digits are.
        return std::all_of(replacement.begin(), replacement.end(),
                           [](QChar c) { return c.isDigit(); });
    }
    void textFieldDidBeginEditing(UITextField* field) override {
        calls.push_back(QStringLiteral("begin ") + field->placeholder());
    }
    void textFieldDidEndEditing(UITextField* field) override {
        calls.push_back(QStringLiteral("end ") + field->placeholder());
    }
    bool textFieldShouldReturn(UITextField* field) override {
        // Recorded before the field resigns, so "return" comes ahead of the "end" that resigning
        // causes.
        calls.push_back(QStringLiteral("return ") + field->text());
        if (resignOnReturn) {
            field->resignFirstResponder();
        }
        return true;
    }
};

class TextFieldTest : public ToolkitTest {
protected:
    std::shared_ptr<UITextField> addField(const QString& placeholder, double y) {
        // The window is made with the first field and reused for later ones, which lets a test
        // have two fields compete for the editing state.
        if (!window) {
            window = std::make_shared<UIWindow>();
            window->makeKeyAndVisible();
        }
        auto field = std::make_shared<UITextField>(CGRect{215, y, 90, 20});
        field->setPlaceholder(placeholder);
        field->setDelegate(&listener);
        window->addSubview(field);
        return field;
    }
    void TearDown() override {
        // Dropped before the base class tears down, and while the listener that the fields point
        // to still exists.
        window.reset();
        ToolkitTest::TearDown();
    }

    FieldListener listener;
    std::shared_ptr<UIWindow> window;
};

TEST_F(TextFieldTest, TypingAsksForEachKeyAndReturnReachesTheDelegate) {
    auto quota = addField(QStringLiteral("e.g 100"), 100);

    ASSERT_TRUE(UITestSupport::typeText(quota.get(), QStringLiteral("12a")));
    EXPECT_TRUE(quota->isEditing());
    UITestSupport::pressReturn(quota.get());

    EXPECT_EQ(quota->text(), QStringLiteral("12a"));
    // Editing begins before the first key is offered. Each key is an insertion at the end, so the
    // length stays 0 and the location grows from 0 to 2.
    const std::vector<QString> expected = {"begin e.g 100",  "change 0,0 '1'", "change 1,0 '2'",
                                           "change 2,0 'a'", "return 12a",     "end e.g 100"};
    EXPECT_EQ(listener.calls, expected);
    EXPECT_FALSE(quota->isFirstResponder());
}

TEST_F(TextFieldTest, DelegateRefusingAChangeKeepsTheText) {
    listener.digitsOnly = true;
    auto quota = addField(QStringLiteral("e.g 100"), 100);

    UITestSupport::typeText(quota.get(), QStringLiteral("1x2"));

    // The "x" is refused on its own and typing goes on, leaving "12"; deleting one character then
    // gives "1".
    EXPECT_EQ(quota->text(), QStringLiteral("12"));
    EXPECT_TRUE(quota->deleteBackward());
    EXPECT_EQ(quota->text(), QStringLiteral("1"));
}

TEST_F(TextFieldTest, OnlyOneFieldEditsAtATime) {
    auto quota = addField(QStringLiteral("quota"), 100);
    auto number = addField(QStringLiteral("number"), 140);

    ASSERT_TRUE(quota->becomeFirstResponder());
    ASSERT_TRUE(number->becomeFirstResponder());

    EXPECT_FALSE(quota->isEditing());
    EXPECT_EQ(UITextField::currentFirstResponder(), number.get());
    // The first field ends before the second begins, so at no point do two fields count as
    // editing.
    const std::vector<QString> expected = {"begin quota", "end quota", "begin number"};
    EXPECT_EQ(listener.calls, expected);
}

TEST_F(TextFieldTest, ClearButtonShowsOnlyWhileEditing) {
    auto number = addField(QStringLiteral("e.g *123, 123*"), 100);
    number->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    number->setText(QStringLiteral("*123"));
    // Having text is not enough for the button to show: the field must be editing as well.
    EXPECT_FALSE(number->lineEdit()->isClearButtonEnabled());

    number->becomeFirstResponder();
    EXPECT_TRUE(number->lineEdit()->isClearButtonEnabled());
    number->tapClearButton();
    EXPECT_EQ(number->text(), QString());
    number->resignFirstResponder();
    EXPECT_FALSE(number->lineEdit()->isClearButtonEnabled());
}

TEST_F(TextFieldTest, KeyboardTypeAndCorrectionBecomeInputHints) {
    auto quota = addField(QStringLiteral("e.g 100"), 100);
    quota->setKeyboardType(UIKeyboardType::NumberPad);
    quota->setAutocorrectionType(UITextAutocorrectionType::No);

    // The settings are read back from the QLineEdit inside the field, where Qt keeps the hints for
    // the input method.
    const Qt::InputMethodHints hints = quota->lineEdit()->inputMethodHints();
    EXPECT_TRUE(hints.testFlag(Qt::ImhDigitsOnly));
    EXPECT_TRUE(hints.testFlag(Qt::ImhNoPredictiveText));
}

// As a click elsewhere on the desktop: a touch on any other view (or on no
// view) finishes the editing before that view hears of the touch; a touch
// on the field itself goes on editing.
TEST_F(TextFieldTest, ATouchAnywhereElseFinishesTheEditing) {
    auto quota = addField(QStringLiteral("quota"), 100);
    auto elsewhere = std::make_shared<UIView>(CGRect{0, 300, 320, 100});
    window->addSubview(elsewhere);
    ASSERT_TRUE(UITestSupport::typeText(quota.get(), QStringLiteral("300")));

    ASSERT_TRUE(UITestSupport::tap(quota.get()));
    EXPECT_TRUE(quota->isEditing()) << "a touch on the field itself";

    ASSERT_TRUE(UITestSupport::tap(elsewhere.get()));
    EXPECT_FALSE(quota->isEditing());
    EXPECT_EQ(UITextField::currentFirstResponder(), nullptr);
    EXPECT_EQ(quota->text(), QStringLiteral("300"));
    EXPECT_EQ(listener.calls.back(), QStringLiteral("end quota"));

    // Where no view takes the touch.
    elsewhere->setUserInteractionEnabled(false);
    quota->becomeFirstResponder();
    ASSERT_TRUE(UITestSupport::touch(elsewhere.get(), {10, 10}, UITouchPhase::Began));
    UITestSupport::touch(elsewhere.get(), {10, 10}, UITouchPhase::Ended);
    EXPECT_FALSE(quota->isEditing());
}

TEST_F(TextFieldTest, FieldLeavingTheWindowStopsEditing) {
    auto quota = addField(QStringLiteral("quota"), 100);
    quota->becomeFirstResponder();

    // The local pointer keeps the field alive after it leaves the window, so the checks read a
    // live object and the end of editing comes from the removal, not from destruction.
    quota->removeFromSuperview();

    EXPECT_FALSE(quota->isEditing());
    EXPECT_EQ(UITextField::currentFirstResponder(), nullptr);
}

}  // namespace

}  // namespace tollmeter::ui::test
