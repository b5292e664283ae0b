/*
 * Turns the given titles into numbered buttons and runs them as a menu fixed to the bottom of a
 * view that covers the window. A press enters clickButtonAtIndex, which tells the delegate and
 * then calls dismissWithClickedButtonIndex, where UIModalStack drops the sheet and the delegate
 * hears of that too. Titles and button views share one index and are filled together in the
 * constructor. Layout computes m_sheetHeight, which sheetRect hands on to drawing, so a layout has
 * to come before the first paint.
 */
#include "toolkit/UIActionSheet.h"

#include <QPainter>

#include "toolkit/UIDrawing.h"
#include "toolkit/UILabel.h"
#include "toolkit/UIModalButton.h"
#include "toolkit/UIModalStack.h"

#include "toolkit/UIAccessibility.h"

namespace tollmeter::ui {

namespace {
constexpr double kButtonHeight = 46;
constexpr double kGap = 8;
constexpr double kSide = 20;
}  // namespace

UIActionSheet::UIActionSheet(QString title, UIActionSheetDelegate* delegate,
                             QString cancelButtonTitle, QString destructiveButtonTitle,
                             QStringList otherButtonTitles)
    : UIView(CGRect{0, 0, 320, 480}),
      m_title(std::move(title)),
      m_delegate(delegate),
      m_titleLabel(std::make_shared<UILabel>()) {
    // Over the whole window, whatever its size.
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // With a destructive title, two others and a cancel title the indexes are 0, 1, 2 and 3.
    // Without the destructive one the cancel button is 2 and m_destructiveIndex stays -1, which
    // matches no button in the loop below.
    if (!destructiveButtonTitle.isEmpty()) {
        m_destructiveIndex = 0;
        m_buttonTitles << destructiveButtonTitle;
    }
    m_buttonTitles << otherButtonTitles;
    if (!cancelButtonTitle.isEmpty()) {
        m_cancelIndex = static_cast<int>(m_buttonTitles.size());
        m_buttonTitles << cancelButtonTitle;
    }
    m_titleLabel->setFont(UIFont::systemFontOfSize(13));
    m_titleLabel->setTextColor(QColor(222, 226, 232));
    m_titleLabel->setTextAlignment(UITextAlignment::Center);
    m_titleLabel->setNumberOfLines(0);
    m_titleLabel->setShadowColor(QColor(0, 0, 0, 150));
    m_titleLabel->setShadowOffset({0, -1});
    addSubview(m_titleLabel);
    m_titleLabel->setAccessibilityElementsHidden(true);  // the sheet itself reads it
    for (int i = 0; i < numberOfButtons(); ++i) {
        const auto look = i == m_cancelIndex        ? UIModalButton::Look::SheetCancel
                          : i == m_destructiveIndex ? UIModalButton::Look::SheetDestructive
                                                    : UIModalButton::Look::Sheet;
        auto button = std::make_shared<UIModalButton>(look, m_buttonTitles[i], i);
        // The handler holds a plain pointer: a shared one would let the sheet own itself through
        // its button and never be freed.
        button->addTarget([this, i] { clickButtonAtIndex(i); }, UIControlEventTouchUpInside);
        addSubview(button);
        m_buttons.push_back(button);
    }
}

UIActionSheet::~UIActionSheet() = default;

// The label gets the new text in layoutSubviews, because the sheet's height depends on it.
void UIActionSheet::setTitle(const QString& title) {
    m_title = title;
    UIAccessibility::postTextChanged(this);
    setNeedsLayout();
}

QString UIActionSheet::buttonTitleAtIndex(int index) const {
    return index >= 0 && index < numberOfButtons() ? m_buttonTitles[index] : QString();
}

bool UIActionSheet::isVisible() const {
    return UIModalStack::contains(this);
}

void UIActionSheet::showInView(UIView*) {
    ++m_showCount;
    setNeedsLayout();
    UIModalStack::present(weak_from_this().lock());
    layoutIfNeeded();
}

void UIActionSheet::dismissWithClickedButtonIndex(int index, bool) {
    // A delegate that dismisses the sheet from its click call gets one dismissal message, since
    // the second call ends here.
    if (!isVisible()) {
        return;
    }
    // The stack may hold the last reference, and the delegate still needs a live sheet after the
    // dismissal.
    const auto self = weak_from_this().lock();
    UIModalStack::dismiss(this);
    if (m_delegate != nullptr) {
        m_delegate->actionSheetDidDismissWithButtonIndex(this, index);
    }
}

void UIActionSheet::clickButtonAtIndex(int index) {
    if (index < 0 || index >= numberOfButtons()) {
        return;
    }
    const auto self = weak_from_this().lock();
    // If the delegate shows the sheet again during the click, the count goes from 1 to 2, say, and
    // the sheet stays up.
    const unsigned shownBefore = m_showCount;
    if (m_delegate != nullptr) {
        m_delegate->actionSheetClickedButtonAtIndex(this, index);
    }
    if (m_showCount == shownBefore) {
        dismissWithClickedButtonIndex(index, true);
    }
}

UIView* UIActionSheet::buttonViewAtIndex(int index) const {
    if (index < 0 || index >= static_cast<int>(m_buttons.size()) || window() == nullptr) {
        return nullptr;
    }
    return m_buttons[static_cast<std::size_t>(index)].get();
}

CGRect UIActionSheet::sheetRect() const {
    const CGRect b = bounds();
    return {b.x, b.maxY() - m_sheetHeight, b.width, m_sheetHeight};
}

void UIActionSheet::layoutSubviews() {
    const CGRect b = bounds();
    const double textWidth = b.width - 2 * kSide;
    m_titleLabel->setText(m_title);
    const double titleHeight =
        m_title.isEmpty()
            ? 0
            : UIDrawing::textSize(m_title, m_titleLabel->font(), textWidth, 0).height();
    // Three buttons with a cancel button and no title give 14 + 3 * 54 + 8 + 12 = 196. In bounds
    // 480 high the sheet starts at 284 and the buttons at 298, 352 and 414.
    double height = 14 + (titleHeight > 0 ? titleHeight + 12 : 0);
    height += numberOfButtons() * (kButtonHeight + kGap) + (m_cancelIndex >= 0 ? kGap : 0) + 12;
    // Must be stored before sheetRect is called, which reads it.
    m_sheetHeight = height;
    const CGRect sheet = sheetRect();
    double y = sheet.y + 14;
    m_titleLabel->setFrame({kSide, y, textWidth, titleHeight});
    if (titleHeight > 0) {
        y += titleHeight + 12;
    }
    for (int i = 0; i < numberOfButtons(); ++i) {
        // This extra gap sets the cancel button apart and matches the one counted in the height.
        if (i == m_cancelIndex) {
            y += kGap;
        }
        m_buttons[static_cast<std::size_t>(i)]->setFrame({kSide, y, textWidth, kButtonHeight});
        y += kButtonHeight + kGap;
    }
}

void UIActionSheet::drawRect(QPainter& painter, const CGRect& rect) {
    painter.fillRect(QRectF(rect.x, rect.y, rect.width, rect.height), QColor(0, 0, 0, 90));
    const CGRect sheet = sheetRect();
    const QRectF area(sheet.x, sheet.y, sheet.width, sheet.height);
    QPainterPath path;
    path.addRect(area);
    UIDrawing::fillGradient(painter, path, QColor(70, 76, 88, 235), QColor(20, 22, 28, 245));
    painter.fillRect(QRectF(area.left(), area.top(), area.width(), 1), QColor(150, 156, 166));
}

UIView* UIActionSheet::hitTest(CGPoint point) {
    // A touch beside the buttons lands on the sheet itself, so it does not count as a miss.
    UIView* hit = UIView::hitTest(point);
    return hit != nullptr ? hit : (isHidden() ? nullptr : this);
}

}  // namespace tollmeter::ui
