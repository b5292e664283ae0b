/*
 * Runs a message box whose text and buttons can change between showings. The setters store text
 * and ask for a layout; layoutSubviews copies it into the labels, measures it, sets m_boxHeight
 * and places everything inside boxRect, which drawRect uses as well. A press reaches the delegate
 * as a click, then dismissWithClickedButtonIndex reports before and after UIModalStack drops the
 * alert. Button views match the titles by index, so rebuildButtons has to follow a change to
 * m_buttonTitles.
 */
#include "toolkit/UIAlertView.h"

#include <QPainter>

#include "toolkit/UIDrawing.h"
#include "toolkit/UILabel.h"
#include "toolkit/UIModalButton.h"
#include "toolkit/UIModalStack.h"

#include "toolkit/UIAccessibility.h"

namespace tollmeter::ui {

namespace {
// The widths derive from this: text gets 284 - 24 - 4 = 256, and a stacked button gets 284 - 24 -
// 6 = 254.
constexpr double kBoxWidth = 284;
constexpr double kInset = 12;
constexpr double kButtonHeight = 43;
constexpr double kGap = 8;
}  // namespace

UIAlertView::UIAlertView(QString title, QString message, UIAlertViewDelegate* delegate,
                         QString cancelButtonTitle, QStringList otherButtonTitles)
    : UIView(CGRect{0, 0, 320, 480}),
      m_title(std::move(title)),
      m_message(std::move(message)),
      m_delegate(delegate),
      m_titleLabel(std::make_shared<UILabel>()),
      m_messageLabel(std::make_shared<UILabel>()) {
    // Over the whole window, whatever its size.
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // Without a cancel title m_cancelIndex stays -1 and the other buttons start at 0.
    if (!cancelButtonTitle.isEmpty()) {
        m_cancelIndex = 0;
        m_buttonTitles << cancelButtonTitle;
    }
    m_buttonTitles << otherButtonTitles;
    for (auto* label : {m_titleLabel.get(), m_messageLabel.get()}) {
        label->setTextColor(UIColor::whiteColor());
        label->setTextAlignment(UITextAlignment::Center);
        label->setNumberOfLines(0);
        label->setShadowColor(QColor(0, 0, 0, 130));
        label->setShadowOffset({0, -1});
    }
    m_titleLabel->setFont(UIFont::boldSystemFontOfSize(18));
    m_messageLabel->setFont(UIFont::systemFontOfSize(16));
    addSubview(m_titleLabel);
    addSubview(m_messageLabel);
    // The alert itself reads them.
    m_titleLabel->setAccessibilityElementsHidden(true);
    m_messageLabel->setAccessibilityElementsHidden(true);
    rebuildButtons();
}

UIAlertView::~UIAlertView() = default;

void UIAlertView::setTitle(const QString& title) {
    // Stored before the change is posted, because the accessible label is read from m_title.
    m_title = title;
    UIAccessibility::postTextChanged(this);
    setNeedsLayout();
    setNeedsDisplay();
}

void UIAlertView::setMessage(const QString& message) {
    m_message = message;
    UIAccessibility::postTextChanged(this);
    setNeedsLayout();
    setNeedsDisplay();
}

// The new button goes last, so indexes handed out earlier stay valid, and its own index is
// returned.
int UIAlertView::addButtonWithTitle(const QString& title) {
    m_buttonTitles << title;
    rebuildButtons();
    return numberOfButtons() - 1;
}

QString UIAlertView::buttonTitleAtIndex(int index) const {
    return index >= 0 && index < numberOfButtons() ? m_buttonTitles[index] : QString();
}

// With a cancel button alone, first is 1 but there is one button, so the answer is -1.
int UIAlertView::firstOtherButtonIndex() const {
    const int first = m_cancelIndex == 0 ? 1 : 0;
    return first < numberOfButtons() ? first : -1;
}

// Makes all the button views anew, so a pointer taken from buttonViewAtIndex before this call does
// not refer to the new ones. The old views leave the superview first; clearing m_buttons alone
// would leave them on screen.
void UIAlertView::rebuildButtons() {
    for (auto& button : m_buttons) {
        button->removeFromSuperview();
    }
    m_buttons.clear();
    for (int i = 0; i < numberOfButtons(); ++i) {
        auto button = std::make_shared<UIModalButton>(
            i == m_cancelIndex ? UIModalButton::Look::AlertCancel : UIModalButton::Look::Alert,
            m_buttonTitles[i], i);
        button->addTarget([this, i] { clickButtonAtIndex(i); }, UIControlEventTouchUpInside);
        addSubview(button);
        m_buttons.push_back(button);
    }
    setNeedsLayout();
}

bool UIAlertView::isVisible() const {
    return UIModalStack::contains(this);
}

void UIAlertView::show() {
    // Counted even when the alert is already up, since clickButtonAtIndex uses the count to notice
    // a show() made by the delegate.
    ++m_showCount;
    setNeedsLayout();
    setNeedsDisplay();
    UIModalStack::present(weak_from_this().lock());
    layoutIfNeeded();
}

void UIAlertView::dismissWithClickedButtonIndex(int index, bool) {
    if (!isVisible()) {
        return;
    }
    // Keeps the alert alive to the end of the method, even if the stack held the last reference.
    const auto self = weak_from_this().lock();
    if (m_delegate != nullptr) {
        m_delegate->alertViewWillDismissWithButtonIndex(this, index);
    }
    UIModalStack::dismiss(this);
    // Tested again because the first delegate call may have replaced or cleared the delegate.
    if (m_delegate != nullptr) {
        m_delegate->alertViewDidDismissWithButtonIndex(this, index);
    }
}

void UIAlertView::clickButtonAtIndex(int index) {
    if (index < 0 || index >= numberOfButtons()) {
        return;
    }
    const auto self = weak_from_this().lock();
    // A delegate may answer a click by setting a new message and calling show(); the count then
    // differs and the alert stays up with the new text.
    const unsigned shownBefore = m_showCount;
    if (m_delegate != nullptr) {
        m_delegate->alertViewClickedButtonAtIndex(this, index);
    }
    if (m_showCount == shownBefore) {
        dismissWithClickedButtonIndex(index, true);
    }
}

UIView* UIAlertView::buttonViewAtIndex(int index) const {
    if (index < 0 || index >= static_cast<int>(m_buttons.size()) || window() == nullptr) {
        return nullptr;
    }
    return m_buttons[static_cast<std::size_t>(index)].get();
}

// Centres the box, then raises it by 10, but keeps its top at least 10 below the top of the
// bounds. In 320 by 480 a box 160 high lies at x 18 and y 150; one 470 high would come to -5 and
// is put at 10.
CGRect UIAlertView::boxRect() const {
    const CGRect b = bounds();
    return {b.x + (b.width - kBoxWidth) / 2,
            b.y + std::max(10.0, (b.height - m_boxHeight) / 2 - 10), kBoxWidth, m_boxHeight};
}

void UIAlertView::layoutSubviews() {
    m_titleLabel->setText(m_title);
    m_messageLabel->setText(m_message);
    const double textWidth = kBoxWidth - 2 * kInset - 4;
    const double titleHeight =
        m_title.isEmpty()
            ? 0
            : UIDrawing::textSize(m_title, m_titleLabel->font(), textWidth, 0).height();
    const double messageHeight =
        m_message.isEmpty()
            ? 0
            : UIDrawing::textSize(m_message, m_messageLabel->font(), textWidth, 0).height();
    const int count = numberOfButtons();
    // Exactly two buttons share a row; any other number is stacked.
    const bool sideBySide = count == 2;
    const int rows = sideBySide ? 1 : count;
    double height = 16 + titleHeight + (messageHeight > 0 ? 8 + messageHeight : 0) + 16;
    // With a title 22 high, a message 40 high and two buttons the box is 102 + 43 + 14 = 159 high;
    // with three buttons it is 102 + 129 + 16 + 14 = 261. The max keeps an alert without buttons
    // from subtracting a gap.
    height += rows * kButtonHeight + std::max(0, rows - 1) * kGap + (count > 0 ? 14 : 0);
    // boxRect reads this height, so it must be set before the box is placed.
    m_boxHeight = height;
    const CGRect box = boxRect();
    double y = box.y + 16;
    m_titleLabel->setFrame({box.x + kInset + 2, y, textWidth, titleHeight});
    y += titleHeight;
    if (messageHeight > 0) {
        y += 8;
        m_messageLabel->setFrame({box.x + kInset + 2, y, textWidth, messageHeight});
        y += messageHeight;
    } else {
        // An alert shown again without a message must not keep the frame of its former one.
        m_messageLabel->setFrame({box.x, y, 0, 0});
    }
    y += 16;
    const double inner = kBoxWidth - 2 * kInset - 6;
    if (sideBySide) {
        // Each half is (254 - 8) / 2 = 123 wide, and the cancel button, being index 0, takes the
        // left one.
        const double w = (inner - kGap) / 2;
        m_buttons[0]->setFrame({box.x + kInset + 3, y, w, kButtonHeight});
        m_buttons[1]->setFrame({box.x + kInset + 3 + w + kGap, y, w, kButtonHeight});
    } else {
        // Stacked: the cancel button at the bottom, the others in order above.
        std::vector<int> order;
        // Only the placing changes: with a cancel button and two others the order is 1, 2, 0,
        // while each button still reports its own index.
        for (int i = 0; i < count; ++i) {
            if (i != m_cancelIndex) {
                order.push_back(i);
            }
        }
        if (m_cancelIndex >= 0) {
            order.push_back(m_cancelIndex);
        }
        for (int index : order) {
            m_buttons[static_cast<std::size_t>(index)]->setFrame(
                {box.x + kInset + 3, y, inner, kButtonHeight});
            y += kButtonHeight + kGap;
        }
    }
}

void UIAlertView::drawRect(QPainter& painter, const CGRect& rect) {
    painter.fillRect(QRectF(rect.x, rect.y, rect.width, rect.height), QColor(0, 0, 0, 110));
    const CGRect box = boxRect();
    const QRectF area(box.x, box.y, box.width, box.height);
    // The outline is 2 wide and centred on its path, so an inset of 1 keeps it within the box.
    const QPainterPath shape = UIDrawing::roundedRect(area.adjusted(1, 1, -1, -1), 10);
    UIDrawing::fillGradient(painter, shape, QColor(36, 56, 112, 238), QColor(14, 26, 70, 242));
    QPainterPath gloss;
    // The ellipse reaches 40 below the top of the box and 60 past each side, which leaves a
    // shallow curved edge once it is cut to the box shape.
    gloss.addEllipse(QRectF(area.left() - 60, area.top() - 150, area.width() + 120, 190));
    painter.fillPath(shape.intersected(gloss), QColor(255, 255, 255, 46));
    UIDrawing::strokePath(painter, shape, QColor(235, 238, 245, 230), 2);
}

UIView* UIAlertView::hitTest(CGPoint point) {
    UIView* hit = UIView::hitTest(point);
    // The whole screen belongs to the alert while it is up.
    return hit != nullptr ? hit : (isHidden() ? nullptr : this);
}

}  // namespace tollmeter::ui
