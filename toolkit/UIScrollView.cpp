/*
 * Scrolls by moving the origin of the view's own bounds, so the subviews keep their frames and the
 * offset is simply the bounds origin. Drags, the wheel, keys, direct calls and changes of size
 * clamp the wanted offset to the content and end in moveTo, which sets the bounds and tells
 * subclasses through scrollViewDidScroll. A drag is worked out from the touch and offset stored
 * when it began. The indicator widget reads the same bounds when it paints, and a timer hides it
 * again.
 */
#include "toolkit/UIScrollView.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "toolkit/UIScreen.h"
#include "toolkit/UIViewAnimation.h"

namespace tollmeter::ui {

// The thin dark bars at the right and bottom edges that show where the
// content stands while it moves; a widget over the content that takes no
// input.
class ScrollIndicator : public QWidget {
public:
    ScrollIndicator(QWidget* parent, UIScrollView* scrollView)
        : QWidget(parent), m_scrollView(scrollView) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double s = UIScreen::scale();
        painter.scale(s, s);
        const CGRect b = m_scrollView->bounds();
        const CGSize content = m_scrollView->contentSize();
        const QColor ink(0, 0, 0, 115);
        if (m_scrollView->showsVerticalScrollIndicator() && content.height > b.height) {
            // With a view 460 high over 920 of content the bar is 230 long and has 226 to travel;
            // at offset 230, half of the possible 460, it starts at 2 + 113 = 115. The floor of 20
            // keeps it visible over very long content.
            const double length = std::max(20.0, b.height * b.height / content.height);
            const double travel = b.height - length - 4;
            const double y = 2 + travel * std::clamp(b.y / (content.height - b.height), 0.0, 1.0);
            QPainterPath bar;
            bar.addRoundedRect(QRectF(b.width - 6, y, 3.5, length), 1.75, 1.75);
            painter.fillPath(bar, ink);
        }
        if (m_scrollView->showsHorizontalScrollIndicator() && content.width > b.width) {
            const double length = std::max(20.0, b.width * b.width / content.width);
            const double travel = b.width - length - 4;
            const double x = 2 + travel * std::clamp(b.x / (content.width - b.width), 0.0, 1.0);
            QPainterPath bar;
            bar.addRoundedRect(QRectF(x, b.height - 6, length, 3.5), 1.75, 1.75);
            painter.fillPath(bar, ink);
        }
    }

private:
    UIScrollView* m_scrollView;
};

UIScrollView::UIScrollView() : UIScrollView(CGRect{}) {}

UIScrollView::UIScrollView(const CGRect& frame) : UIView(frame) {
    setClipsToBounds(true);
    m_indicator = new ScrollIndicator(widget(), this);
    // A child of the indicator, which is also the context of the connection below, so neither
    // outlives the widget it hides.
    m_indicatorTimer = new QTimer(m_indicator);
    m_indicatorTimer->setSingleShot(true);
    QObject::connect(m_indicatorTimer, &QTimer::timeout, m_indicator,
                     [indicator = m_indicator] { indicator->hide(); });
}

UIScrollView::~UIScrollView() = default;

void UIScrollView::setContentSize(CGSize size) {
    m_contentSize = size;
    const CGPoint clamped = clampedOffset(contentOffset());
    if (clamped != contentOffset()) {
        moveTo(clamped);
    }
}

CGPoint UIScrollView::maximumContentOffset() const {
    const CGRect b = bounds();
    return {std::max(0.0, m_contentSize.width - b.width),
            std::max(0.0, m_contentSize.height - b.height)};
}

// Content smaller than the view has a maximum of 0, so the offset is pinned to 0 and the limits
// given to std::clamp stay in order.
CGPoint UIScrollView::clampedOffset(CGPoint offset) const {
    const CGPoint most = maximumContentOffset();
    return {std::clamp(offset.x, 0.0, most.x), std::clamp(offset.y, 0.0, most.y)};
}

void UIScrollView::moveTo(CGPoint offset) {
    const CGRect b = bounds();
    // An unchanged offset ends here, so scrollViewDidScroll runs for real moves and not for a drag
    // held against an edge.
    if (offset == b.origin()) {
        return;
    }
    setBounds({offset.x, offset.y, b.width, b.height});
    if (m_indicator->isVisible()) {
        m_indicator->update();
    }
    scrollViewDidScroll();
}

void UIScrollView::setContentOffset(CGPoint offset, bool animated) {
    const CGPoint target = clampedOffset(offset);
    const CGPoint start = contentOffset();
    if (!animated || !UIViewAnimation::enabled() || target == start) {
        moveTo(target);
        return;
    }
    // The animation may still be running when the view goes away, so a step locks the weak pointer
    // first and does nothing once that fails.
    std::weak_ptr<UIView> weak = weak_from_this();
    UIViewAnimation::run(0.3, UIViewAnimationCurve::EaseInOut, widget(),
                         [weak, start, target](double t) {
                             if (auto self = weak.lock()) {
                                 static_cast<UIScrollView*>(self.get())
                                     ->moveTo({start.x + (target.x - start.x) * t,
                                               start.y + (target.y - start.y) * t});
                             }
                         },
                         {});
}

void UIScrollView::scrollRectToVisible(const CGRect& rect, bool animated) {
    const CGRect b = bounds();
    CGPoint offset = b.origin();
    // The far edge is handled before the near one, so a rectangle larger than the view ends with
    // its top or left side in sight: bounds 0 to 400 and a rectangle from 100 to 600 give 200
    // first, then 100.
    if (rect.maxY() > b.maxY()) {
        offset.y = rect.maxY() - b.height;
    }
    if (rect.y < offset.y) {
        offset.y = rect.y;
    }
    if (rect.maxX() > b.maxX()) {
        offset.x = rect.maxX() - b.width;
    }
    if (rect.x < offset.x) {
        offset.x = rect.x;
    }
    setContentOffset(offset, animated);
}

void UIScrollView::flashScrollIndicators() {
    m_indicator->setGeometry(widget()->rect());
    m_indicator->raise();
    m_indicator->show();
    m_indicator->update();
    // Starting a running timer begins its 700 milliseconds anew, so the bars stay up as long as
    // calls keep coming.
    m_indicatorTimer->start(700);
}

void UIScrollView::didAddSubview(UIView*) {
    // Over the content while it shows (flashScrollIndicators raises it when
    // it comes up); raising it for every row added would go over all the
    // rows each time.
    if (m_indicator->isVisible()) {
        m_indicator->raise();
    }
}

void UIScrollView::sizeDidChange() {
    const CGPoint clamped = clampedOffset(contentOffset());
    if (clamped != contentOffset()) {
        moveTo(clamped);
    }
}

void UIScrollView::touchesBegan(const UITouchSet& touches) {
    if (touches.empty()) {
        return;
    }
    m_tracking = true;
    m_dragging = false;
    // Taken without a view, because coordinates in this view shift as its content scrolls and
    // would falsify the distance moved.
    m_touchStart = touches.front().locationInView(nullptr);
    m_offsetStart = contentOffset();
}

void UIScrollView::touchesMoved(const UITouchSet& touches) {
    if (!m_tracking || touches.empty() || !m_scrollEnabled) {
        return;
    }
    const CGPoint now = touches.front().locationInView(nullptr);
    const double dx = m_contentSize.width > bounds().width ? m_touchStart.x - now.x : 0;
    const double dy = m_touchStart.y - now.y;
    // Under 6 points the touch still counts as a tap: 3 across and 4 down make 5. After the first
    // larger move the limit no longer applies, so a drag can return to its start.
    if (!m_dragging && std::hypot(dx, dy) < 6) {
        return;
    }
    m_dragging = true;
    moveTo(clampedOffset({m_offsetStart.x + dx, m_offsetStart.y + dy}));
    flashScrollIndicators();
}

void UIScrollView::touchesEnded(const UITouchSet&) {
    m_tracking = false;
    if (m_dragging && m_paging) {
        const CGRect b = bounds();
        const CGPoint o = contentOffset();
        // Rounds to the nearest page: at 500 with pages 320 wide, 1.56 becomes page 2 and the
        // target 640, which setContentOffset still holds within the content.
        setContentOffset({b.width > 0 ? std::round(o.x / b.width) * b.width : o.x,
                          b.height > 0 ? std::round(o.y / b.height) * b.height : o.y},
                         true);
    }
    m_dragging = false;
}

void UIScrollView::touchesCancelled(const UITouchSet&) {
    m_tracking = false;
    m_dragging = false;
}

bool UIScrollView::keyPressed(const QKeyEvent& event) {
    if (!m_scrollEnabled || event.modifiers() != Qt::NoModifier) {
        return false;
    }
    // A page leaves 40 points of the old content in sight: 460 high moves 420.
    const double page = std::max(40.0, bounds().height - 40);
    CGPoint offset = contentOffset();
    switch (event.key()) {
        case Qt::Key_Up:
            offset.y -= 40;
            break;
        case Qt::Key_Down:
            offset.y += 40;
            break;
        case Qt::Key_PageUp:
            offset.y -= page;
            break;
        case Qt::Key_PageDown:
            offset.y += page;
            break;
        case Qt::Key_Home:
            offset.y = 0;
            break;
        case Qt::Key_End:
            offset.y = maximumContentOffset().y;
            break;
        default:
            return false;
    }
    setContentOffset(clampedOffset(offset), false);
    return true;
}

bool UIScrollView::scrollWheel(CGPoint, double dx, double dy) {
    if (!m_scrollEnabled) {
        return false;
    }
    const CGPoint most = maximumContentOffset();
    // Content that fits leaves the wheel turn unused, and the caller is told so.
    if (most.x <= 0 && most.y <= 0) {
        return false;
    }
    moveTo(clampedOffset({contentOffset().x + dx, contentOffset().y + dy}));
    flashScrollIndicators();
    return true;
}

}  // namespace tollmeter::ui
