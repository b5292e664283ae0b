#pragma once

#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "toolkit/UIAlertViewDelegate.h"
#include "toolkit/UIView.h"

namespace tollmeter::ui {

class UILabel;
class UIModalButton;

// A message box over the screen with a title, a message and buttons. The
// cancel button, when given, is button 0 and the other buttons follow in
// order. It never blocks: show() puts it up and returns, and a tap on a
// button tells the delegate (with the alert, whose tag tells a screen's
// alerts apart) and takes it down. An alert may be kept and shown again, with
// a new title and message; showing an alert that is up already only updates
// it. Make alerts with std::make_shared; a shown alert is held until it is
// taken down.
class UIAlertView : public UIView {
public:
    UIAlertView(QString title, QString message, UIAlertViewDelegate* delegate,
                QString cancelButtonTitle, QStringList otherButtonTitles = {});
    ~UIAlertView() override;

    const QString& title() const { return m_title; }
    void setTitle(const QString& title);
    const QString& message() const { return m_message; }
    void setMessage(const QString& message);
    UIAlertViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(UIAlertViewDelegate* delegate) { m_delegate = delegate; }

    int addButtonWithTitle(const QString& title);
    int numberOfButtons() const { return static_cast<int>(m_buttonTitles.size()); }
    QString buttonTitleAtIndex(int index) const;
    QStringList buttonTitles() const { return m_buttonTitles; }
    int cancelButtonIndex() const { return m_cancelIndex; }
    int firstOtherButtonIndex() const;

    bool isVisible() const;
    void show();
    // Takes the alert down as if the button had been tapped, telling the
    // delegate only of the dismissal (not of a click).
    void dismissWithClickedButtonIndex(int index, bool animated);
    // What a tap on a button does: the delegate hears of the click, then
    // the alert goes (unless the delegate showed it again meanwhile).
    void clickButtonAtIndex(int index);
    // The view of a button while the alert is over a window, else null.
    UIView* buttonViewAtIndex(int index) const;

    void layoutSubviews() override;
    void drawRect(QPainter& painter, const CGRect& rect) override;
    UIView* hitTest(CGPoint point) override;

protected:
    // An alert named by its title, described by its message, holding its
    // buttons.
    UIAccessibilityRole ownAccessibilityRole() const override { return UIAccessibilityRole::Alert; }
    QString ownAccessibilityLabel() const override { return m_title; }
    QString ownAccessibilityHint() const override { return m_message; }

private:
    void rebuildButtons();
    CGRect boxRect() const;

    QString m_title;
    QString m_message;
    UIAlertViewDelegate* m_delegate;
    QStringList m_buttonTitles;
    int m_cancelIndex = -1;
    unsigned m_showCount = 0;
    std::shared_ptr<UILabel> m_titleLabel;
    std::shared_ptr<UILabel> m_messageLabel;
    std::vector<std::shared_ptr<UIModalButton>> m_buttons;
    double m_boxHeight = 0;
};

}  // namespace tollmeter::ui
