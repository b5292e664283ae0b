#pragma once

#include <functional>
#include <vector>

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

#include "toolkit/UIAccessibility.h"
#include "toolkit/UITestSupport.h"
#include "toolkit/UIView.h"
#include "toolkit/UIWindow.h"

// What a screen reader finds of the screens, through Qt's accessibility
// layer as its AT-SPI bridge reads it, and keys as the keyboard sends them.
namespace tollmeter::test {

inline QAccessibleInterface* accessibleOf(ui::UIView* view) {
    return QAccessible::queryAccessibleInterface(ui::UIAccessibility::objectFor(view));
}

inline QAccessibleInterface* accessibleWindow(ui::UIWindow* window) {
    return QAccessible::queryAccessibleInterface(window->widget());
}

// Every node under `root` (itself included), depth first in child order.
inline std::vector<QAccessibleInterface*> accessibleNodes(QAccessibleInterface* root) {
    std::vector<QAccessibleInterface*> nodes;
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        nodes.push_back(node);
        for (int i = 0; i < node->childCount(); ++i) {
            if (QAccessibleInterface* child = node->child(i)) {
                walk(child);
            }
        }
    };
    if (root != nullptr) {
        walk(root);
    }
    return nodes;
}

// The first node with the role and name, else null.
inline QAccessibleInterface* findAccessible(QAccessibleInterface* root, QAccessible::Role role,
                                            const QString& name) {
    for (QAccessibleInterface* node : accessibleNodes(root)) {
        if (node->role() == role && node->text(QAccessible::Name) == name) {
            return node;
        }
    }
    return nullptr;
}

// The names of the nodes of a role under `root`, in tree order.
inline QStringList accessibleNames(QAccessibleInterface* root, QAccessible::Role role) {
    QStringList names;
    for (QAccessibleInterface* node : accessibleNodes(root)) {
        if (node->role() == role) {
            names << node->text(QAccessible::Name);
        }
    }
    return names;
}

inline bool press(QAccessibleInterface* node, const QString& action = QString()) {
    if (node == nullptr || node->actionInterface() == nullptr) {
        return false;
    }
    const QString name = action.isEmpty() ? QAccessibleActionInterface::pressAction() : action;
    if (!node->actionInterface()->actionNames().contains(name)) {
        return false;
    }
    node->actionInterface()->doAction(name);
    ui::UITestSupport::processEvents();
    return true;
}

// A key pressed and released on the focused widget of the window (the
// window itself when nothing has the focus), as the keyboard sends it.
inline void pressKey(ui::UIWindow* window, int key,
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const auto target = [window]() -> QWidget* {
        QWidget* focus = window->widget()->focusWidget();
        return focus != nullptr ? focus : window->widget();
    };
    const QString text = key == Qt::Key_Space    ? QStringLiteral(" ")
                         : key == Qt::Key_Return ? QStringLiteral("\r")
                                                 : QString();
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target(), &down);
    // The press may have taken the focused widget away (a screen that went).
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target(), &up);
    ui::UITestSupport::processEvents();
}

// Collects the accessibility events Qt is told of while it lives.
class AccessibleEvents {
public:
    struct Event {
        QObject* object;
        QAccessible::Event type;
    };
    AccessibleEvents() {
        instance() = this;
        m_previous = QAccessible::installUpdateHandler(&AccessibleEvents::handle);
    }
    ~AccessibleEvents() {
        QAccessible::installUpdateHandler(m_previous);
        instance() = nullptr;
    }
    AccessibleEvents(const AccessibleEvents&) = delete;
    AccessibleEvents& operator=(const AccessibleEvents&) = delete;

    bool has(QObject* object, QAccessible::Event type) const {
        for (const Event& event : m_events) {
            if (event.object == object && event.type == type) {
                return true;
            }
        }
        return false;
    }
    void clear() { m_events.clear(); }

private:
    static AccessibleEvents*& instance() {
        static AccessibleEvents* current = nullptr;
        return current;
    }
    static void handle(QAccessibleEvent* event) {
        if (instance() != nullptr) {
            instance()->m_events.push_back({event->object(), event->type()});
        }
    }

    std::vector<Event> m_events;
    QAccessible::UpdateHandler m_previous = nullptr;
};

}  // namespace tollmeter::test
