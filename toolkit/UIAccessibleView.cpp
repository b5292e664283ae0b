/*
 * Answers Qt's accessibility queries about one UIView, reached through the widget that hosts it.
 * Role, texts, state and value are read from the view when asked, while parent and children follow
 * the tree that UIAccessibility defines over the views. The child list is cached and rebuilt when
 * the view hierarchy's generation changes. Requests in the other direction, such as actions and
 * new values, are passed to the view or to its adjustable interface, and table and cell queries to
 * the embedded helper. The view can vanish before this object does, so methods look it up afresh
 * and give an empty or invalid answer without it.
 */
#include "toolkit/UIAccessibleView.h"

#include <QApplication>
#include <QWindow>

#include <cmath>

#include "toolkit/LocalizedString.h"
#include "toolkit/UIAccessibility.h"
#include "toolkit/UIActionSheet.h"
#include "toolkit/UIAlertView.h"
#include "toolkit/UIControl.h"
#include "toolkit/UIFocusSystem.h"
#include "toolkit/UILabel.h"
#include "toolkit/UIScreen.h"
#include "toolkit/UITableViewCell.h"
#include "toolkit/UIView.h"
#include "toolkit/UIViewHost.h"
#include "toolkit/UIWindow.h"

namespace tollmeter::ui {

namespace {

// Rows are pressable as well as buttons, because pressing a row activates it. actionNames offers
// Press for these two roles only.
bool isPressable(UIAccessibilityRole role) {
    return role == UIAccessibilityRole::Button || role == UIAccessibilityRole::ListItem;
}

}  // namespace

UIAccessibleView::UIAccessibleView(UIViewHost* host) : QAccessibleObject(host), m_table(this) {}

// The host is looked up by its dynamic type: Qt still asks while the
// host's QWidget part is being destroyed (hiding a closing window), when the
// object is no longer a UIViewHost.
UIViewHost* UIAccessibleView::host() const {
    return dynamic_cast<UIViewHost*>(object());
}

UIView* UIAccessibleView::view() const {
    UIViewHost* const host = this->host();
    return host != nullptr ? host->view() : nullptr;
}

// The object turns invalid as soon as its view is gone, even if the widget still exists.
bool UIAccessibleView::isValid() const {
    return QAccessibleObject::isValid() && view() != nullptr;
}

QWindow* UIAccessibleView::window() const {
    UIViewHost* const host = this->host();
    return host != nullptr && host->window() != nullptr ? host->window()->windowHandle() : nullptr;
}

// Maps the toolkit's roles to Qt's. A view without a role is reported by its place: a root view as
// a window, any other as a plain grouping. The switch has no default, so a compiler can warn when
// a new role is left unmapped; a value outside the enum ends at NoRole.
QAccessible::Role UIAccessibleView::roleOf(const UIView* view) {
    switch (view->accessibilityRole()) {
        case UIAccessibilityRole::None:
            return view->superview() == nullptr ? QAccessible::Window : QAccessible::Grouping;
        case UIAccessibilityRole::Window:
            return QAccessible::Window;
        case UIAccessibilityRole::Group:
        case UIAccessibilityRole::Picker:
            return QAccessible::Grouping;
        case UIAccessibilityRole::StaticText:
            return QAccessible::StaticText;
        case UIAccessibilityRole::Button:
            return QAccessible::Button;
        case UIAccessibilityRole::NavigationBar:
            return QAccessible::ToolBar;
        case UIAccessibilityRole::List:
            return QAccessible::List;
        case UIAccessibilityRole::ListItem:
            return QAccessible::ListItem;
        case UIAccessibilityRole::Alert:
            return QAccessible::AlertMessage;
        case UIAccessibilityRole::Dialog:
            return QAccessible::Dialog;
        case UIAccessibilityRole::PickerWheel:
            return QAccessible::SpinBox;
        case UIAccessibilityRole::EditableText:
            return QAccessible::EditableText;
        case UIAccessibilityRole::ScrollArea:
            return QAccessible::Pane;
        case UIAccessibilityRole::Image:
            return QAccessible::Graphic;
        case UIAccessibilityRole::Chart:
            return QAccessible::Chart;
        case UIAccessibilityRole::ProgressIndicator:
            return QAccessible::ProgressBar;
        case UIAccessibilityRole::Table:
            return QAccessible::Table;
        case UIAccessibilityRole::Cell:
            return QAccessible::Cell;
        case UIAccessibilityRole::ColumnHeader:
            return QAccessible::ColumnHeader;
    }
    return QAccessible::NoRole;
}

QAccessible::Role UIAccessibleView::role() const {
    const UIView* v = view();
    return v != nullptr ? roleOf(v) : QAccessible::NoRole;
}

QAccessibleInterface* UIAccessibleView::parent() const {
    UIView* v = view();
    if (v == nullptr) {
        return nullptr;
    }
    // A root view hangs directly under the application object, where Qt expects top-level windows.
    if (v->superview() == nullptr) {
        return QAccessible::queryAccessibleInterface(QCoreApplication::instance());
    }
    UIView* node = UIAccessibility::nodeFor(v->superview());
    return node != nullptr ? QAccessible::queryAccessibleInterface(UIAccessibility::objectFor(node))
                           : nullptr;
}

// The list holds bare QObject pointers, so it depends on the generation changing whenever a
// child's object comes or goes. The returned reference shows new content after the next rebuild,
// so callers should not keep iterators into it across a hierarchy change.
const std::vector<QObject*>& UIAccessibleView::children() const {
    const unsigned long generation = UIView::hierarchyGeneration();
    // The flag is needed for the first call: m_generation starts at 0, and the hierarchy's own
    // count could be 0 as well, which would make the empty list look current.
    if (!m_haveChildren || generation != m_generation) {
        m_children.clear();
        if (UIView* v = view()) {
            m_children = UIAccessibility::childObjects(v);
        }
        m_generation = generation;
        m_haveChildren = true;
    }
    return m_children;
}

QAccessibleInterface* UIAccessibleView::child(int index) const {
    const auto& list = children();
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) {
        return nullptr;
    }
    return QAccessible::queryAccessibleInterface(list[static_cast<std::size_t>(index)]);
}

int UIAccessibleView::childCount() const {
    return static_cast<int>(children().size());
}

// Children are matched by their QObject, not by interface pointer, since the cached list stores
// objects.
int UIAccessibleView::indexOfChild(const QAccessibleInterface* child) const {
    if (child == nullptr) {
        return -1;
    }
    const auto& list = children();
    const auto it = std::find(list.begin(), list.end(), child->object());
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// Only direct children are tested. The list is walked from its end, so where two children overlap,
// the later one wins.
QAccessibleInterface* UIAccessibleView::childAt(int x, int y) const {
    const auto& list = children();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        QAccessibleInterface* candidate = QAccessible::queryAccessibleInterface(*it);
        if (candidate != nullptr && candidate->rect().contains(x, y)) {
            return candidate;
        }
    }
    return nullptr;
}

// Finds the accessible object below this one that has the focus. The result may lie several levels
// down, and it is null when the focus is outside this view.
QAccessibleInterface* UIAccessibleView::focusChild() const {
    UIView* focused = UIFocusSystem::focusedView();
    UIView* v = view();
    if (focused == nullptr || v == nullptr || !focused->isDescendantOfView(v)) {
        return nullptr;
    }
    // A focused view worked item by item has its current item focused.
    UIView* item = focused->accessibilityFocusedItem();
    // The current item counts only if it is a node of its own in the accessible tree; otherwise
    // the focused view itself is the answer. For a focused list with a current row, both the list
    // and its window therefore return the row. A focused view without such an item returns null
    // for itself, since the focus is on it and not below it.
    if (item != nullptr && item != v && UIAccessibility::nodeFor(item) == item) {
        focused = item;
    } else if (focused == v) {
        return nullptr;
    }
    return QAccessible::queryAccessibleInterface(
        UIAccessibility::objectFor(UIAccessibility::nodeFor(focused)));
}

QString UIAccessibleView::text(QAccessible::Text t) const {
    const UIView* v = view();
    if (v == nullptr) {
        return {};
    }
    switch (t) {
        case QAccessible::Name: {
            // An unlabelled root view takes its name from the window title. The cast holds because
            // view() has just found a live host, which is a widget.
            if (v->superview() == nullptr && v->accessibilityLabel().isEmpty()) {
                return static_cast<QWidget*>(object())->windowTitle();
            }
            QString name = v->accessibilityLabel();
            // A label broken over two lines is read as one, so the newline must become a space or
            // the words would run into a break.
            name.replace(QLatin1Char('\n'), QLatin1Char(' '));
            return name;
        }
        case QAccessible::Value:
            return v->accessibilityValue();
        case QAccessible::Description: {
            const QString hint = v->accessibilityHint();
            if (!hint.isEmpty()) {
                return hint;
            }
            // Without a hint the value serves as the description. Only when that is empty too does
            // a table cell fall back to its headers' text.
            const QString value = v->accessibilityValue();
            return value.isEmpty() && m_table.isCell() ? m_table.headersText() : value;
        }
        case QAccessible::Accelerator:
            return UIFocusSystem::mnemonicFor(v);
        default:
            return {};
    }
}

// Selects the row whose text equals the given one. The first match wins when rows share a text,
// and nothing changes when none matches. A null view needs no check of its own, as the dynamic
// cast of null is null.
void UIAccessibleView::setText(QAccessible::Text t, const QString& text) {
    UIView* v = view();
    auto* adjustable = dynamic_cast<UIAccessibilityAdjustable*>(v);
    if (t != QAccessible::Value || adjustable == nullptr) {
        return;
    }
    for (int row = 0; row < adjustable->accessibilityRowCount(); ++row) {
        if (adjustable->accessibilityTextForRow(row) == text) {
            adjustable->accessibilitySelectRow(row);
            return;
        }
    }
}

// The view must not be null, and its root view must have a widget, whose screen position is the
// origin of the result.
QRect UIAccessibleView::screenRect(const UIView* v) {
    const UIView* root = v;
    while (root->superview() != nullptr) {
        root = root->superview();
    }
    // The null target asks for window coordinates. These are multiplied by the screen scale, and
    // position and size are rounded separately: at a scale of 1.5, an x of 10.5 becomes 15.75 and
    // then 16, and a width of 21 becomes 31.5 and then 32.
    const CGRect r = v->convertRectToView(v->accessibilityFrame(), nullptr);
    const double s = UIScreen::scale();
    const QRect local(
        static_cast<int>(std::lround(r.x * s)), static_cast<int>(std::lround(r.y * s)),
        static_cast<int>(std::lround(r.width * s)), static_cast<int>(std::lround(r.height * s)));
    return local.translated(root->widget()->mapToGlobal(QPoint(0, 0)));
}

QRect UIAccessibleView::rect() const {
    const UIView* v = view();
    return v != nullptr ? screenRect(v) : QRect();
}

// Fills in the state step by step. The order matters, because later blocks overwrite flags set by
// earlier ones.
QAccessible::State UIAccessibleView::state() const {
    QAccessible::State state;
    const UIView* v = view();
    if (v == nullptr) {
        state.invalid = true;
        return state;
    }
    bool shown = true;
    // A view is shown only if it and each of its ancestors are, so the loop goes up to the root.
    for (const UIView* up = v; up != nullptr; up = up->superview()) {
        shown = shown && UIAccessibility::isShown(up);
    }
    // A root view has no superview to hide it, so its widget's visibility is checked as well.
    if (!shown || UIAccessibility::isCovered(v) ||
        (v->superview() == nullptr && !v->widget()->isVisible())) {
        state.invisible = true;
    }
    // A view counts as offscreen when it is shown but its bounds lie wholly outside the root's,
    // such as one starting at x 330 in a root 320 wide. A partly visible view is not offscreen,
    // and a hidden one is reported as invisible only.
    if (v->superview() != nullptr && !state.invisible) {
        const CGRect inWindow = v->convertRectToView(v->bounds(), nullptr);
        const UIView* root = v;
        while (root->superview() != nullptr) {
            root = root->superview();
        }
        if (!inWindow.intersects(root->bounds())) {
            state.offscreen = true;
        }
    }
    if (const auto* control = dynamic_cast<const UIControl*>(v)) {
        state.disabled = !control->isEnabled();
        state.pressed = control->isHighlighted();
        state.selected = control->isSelected();
    } else if (const auto* label = dynamic_cast<const UILabel*>(v)) {
        state.disabled = !label->isEnabled();
    }
    if (v->canBecomeFocused()) {
        state.focusable = true;
        state.focused = v->isFocused();
    }
    // This runs after the control block, so for a selectable view its answer replaces the
    // control's own isSelected.
    if (v->isAccessibilitySelectable()) {
        state.selectable = true;
        state.selected = v->isAccessibilitySelected();
    }
    // The current item of a focused view is reported as focused too, although the focus system
    // names the containing view. This keeps the state in step with focusChild.
    if (const UIView* focused = UIFocusSystem::focusedView();
        focused != nullptr && focused != v && focused->accessibilityFocusedItem() == v) {
        state.focusable = true;
        state.focused = true;
    }
    // For a row, the cell's own selection style and state have the last word, and they also clear
    // flags set above when they are false.
    if (const auto* cell = dynamic_cast<const UITableViewCell*>(v)) {
        state.selectable = cell->selectionStyle() != UITableViewCellSelectionStyle::None;
        state.selected = cell->isSelected();
        switch (cell->accessoryType()) {
            case UITableViewCellAccessoryType::Checkmark:
                state.checkable = true;
                state.checked = true;
                break;
            case UITableViewCellAccessoryType::DisclosureIndicator:
            case UITableViewCellAccessoryType::DetailDisclosureButton:
                // The arrow says that the row opens a screen. The desktop's
                // bridge passes expandable on (not has-popup), and the Press
                // action says it in words (localizedActionDescription).
                state.hasPopup = true;
                state.expandable = true;
                break;
            case UITableViewCellAccessoryType::None:
                break;
        }
    }
    const UIAccessibilityRole role = v->accessibilityRole();
    if (role == UIAccessibilityRole::Alert || role == UIAccessibilityRole::Dialog) {
        state.modal = true;
    }
    if (role == UIAccessibilityRole::Window) {
        state.active = v->widget()->isActiveWindow();
    }
    if (role == UIAccessibilityRole::ProgressIndicator) {
        state.busy = true;
    }
    return state;
}

// Value, table and cell interfaces are offered only when the view supports them, so a client does
// not see a plain view as a wheel or a table. The table interfaces live in the helper object,
// which is why its address is returned for them.
void* UIAccessibleView::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::ActionInterface) {
        return static_cast<QAccessibleActionInterface*>(this);
    }
    if (type == QAccessible::ValueInterface && dynamic_cast<UIAccessibilityAdjustable*>(view())) {
        return static_cast<QAccessibleValueInterface*>(this);
    }
    if (type == QAccessible::TableInterface && m_table.isTable()) {
        return static_cast<QAccessibleTableInterface*>(&m_table);
    }
    if (type == QAccessible::TableCellInterface && m_table.isCell()) {
        return static_cast<QAccessibleTableCellInterface*>(&m_table);
    }
    return QAccessibleObject::interface_cast(type);
}

QStringList UIAccessibleView::actionNames() const {
    QStringList names;
    const UIView* v = view();
    if (v == nullptr) {
        return names;
    }
    const UIAccessibilityRole role = v->accessibilityRole();
    const auto* control = dynamic_cast<const UIControl*>(v);
    // A pressable view that is not a control, such as a row, has no enabled state to test and
    // always offers Press. A disabled button does not.
    if (isPressable(role) && (control == nullptr || control->isEnabled())) {
        names << pressAction();
    }
    if (dynamic_cast<const UIAccessibilityAdjustable*>(v) != nullptr) {
        names << increaseAction() << decreaseAction();
    }
    if (v->canBecomeFocused()) {
        names << setFocusAction();
    }
    return names;
}

// A covered view ignores actions, so a client cannot work what lies behind whatever covers it.
// Names not listed here do nothing.
void UIAccessibleView::doAction(const QString& actionName) {
    UIView* v = view();
    if (v == nullptr || UIAccessibility::isCovered(v)) {
        return;
    }
    // An action may take the view out of its hierarchy, for example by closing its screen. The
    // shared pointer keeps the view alive until the call has returned.
    const auto keep = v->weak_from_this().lock();
    if (actionName == pressAction()) {
        v->accessibilityActivate();
    } else if (actionName == increaseAction()) {
        v->accessibilityIncrement();
    } else if (actionName == decreaseAction()) {
        v->accessibilityDecrement();
    } else if (actionName == setFocusAction()) {
        UIFocusSystem::focus(v);
    }
}

bool UIAccessibleView::opensAScreen() const {
    const auto* cell = dynamic_cast<const UITableViewCell*>(view());
    return cell != nullptr &&
           (cell->accessoryType() == UITableViewCellAccessoryType::DisclosureIndicator ||
            cell->accessoryType() == UITableViewCellAccessoryType::DetailDisclosureButton);
}

QString UIAccessibleView::localizedActionDescription(const QString& actionName) const {
    if (actionName == pressAction() && opensAScreen()) {
        return tr_("Opens the next screen");
    }
    return QAccessibleActionInterface::localizedActionDescription(actionName);
}

// Only Press has a key, the same mnemonic that text() gives as the accelerator.
QStringList UIAccessibleView::keyBindingsForAction(const QString& actionName) const {
    const UIView* v = view();
    if (v == nullptr) {
        return {};
    }
    if (actionName == pressAction()) {
        const QString mnemonic = UIFocusSystem::mnemonicFor(v);
        if (!mnemonic.isEmpty()) {
            return {mnemonic};
        }
    }
    return {};
}

// A wheel's value is its row's number (accessibilityFirstValue for the
// first row), not where the row lies on the drum.
QVariant UIAccessibleView::currentValue() const {
    // With a first value of 1990, row 5 reads as 1995. A negative selected row, meaning no
    // selection, is raised to 0 and reads as 1990.
    const auto* adjustable = dynamic_cast<const UIAccessibilityAdjustable*>(view());
    return adjustable != nullptr ? QVariant(adjustable->accessibilityFirstValue() +
                                            std::max(0, adjustable->accessibilitySelectedRow()))
                                 : QVariant();
}

void UIAccessibleView::setCurrentValue(const QVariant& value) {
    auto* adjustable = dynamic_cast<UIAccessibilityAdjustable*>(view());
    if (adjustable == nullptr || UIAccessibility::isCovered(view())) {
        return;
    }
    bool ok = false;
    const double wanted = value.toDouble(&ok);
    if (!ok || !std::isfinite(wanted)) {
        return;
    }
    // This reverses currentValue. With 12 rows and a first value of 1, a wanted 3.4 rounds to 3
    // and selects row 2, while 13 gives row 12, which is past the end and ignored. The range is
    // checked while the number is still a double, because converting one that does not fit an int
    // is undefined.
    const double row = std::round(wanted) - adjustable->accessibilityFirstValue();
    if (row >= 0 && row < adjustable->accessibilityRowCount()) {
        adjustable->accessibilitySelectRow(static_cast<int>(row));
    }
}

// The last row's number: 12 rows from a first value of 1 give 12. Without rows the maximum equals
// the minimum instead of falling below it.
QVariant UIAccessibleView::maximumValue() const {
    const auto* adjustable = dynamic_cast<const UIAccessibilityAdjustable*>(view());
    return adjustable != nullptr ? QVariant(adjustable->accessibilityFirstValue() +
                                            std::max(0, adjustable->accessibilityRowCount() - 1))
                                 : QVariant();
}

QVariant UIAccessibleView::minimumValue() const {
    const auto* adjustable = dynamic_cast<const UIAccessibilityAdjustable*>(view());
    return adjustable != nullptr ? QVariant(adjustable->accessibilityFirstValue()) : QVariant();
}

// Values are row numbers, so the smallest step is one row.
QVariant UIAccessibleView::minimumStepSize() const {
    return QVariant(1);
}

}  // namespace tollmeter::ui
