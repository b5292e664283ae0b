/*
 * Builds the items a navigation bar shows and tells an observer when one changes. A standard item
 * takes its title, spoken name and style from its kind, while the other constructors take a title,
 * an image or a view as given. The setters defined here store their value and then call changed(),
 * which runs the one observer callback at once. A tap arrives through trigger().
 */
#include "toolkit/UIBarButtonItem.h"

#include "toolkit/LocalizedString.h"

namespace tollmeter::ui {

namespace {

QString systemTitle(UIBarButtonSystemItem item) {
    switch (item) {
        case UIBarButtonSystemItem::Done:
            return tr_("Done");
        case UIBarButtonSystemItem::Cancel:
            return tr_("Cancel");
        case UIBarButtonSystemItem::Edit:
            return tr_("Edit");
        case UIBarButtonSystemItem::Save:
            return tr_("Save");
        case UIBarButtonSystemItem::Add:
            return QStringLiteral("+");
        case UIBarButtonSystemItem::Trash:
            return tr_("Delete");
        case UIBarButtonSystemItem::Refresh:
            return QStringLiteral("\u21bb");
        case UIBarButtonSystemItem::Action:
            return QStringLiteral("\u2197");
        case UIBarButtonSystemItem::Compose:
            return QStringLiteral("\u270e");
        case UIBarButtonSystemItem::Search:
            return tr_("Search");
        case UIBarButtonSystemItem::FlexibleSpace:
        case UIBarButtonSystemItem::FixedSpace:
            // The spaces carry no text, so they leave the switch for the empty string below.
            break;
    }
    return {};
}

// The name of a standard item that shows a symbol.
QString systemAccessibilityLabel(UIBarButtonSystemItem item) {
    switch (item) {
        case UIBarButtonSystemItem::Add:
            return tr_("Add");
        case UIBarButtonSystemItem::Refresh:
            return tr_("Refresh");
        case UIBarButtonSystemItem::Action:
            return tr_("Share");
        case UIBarButtonSystemItem::Compose:
            return tr_("Compose");
        // Kinds with a worded title need no second name; the spaces have neither.
        default:
            return {};
    }
}

}  // namespace

// Done and Save get the emphasised Done style, the other kinds Bordered. m_systemItem is filled
// only here, so it stays empty for an item made by another constructor.
UIBarButtonItem::UIBarButtonItem(UIBarButtonSystemItem item, Action action)
    : m_title(systemTitle(item)),
      m_accessibilityLabel(systemAccessibilityLabel(item)),
      m_style(item == UIBarButtonSystemItem::Done || item == UIBarButtonSystemItem::Save
                  ? UIBarButtonItemStyle::Done
                  : UIBarButtonItemStyle::Bordered),
      m_systemItem(item),
      m_action(std::move(action)) {}

UIBarButtonItem::UIBarButtonItem(const QString& title, UIBarButtonItemStyle style, Action action)
    : m_title(title), m_style(style), m_action(std::move(action)) {}

UIBarButtonItem::UIBarButtonItem(std::shared_ptr<UIImage> image, UIBarButtonItemStyle style,
                                 Action action)
    : m_style(style), m_image(std::move(image)), m_action(std::move(action)) {}

// No action is set, so trigger() does nothing on such an item until setAction() gives it one.
UIBarButtonItem::UIBarButtonItem(std::shared_ptr<UIView> customView)
    : m_style(UIBarButtonItemStyle::Plain), m_customView(std::move(customView)) {}

void UIBarButtonItem::setTitle(const QString& title) {
    m_title = title;
    changed();
}

void UIBarButtonItem::setAccessibilityLabel(const QString& label) {
    m_accessibilityLabel = label;
    changed();
}

void UIBarButtonItem::setStyle(UIBarButtonItemStyle style) {
    m_style = style;
    changed();
}

void UIBarButtonItem::setImage(std::shared_ptr<UIImage> image) {
    m_image = std::move(image);
    changed();
}

void UIBarButtonItem::setEnabled(bool enabled) {
    m_enabled = enabled;
    changed();
}

void UIBarButtonItem::trigger() {
    // An item may have an empty action, and calling an empty std::function would throw.
    if (m_enabled && m_action) {
        const Action action = m_action;  // the action may replace this item
        action();
    }
}

// Runs after every setter call, even when the new value equals the old one.
void UIBarButtonItem::changed() {
    if (m_observer) {
        m_observer();
    }
}

}  // namespace tollmeter::ui
