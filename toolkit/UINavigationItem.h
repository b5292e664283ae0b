#pragma once

#include <functional>
#include <memory>

#include <QString>

#include "toolkit/UIBarButtonItem.h"

namespace tollmeter::ui {

class UIView;

// What the navigation bar shows while a screen is on top: its title (or a
// title view) and its left and right buttons. Without a left button the bar
// shows the back button, titled with the previous screen's back item or
// title.
class UINavigationItem {
public:
    explicit UINavigationItem(QString title = {}) : m_title(std::move(title)) {}

    const QString& title() const { return m_title; }
    void setTitle(const QString& title);
    const std::shared_ptr<UIBarButtonItem>& leftBarButtonItem() const { return m_left; }
    void setLeftBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool animated = false);
    const std::shared_ptr<UIBarButtonItem>& rightBarButtonItem() const { return m_right; }
    void setRightBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool animated = false);
    const std::shared_ptr<UIBarButtonItem>& backBarButtonItem() const { return m_back; }
    void setBackBarButtonItem(std::shared_ptr<UIBarButtonItem> item);
    bool hidesBackButton() const { return m_hidesBack; }
    void setHidesBackButton(bool hides, bool animated = false);
    const std::shared_ptr<UIView>& titleView() const { return m_titleView; }
    void setTitleView(std::shared_ptr<UIView> view);

private:
    friend class UINavigationBar;
    void changed();

    QString m_title;
    std::shared_ptr<UIBarButtonItem> m_left;
    std::shared_ptr<UIBarButtonItem> m_right;
    std::shared_ptr<UIBarButtonItem> m_back;
    std::shared_ptr<UIView> m_titleView;
    bool m_hidesBack = false;
    std::function<void()> m_observer;
};

}  // namespace tollmeter::ui
