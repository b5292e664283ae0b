#pragma once

#include <vector>

#include <QAccessibleObject>
#include <QPointer>

#include "toolkit/UIAccessibleTable.h"

namespace tollmeter::ui {

class UIView;
class UIViewHost;

// The accessible object of a view's widget (UIAccessibility.h): role, name,
// value and description, states and actions from the view; parent and
// children from the accessible tree of the views. Made by the toolkit's
// factory, owned by Qt's accessibility cache (deleted with the widget).
class UIAccessibleView : public QAccessibleObject,
                         public QAccessibleActionInterface,
                         public QAccessibleValueInterface {
public:
    explicit UIAccessibleView(UIViewHost* host);

    UIView* view() const;

    bool isValid() const override;
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString& text) override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // Actions: "Press" for buttons and rows, increase and decrease for a
    // wheel, setFocus for what takes the keyboard focus.
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;
    // A row with a disclosure arrow: its Press opens the next screen.
    QString localizedActionDescription(const QString& actionName) const override;

    // A wheel's selected row's number, within its rows' numbers.
    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

    // The screen rectangle of a view, in the desktop's pixels.
    static QRect screenRect(const UIView* view);
    static QAccessible::Role roleOf(const UIView* view);

private:
    UIViewHost* host() const;
    bool opensAScreen() const;
    const std::vector<QObject*>& children() const;

    // The table or cell side of a view of those roles.
    UIAccessibleTable m_table;
    mutable std::vector<QObject*> m_children;
    mutable unsigned long m_generation = 0;
    mutable bool m_haveChildren = false;
};

}  // namespace tollmeter::ui
