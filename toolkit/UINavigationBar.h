#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QString>

#include "toolkit/UIView.h"

namespace tollmeter::ui {

class UINavigationItem;
class UIBarButtonItem;

// The blue-grey bar at the top of a navigation stack: the top item's title
// in the middle, its left button (or the back button) and its right button.
class UINavigationBar : public UIView {
public:
    explicit UINavigationBar(const CGRect& frame = {0, 0, 320, 44});
    ~UINavigationBar() override;

    // The items of the stack, the top one last. The items must outlive their
    // place in the bar (the navigation controller sees to that).
    void setItems(const std::vector<UINavigationItem*>& items, bool animated);
    const std::vector<UINavigationItem*>& items() const { return m_items; }
    UINavigationItem* topItem() const { return m_items.empty() ? nullptr : m_items.back(); }
    UINavigationItem* backItem() const {
        return m_items.size() < 2 ? nullptr : m_items[m_items.size() - 2];
    }
    // What the back button does (the navigation controller pops).
    void setBackAction(std::function<void()> action) { m_backAction = std::move(action); }

    // What is shown now, for tests and screens that look.
    UIView* leftButtonView() const { return m_leftView.get(); }
    UIView* rightButtonView() const { return m_rightView.get(); }
    bool showsBackButton() const { return m_leftIsBack; }
    QString backButtonTitle() const;
    QString shownTitle() const;
    UIBarButtonItem* leftItem() const;
    UIBarButtonItem* rightItem() const;

    void layoutSubviews() override;
    void drawRect(QPainter& painter, const CGRect& rect) override;

protected:
    // A tool bar named by the shown title, holding its buttons and title.
    UIAccessibilityRole ownAccessibilityRole() const override {
        return UIAccessibilityRole::NavigationBar;
    }
    QString ownAccessibilityLabel() const override { return shownTitle(); }
    void didMoveToWindow() override;

private:
    void rebuild(bool animated);
    void observe(bool on);
    std::shared_ptr<UIView> makeButton(const std::shared_ptr<UIBarButtonItem>& item);

    std::vector<UINavigationItem*> m_items;
    std::function<void()> m_backAction;
    std::shared_ptr<UIView> m_leftView;
    std::shared_ptr<UIView> m_rightView;
    std::shared_ptr<UIView> m_titleView;
    bool m_leftIsBack = false;
    std::weak_ptr<UIView> m_shownIn;
};

}  // namespace tollmeter::ui
