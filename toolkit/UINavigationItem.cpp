/*
 * Stores what a screen shows in the bar and calls m_observer after a change. setTitle skips an
 * equal title, while the other setters report even an unchanged value; the animated arguments have
 * no effect.
 */
#include "toolkit/UINavigationItem.h"

namespace tollmeter::ui {

void UINavigationItem::setTitle(const QString& title) {
    if (title != m_title) {
        m_title = title;
        changed();
    }
}

void UINavigationItem::setLeftBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool) {
    m_left = std::move(item);
    changed();
}

void UINavigationItem::setRightBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool) {
    m_right = std::move(item);
    changed();
}

void UINavigationItem::setBackBarButtonItem(std::shared_ptr<UIBarButtonItem> item) {
    m_back = std::move(item);
    changed();
}

void UINavigationItem::setHidesBackButton(bool hides, bool) {
    m_hidesBack = hides;
    changed();
}

void UINavigationItem::setTitleView(std::shared_ptr<UIView> view) {
    m_titleView = std::move(view);
    changed();
}

void UINavigationItem::changed() {
    // Calling an empty std::function would throw, so an item without an observer stays silent.
    if (m_observer) {
        m_observer();
    }
}

}  // namespace tollmeter::ui
