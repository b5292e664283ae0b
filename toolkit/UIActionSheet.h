#pragma once

#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "toolkit/UIActionSheetDelegate.h"
#include "toolkit/UIView.h"

namespace tollmeter::ui {

class UILabel;
class UIModalButton;

// A menu of buttons sliding up from the bottom of the screen, with an
// optional title. Buttons are numbered from 0 in order: the destructive
// button first when there is one, then the other buttons, the cancel button
// last. Like an alert it never blocks; a tap tells the delegate the index and
// takes the sheet down. Make sheets with std::make_shared.
class UIActionSheet : public UIView {
public:
    UIActionSheet(QString title, UIActionSheetDelegate* delegate, QString cancelButtonTitle,
                  QString destructiveButtonTitle, QStringList otherButtonTitles);
    ~UIActionSheet() override;

    const QString& title() const { return m_title; }
    void setTitle(const QString& title);
    UIActionSheetDelegate* delegate() const { return m_delegate; }
    void setDelegate(UIActionSheetDelegate* delegate) { m_delegate = delegate; }

    int numberOfButtons() const { return static_cast<int>(m_buttonTitles.size()); }
    QString buttonTitleAtIndex(int index) const;
    QStringList buttonTitles() const { return m_buttonTitles; }
    int cancelButtonIndex() const { return m_cancelIndex; }
    int destructiveButtonIndex() const { return m_destructiveIndex; }

    bool isVisible() const;
    // Shows the sheet over the window of the view (the whole screen).
    void showInView(UIView* view);
    void dismissWithClickedButtonIndex(int index, bool animated);
    // What a tap on a button does.
    void clickButtonAtIndex(int index);
    UIView* buttonViewAtIndex(int index) const;

    void layoutSubviews() override;
    void drawRect(QPainter& painter, const CGRect& rect) override;
    UIView* hitTest(CGPoint point) override;

protected:
    // A dialog named by its title, holding its buttons.
    UIAccessibilityRole ownAccessibilityRole() const override {
        return UIAccessibilityRole::Dialog;
    }
    QString ownAccessibilityLabel() const override { return m_title; }

private:
    CGRect sheetRect() const;

    QString m_title;
    UIActionSheetDelegate* m_delegate;
    QStringList m_buttonTitles;
    int m_cancelIndex = -1;
    int m_destructiveIndex = -1;
    unsigned m_showCount = 0;
    std::shared_ptr<UILabel> m_titleLabel;
    std::vector<std::shared_ptr<UIModalButton>> m_buttons;
    double m_sheetHeight = 0;
};

}  // namespace tollmeter::ui
