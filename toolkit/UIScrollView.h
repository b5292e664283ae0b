#pragma once

#include "toolkit/UIView.h"

class QTimer;
class QWidget;

namespace tollmeter::ui {

// A view whose content (its subviews) is larger than itself and moves under
// a finger drag or the mouse wheel. contentOffset is the content point shown
// at the top left; it stays within the content. Clips its subviews.
class UIScrollView : public UIView {
public:
    UIScrollView();
    explicit UIScrollView(const CGRect& frame);
    ~UIScrollView() override;

    CGSize contentSize() const { return m_contentSize; }
    void setContentSize(CGSize size);
    CGPoint contentOffset() const { return bounds().origin(); }
    void setContentOffset(CGPoint offset, bool animated = false);
    void scrollRectToVisible(const CGRect& rect, bool animated);

    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool enabled) { m_scrollEnabled = enabled; }
    bool isPagingEnabled() const { return m_paging; }
    void setPagingEnabled(bool paging) { m_paging = paging; }
    bool showsVerticalScrollIndicator() const { return m_showsVertical; }
    void setShowsVerticalScrollIndicator(bool shows) { m_showsVertical = shows; }
    bool showsHorizontalScrollIndicator() const { return m_showsHorizontal; }
    void setShowsHorizontalScrollIndicator(bool shows) { m_showsHorizontal = shows; }
    bool alwaysBounceVertical() const { return m_alwaysBounceVertical; }
    void setAlwaysBounceVertical(bool bounce) { m_alwaysBounceVertical = bounce; }
    bool isDragging() const { return m_dragging; }
    void flashScrollIndicators();

    // The largest offset the content allows.
    CGPoint maximumContentOffset() const;

    void touchesBegan(const UITouchSet& touches) override;
    void touchesMoved(const UITouchSet& touches) override;
    void touchesEnded(const UITouchSet& touches) override;
    void touchesCancelled(const UITouchSet& touches) override;
    bool scrollWheel(CGPoint point, double dx, double dy) override;
    // Up and Down move 40 points, Page Up and Page Down a page, Home and End
    // to either end.
    bool keyPressed(const QKeyEvent& event) override;

protected:
    UIAccessibilityRole ownAccessibilityRole() const override {
        return UIAccessibilityRole::ScrollArea;
    }
    // The content moved (by a drag, the wheel or setContentOffset).
    virtual void scrollViewDidScroll() {}
    void didAddSubview(UIView* view) override;
    void sizeDidChange() override;
    CGPoint clampedOffset(CGPoint offset) const;

private:
    friend class ScrollIndicator;
    void moveTo(CGPoint offset);

    CGSize m_contentSize;
    bool m_scrollEnabled = true;
    bool m_paging = false;
    bool m_showsVertical = true;
    bool m_showsHorizontal = true;
    bool m_alwaysBounceVertical = false;
    bool m_dragging = false;
    bool m_tracking = false;
    CGPoint m_touchStart;
    CGPoint m_offsetStart;
    QWidget* m_indicator = nullptr;
    QTimer* m_indicatorTimer = nullptr;
};

}  // namespace tollmeter::ui
