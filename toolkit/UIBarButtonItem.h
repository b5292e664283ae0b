#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QString>

#include "toolkit/UIImage.h"

namespace tollmeter::ui {

class UIView;

enum class UIBarButtonSystemItem {
    Done,
    Cancel,
    Edit,
    Save,
    Add,
    Trash,
    Refresh,
    Action,
    Compose,
    Search,
    FlexibleSpace,
    FixedSpace,
};

enum class UIBarButtonItemStyle { Plain, Bordered, Done };

// A button of the navigation bar: one of the standard ones (Done, Cancel,
// Edit, ...), a titled or image button, or any view (customView). The bar
// draws it; a tap runs its action.
class UIBarButtonItem {
public:
    using Action = std::function<void()>;

    UIBarButtonItem(UIBarButtonSystemItem item, Action action);
    UIBarButtonItem(const QString& title, UIBarButtonItemStyle style, Action action);
    UIBarButtonItem(std::shared_ptr<UIImage> image, UIBarButtonItemStyle style, Action action);
    explicit UIBarButtonItem(std::shared_ptr<UIView> customView);

    const QString& title() const { return m_title; }
    void setTitle(const QString& title);
    UIBarButtonItemStyle style() const { return m_style; }
    void setStyle(UIBarButtonItemStyle style);
    const std::shared_ptr<UIImage>& image() const { return m_image; }
    void setImage(std::shared_ptr<UIImage> image);
    const std::shared_ptr<UIView>& customView() const { return m_customView; }
    std::optional<UIBarButtonSystemItem> systemItem() const { return m_systemItem; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    const Action& action() const { return m_action; }
    // What a screen reader calls the button when its title does not say it
    // (an image, or a symbol such as "+"): a standard item has its own.
    const QString& accessibilityLabel() const { return m_accessibilityLabel; }
    void setAccessibilityLabel(const QString& label);
    void setAction(Action action) { m_action = std::move(action); }

    // What a tap does: runs the action of an enabled item.
    void trigger();

private:
    friend class UINavigationBar;
    void changed();

    QString m_title;
    QString m_accessibilityLabel;
    UIBarButtonItemStyle m_style = UIBarButtonItemStyle::Bordered;
    std::shared_ptr<UIImage> m_image;
    std::shared_ptr<UIView> m_customView;
    std::optional<UIBarButtonSystemItem> m_systemItem;
    bool m_enabled = true;
    int m_tag = 0;
    Action m_action;
    std::function<void()> m_observer;
};

}  // namespace tollmeter::ui
