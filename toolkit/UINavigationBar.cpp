/*
 * Turns the top navigation item into a left button, a title and a right button, and lays them out
 * on a painted bar. setItems moves the change callbacks from the old items to the new ones and
 * then rebuilds; later, a change reported by an item or button comes back through the callback and
 * rebuilds without animation. A rebuild discards the present views, makes or fetches new ones, and
 * places them at once. The back button takes its title from the item below the top and runs the
 * stored back action.
 */
#include "toolkit/UINavigationBar.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTimer>

#include <algorithm>

#include "toolkit/LocalizedString.h"
#include "toolkit/UIAccessibility.h"
#include "toolkit/UIBarButtonItem.h"
#include "toolkit/UIButton.h"
#include "toolkit/UIDrawing.h"
#include "toolkit/UIFocusSystem.h"
#include "toolkit/UILabel.h"
#include "toolkit/UINavigationItem.h"
#include "toolkit/UIWindow.h"

namespace tollmeter::ui {

namespace {

constexpr double kButtonHeight = 30;
constexpr double kMargin = 5;

// A button of the bar, drawn in the bar's own bordered, done or back style.
class BarButtonView : public UIButton {
public:
    enum class Look { Bordered, Done, Back };

    // The base class's own image dimming is switched off because drawRect darkens the whole button
    // when it is pressed.
    explicit BarButtonView(Look look) : UIButton(UIButtonType::Custom), m_look(look) {
        titleLabel()->setFont(UIFont::boldSystemFontOfSize(12));
        titleLabel()->setShadowColor(QColor(0, 0, 0, 115));
        titleLabel()->setShadowOffset({0, -1});
        titleLabel()->setAdjustsFontSizeToFitWidth(true);
        titleLabel()->setMinimumFontSize(10);
        setAdjustsImageWhenHighlighted(false);
    }

    void layoutSubviews() override {
        const CGRect b = bounds();
        // The point of a back button takes 9 points on the left, so the title starts after it: in
        // a button 60 wide the label begins at 14 and is 41 wide.
        const double arrow = m_look == Look::Back ? 9 : 0;
        titleLabel()->setFrame(
            {b.x + arrow + 5, b.y, std::max(0.0, b.width - arrow - 10), b.height});
    }

    void drawRect(QPainter& painter, const CGRect& rect) override {
        const QRectF box =
            QRectF(rect.x, rect.y, rect.width, rect.height).adjusted(0.5, 0.5, -0.5, -0.5);
        const QPainterPath path =
            m_look == Look::Back ? UIDrawing::backArrow(box, 5) : UIDrawing::roundedRect(box, 5);
        if (m_look == Look::Done) {
            UIDrawing::fillGloss(painter, path, QColor(118, 163, 242), QColor(68, 124, 228),
                                 QColor(44, 101, 214), QColor(50, 110, 224));
            UIDrawing::strokePath(painter, path, QColor(30, 62, 134), 1);
        } else {
            UIDrawing::fillGloss(painter, path, QColor(149, 165, 189), QColor(113, 133, 163),
                                 QColor(96, 118, 151), QColor(101, 124, 158));
            UIDrawing::strokePath(painter, path, QColor(56, 72, 100), 1);
        }
        // These veils lie over the body but under what the base class draws: black darkens a
        // pressed button, white pales a disabled one.
        if (isHighlighted()) {
            painter.fillPath(path, QColor(0, 0, 0, 70));
        }
        if (!isEnabled()) {
            painter.fillPath(path, QColor(255, 255, 255, 60));
        }
        UIButton::drawRect(painter, rect);
    }

private:
    Look m_look;
};

// Measures in the bold system font, so size must match the font the text is shown in: 12 for the
// bar's buttons, 20 for its title.
double textWidth(const QString& text, double size) {
    return QFontMetricsF(UIFont::boldSystemFontOfSize(size).qfont()).horizontalAdvance(text);
}

}  // namespace

UINavigationBar::UINavigationBar(const CGRect& frame) : UIView(frame) {
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
}

UINavigationBar::~UINavigationBar() = default;

// Sets or clears the change callback on the top item, the back item and their buttons. Deeper
// items are left out because rebuild reads nothing from them.
void UINavigationBar::observe(bool on) {
    // The callback holds the bar weakly, so an item neither keeps the bar alive nor calls one that
    // is gone. The bar must be owned by a shared_ptr, or the lock fails and changes are not shown.
    std::weak_ptr<UIView> weak = weak_from_this();
    auto refresh = [weak] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        // A button replaced in its own action (Edit becoming Done) keeps
        // the focus on its side of the bar.
        auto* bar = static_cast<UINavigationBar*>(self.get());
        UIView* focused = UIFocusSystem::focusedView();
        // The side must be worked out before rebuild, which replaces the views these pointers are
        // compared with.
        const bool left = focused != nullptr && focused == bar->m_leftView.get();
        const bool right = focused != nullptr && focused == bar->m_rightView.get();
        bar->rebuild(false);
        if (UIView* again = left    ? bar->m_leftView.get()
                            : right ? bar->m_rightView.get()
                                    : nullptr) {
            UIFocusSystem::focus(again);
        }
    };
    for (UINavigationItem* item : {topItem(), backItem()}) {
        if (item == nullptr) {
            continue;
        }
        item->m_observer = on ? std::function<void()>(refresh) : std::function<void()>();
        for (const auto& button : {item->m_left, item->m_right, item->m_back}) {
            if (button) {
                button->m_observer = on ? std::function<void()>(refresh) : std::function<void()>();
            }
        }
    }
}

// The callbacks are cleared while m_items still holds the old list; after the assignment the old
// items could no longer be reached. Going from A, B to A alone, B loses its callback and A is
// connected again. The old items must therefore still be alive during this call.
void UINavigationBar::setItems(const std::vector<UINavigationItem*>& items, bool animated) {
    observe(false);
    m_items = items;
    observe(true);
    rebuild(animated);
}

std::shared_ptr<UIView> UINavigationBar::makeButton(const std::shared_ptr<UIBarButtonItem>& item) {
    // A custom view is used as it is: it keeps its own size, and the item's action and enabled
    // state are not applied to it here.
    if (item->customView()) {
        return item->customView();
    }
    const auto look = item->style() == UIBarButtonItemStyle::Done ? BarButtonView::Look::Done
                                                                  : BarButtonView::Look::Bordered;
    auto button = std::make_shared<BarButtonView>(look);
    double width = 0;
    if (item->image()) {
        button->setImage(item->image());
        width = item->image()->size().width + 16;
    } else {
        button->setTitle(item->title());
        width = textWidth(item->title(), 12) + 20;
    }
    // Text 10 wide asks for 30 and gets 34, which leaves room to touch; text 130 wide asks for 150
    // and gets 120, and the label then shrinks its font to fit.
    width = std::clamp(width, 34.0, 120.0);
    button->setFrame({0, 0, width, kButtonHeight});
    button->setEnabled(item->isEnabled());
    if (!item->accessibilityLabel().isEmpty()) {
        button->setAccessibilityLabel(item->accessibilityLabel());
    }
    // The button does not keep its item alive; a tap after the item has gone does nothing.
    std::weak_ptr<UIBarButtonItem> weakItem = item;
    button->addTarget(
        [weakItem] {
            // This reference keeps the item alive until trigger returns, even if its action
            // replaces the item in the bar.
            if (auto held = weakItem.lock()) {
                held->trigger();
            }
        },
        UIControlEventTouchUpInside);
    return button;
}

// Starts from nothing each time, so it can follow a change in any part of the top item. With no
// items the bar is left without buttons or title.
void UINavigationBar::rebuild(bool animated) {
    // The views have to leave the bar here, since the resets below only drop the bar's own
    // pointers to them.
    for (auto* view : {m_leftView.get(), m_rightView.get(), m_titleView.get()}) {
        if (view != nullptr) {
            view->removeFromSuperview();
        }
    }
    m_leftView.reset();
    m_rightView.reset();
    m_titleView.reset();
    m_leftIsBack = false;
    UINavigationItem* top = topItem();
    if (top == nullptr) {
        setNeedsDisplay();
        return;
    }
    // The item's own left button wins over the back button, which needs an item below the top and
    // a top item that does not hide it.
    if (top->leftBarButtonItem()) {
        m_leftView = makeButton(top->leftBarButtonItem());
    } else if (UINavigationItem* back = backItem(); back != nullptr && !top->hidesBackButton()) {
        auto button = std::make_shared<BarButtonView>(BarButtonView::Look::Back);
        const QString title = backButtonTitle();
        button->setTitle(title);
        // The title is often the name of the previous screen, so the hint says what the button
        // does.
        button->setAccessibilityHint(tr_("Back"));
        // The 24 points cover the arrow and the space around the text: text 40 wide gives 64, text
        // 10 wide is raised from 34 to 50, and text 115 wide is cut from 139 to 130.
        button->setFrame({0, 0, std::clamp(textWidth(title, 12) + 24, 50.0, 130.0), kButtonHeight});
        // The bar owns this button, so a strong pointer in its action would form a cycle and keep
        // the bar alive.
        std::weak_ptr<UIView> weak = weak_from_this();
        button->addTarget(
            [weak] {
                if (auto self = weak.lock()) {
                    auto* bar = static_cast<UINavigationBar*>(self.get());
                    if (bar->m_backAction) {
                        // The action is copied because running it may set another one on the bar,
                        // which would destroy the function while it runs.
                        const auto action = bar->m_backAction;
                        action();
                    }
                }
            },
            UIControlEventTouchUpInside);
        m_leftView = button;
        m_leftIsBack = true;
    }
    if (top->rightBarButtonItem()) {
        m_rightView = makeButton(top->rightBarButtonItem());
    }
    if (top->titleView()) {
        m_titleView = top->titleView();
    } else {
        auto label = std::make_shared<UILabel>();
        label->setText(top->title());
        label->setFont(UIFont::boldSystemFontOfSize(20));
        label->setTextColor(UIColor::whiteColor());
        label->setShadowColor(QColor(0, 0, 0, 128));
        label->setShadowOffset({0, -1});
        label->setTextAlignment(UITextAlignment::Center);
        label->setAdjustsFontSizeToFitWidth(true);
        label->setMinimumFontSize(14);
        m_titleView = label;
    }
    // The title is added first, so the buttons lie above it where a wide title view reaches under
    // them.
    for (const auto& view : {m_titleView, m_leftView, m_rightView}) {
        if (view) {
            addSubview(view);
            if (animated && UIView::areAnimationsEnabled()) {
                // The views start invisible only under the same condition that runs the fade
                // below; the two tests must stay alike, or the views could remain at alpha 0.
                view->setAlpha(0);
            }
        }
    }
    // Called directly so that the new views have their places before the fade starts and the
    // changed title is announced.
    layoutSubviews();
    UIAccessibility::postTextChanged(this);
    if (UIWindow* shown = window()) {
        shown->updateScreenTitle();
    }
    if (animated && UIView::areAnimationsEnabled()) {
        const auto views =
            std::vector<std::shared_ptr<UIView>>{m_titleView, m_leftView, m_rightView};
        // The block holds its own references, so the views stay valid for it even if another
        // rebuild replaces them.
        UIView::animateWithDuration(0.3, [views] {
            for (const auto& view : views) {
                if (view) {
                    view->setAlpha(1);
                }
            }
        });
    }
    setNeedsDisplay();
}

// On a move from one window to another the old one is updated first, then the new one; if the
// window is the same it is updated once.
void UINavigationBar::didMoveToWindow() {
    // The window that shows the bar no longer, or now, names its screen
    // after it.
    if (auto left = std::static_pointer_cast<UIWindow>(m_shownIn.lock());
        left && left.get() != window()) {
        left->updateScreenTitle();
    }
    UIWindow* shown = window();
    // Remembered for the next move, and weakly, so that the bar does not keep its window alive.
    m_shownIn = shown != nullptr ? shown->weak_from_this() : std::weak_ptr<UIView>();
    if (shown != nullptr) {
        shown->updateScreenTitle();
    }
}

// The title of the back item's own bar button comes before the item's title. In a bar 320 wide the
// limit is 120 points; an empty or wider title gives way to the general word.
QString UINavigationBar::backButtonTitle() const {
    UINavigationItem* back = backItem();
    if (back == nullptr) {
        return {};
    }
    QString title = back->backBarButtonItem() ? back->backBarButtonItem()->title() : back->title();
    if (title.isEmpty() || textWidth(title, 12) > bounds().width / 2 - 40) {
        title = tr_("Back");
    }
    return title;
}

// A title view that is not a label has no text to read, so the top item's title stands in for it;
// with no items the result is empty.
QString UINavigationBar::shownTitle() const {
    if (auto* label = dynamic_cast<UILabel*>(m_titleView.get())) {
        return label->text();
    }
    return topItem() != nullptr ? topItem()->title() : QString();
}

UIBarButtonItem* UINavigationBar::leftItem() const {
    UINavigationItem* top = topItem();
    return top != nullptr ? top->leftBarButtonItem().get() : nullptr;
}

UIBarButtonItem* UINavigationBar::rightItem() const {
    UINavigationItem* top = topItem();
    return top != nullptr ? top->rightBarButtonItem().get() : nullptr;
}

// The buttons come first because they set the edges the title must keep within. In a bar 320 by
// 44, a left button 60 by 30 lands at x 5, y 7, and moves the left edge to 71.
void UINavigationBar::layoutSubviews() {
    const CGRect b = bounds();
    double leftEdge = kMargin;
    double rightEdge = b.width - kMargin;
    auto place = [&](UIView* view, bool left) {
        const CGRect f = view->frame();
        const double y = std::round((b.height - f.height) / 2);
        if (left) {
            view->setFrame({kMargin, y, f.width, f.height});
            leftEdge = kMargin + f.width + 6;
        } else {
            view->setFrame({b.width - kMargin - f.width, y, f.width, f.height});
            rightEdge = b.width - kMargin - f.width - 6;
        }
    };
    if (m_leftView) {
        place(m_leftView.get(), true);
    }
    if (m_rightView) {
        place(m_rightView.get(), false);
    }
    if (m_titleView) {
        if (auto* label = dynamic_cast<UILabel*>(m_titleView.get())) {
            // Centred on the bar where there is room, else between the buttons.
            const double wanted = std::min(textWidth(label->text(), 20) + 4, rightEdge - leftEdge);
            // With edges at 71 and 259 and a wanted width of 184, centring gives x 68, which would
            // run into the left button; the clamp to 71..75 moves it to 71.
            double x = (b.width - wanted) / 2;
            // std::clamp needs an upper bound no lower than its lower one, and the inner max
            // ensures that, even after rounding.
            x = std::clamp(x, leftEdge, std::max(leftEdge, rightEdge - wanted));
            // When the buttons leave no room the wanted width is negative, so it is raised to zero
            // here.
            label->setFrame({x, 0, std::max(0.0, wanted), b.height});
        } else {
            // Any other title view keeps its size and is centred on the whole bar, whatever room
            // the buttons take.
            const CGRect f = m_titleView->frame();
            m_titleView->setFrame(
                {(b.width - f.width) / 2, (b.height - f.height) / 2, f.width, f.height});
        }
    }
}

void UINavigationBar::drawRect(QPainter& painter, const CGRect& rect) {
    const QRectF box(rect.x, rect.y, rect.width, rect.height);
    QPainterPath path;
    path.addRect(box);
    UIDrawing::fillGloss(painter, path, QColor(176, 188, 205), QColor(139, 157, 181),
                         QColor(129, 149, 175), QColor(109, 131, 161));
    // The light top line and dark bottom line go on after the gloss, which would otherwise cover
    // them. QRectF's bottom is top plus height, so in a bar 44 high the dark line fills 43 to 44.
    painter.fillRect(QRectF(box.left(), box.top(), box.width(), 1), QColor(205, 213, 223));
    painter.fillRect(QRectF(box.left(), box.bottom() - 1, box.width(), 1), QColor(45, 54, 66));
}

}  // namespace tollmeter::ui
