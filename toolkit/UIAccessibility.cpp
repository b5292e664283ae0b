/*
 * Builds the accessible tree out of the views and turns changes in views into Qt accessibility
 * events. The factory gives Qt an interface for a view's host or a text field's editor.
 * childObjects walks down from a node to find its children, and nodeFor walks up from a view to
 * find its node; both rest on isShown and isElementRole, so a change to one direction must be
 * matched in the other. The post functions return early unless the factory is installed and a
 * listener is active. install must have run after QApplication was made for any of this to take
 * effect.
 */
#include "toolkit/UIAccessibility.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>

#include <algorithm>
#include <cmath>

#include "toolkit/UIAccessibleTextField.h"
#include "toolkit/UIAccessibleView.h"
#include "toolkit/UIAccessibleWheel.h"
#include "toolkit/UIActionSheet.h"
#include "toolkit/UIAlertView.h"
#include "toolkit/UIControl.h"
#include "toolkit/UIImageView.h"
#include "toolkit/UILabel.h"
#include "toolkit/UIModalStack.h"
#include "toolkit/UITextField.h"
#include "toolkit/UIView.h"
#include "toolkit/UIViewHost.h"
#include "toolkit/UIWindow.h"

namespace tollmeter::ui {

namespace {

// Set once and never cleared, so the factory is handed to Qt at most once in a process.
bool s_installed = false;
// Children are put in reading order up to this many; a chart of thousands
// of slices keeps the order of its views.
constexpr std::size_t kSortLimit = 512;

// Null passes the object on to the next factory, which is how plain Qt widgets keep their usual
// interfaces. The adjustable case is tested first because such a host has a view too and would
// otherwise get the general interface.
QAccessibleInterface* toolkitFactory(const QString&, QObject* object) {
    if (auto* host = dynamic_cast<UIViewHost*>(object)) {
        if (dynamic_cast<UIAccessibilityAdjustable*>(host->view()) != nullptr) {
            return new UIAccessibleWheel(host);
        }
        return host->view() != nullptr ? new UIAccessibleView(host) : nullptr;
    }
    // The editor is taken over only if its parent hosts the very text field that owns it; any
    // other line edit is left to Qt.
    if (auto* editor = qobject_cast<QLineEdit*>(object)) {
        auto* host = dynamic_cast<UIViewHost*>(editor->parentWidget());
        if (host != nullptr) {
            if (auto* field = dynamic_cast<UITextField*>(host->view())) {
                if (field->lineEdit() == editor) {
                    return new UIAccessibleTextField(editor, field);
                }
            }
        }
    }
    return nullptr;
}

// Roles that make one element of a view: what is inside is read as part of
// it, except its controls.
bool isElementRole(UIAccessibilityRole role) {
    switch (role) {
        case UIAccessibilityRole::StaticText:
        case UIAccessibilityRole::Button:
        case UIAccessibilityRole::ListItem:
        case UIAccessibilityRole::PickerWheel:
        case UIAccessibilityRole::EditableText:
        case UIAccessibilityRole::Image:
        case UIAccessibilityRole::ProgressIndicator:
        case UIAccessibilityRole::Cell:
        case UIAccessibilityRole::ColumnHeader:
            return true;
        // Containers such as List, Table, Group and None land here, and what is inside them keeps
        // nodes of its own.
        default:
            return false;
    }
}

bool isControl(const UIView* view) {
    return dynamic_cast<const UIControl*>(view) != nullptr;
}

// Gathers the topmost nodes under a view. A child that is taken is not searched further, as its
// own children are asked for later; a hidden child drops out with all that is inside it. With
// controlsOnly, a view with a role that is no control is passed through, so a button within a
// group within a row is still found.
void collect(const UIView* view, bool controlsOnly, std::vector<UIView*>& out) {
    for (const auto& child : view->subviews()) {
        if (!UIAccessibility::isShown(child.get())) {
            continue;
        }
        const UIAccessibilityRole role = child->accessibilityRole();
        if (role != UIAccessibilityRole::None && (!controlsOnly || isControl(child.get()))) {
            out.push_back(child.get());
        } else {
            collect(child.get(), controlsOnly, out);
        }
    }
}

// Text made only of white space comes out empty, which textsOf takes as no text at all.
QString oneLine(QString text) {
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.simplified();
}

}  // namespace

void UIAccessibility::install() {
    // Without a QApplication the flag stays false, so a later call can still install the factory.
    if (s_installed || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return;
    }
    s_installed = true;
    QAccessible::installFactory(&toolkitFactory);
}

bool UIAccessibility::isInstalled() {
    return s_installed;
}

bool UIAccessibility::isActive() {
    return s_installed && QAccessible::isActive();
}

bool UIAccessibility::isShown(const UIView* view) {
    // Looks at this view alone, not its ancestors: nodeFor checks each view on its way up, and the
    // walks downward skip the whole subtree of a view that fails here.
    return !view->m_hidden && view->m_alpha >= 0.01 && !view->accessibilityElementsHidden();
}

UIView* UIAccessibility::modalOf(const UIView* window) {
    UIView* top = UIModalStack::top();
    // Only the top of the modal stack counts, and only if it is a direct subview of this window; a
    // modal of another window leaves this one reachable.
    if (top == nullptr || window == nullptr || top->superview() != window || top->isHidden()) {
        return nullptr;
    }
    return top;
}

bool UIAccessibility::isCovered(const UIView* view) {
    const UIView* root = view;
    while (root->superview() != nullptr) {
        root = root->superview();
    }
    const UIView* modal = modalOf(root);
    // The root is exempt, because it is the node that holds the modal.
    return modal != nullptr && view != root && !view->isDescendantOfView(modal);
}

UIView* UIAccessibility::nodeFor(UIView* view) {
    // Up from the view: the nearest one with a role, unless an element above
    // it takes it in (a label in a row), or it is not shown at all.
    UIView* node = nullptr;
    // The walk goes on to the root even after a node is found, since a hidden ancestor at any
    // height makes the answer null.
    for (UIView* v = view; v != nullptr; v = v->superview()) {
        if (!isShown(v)) {
            return nullptr;
        }
        const UIAccessibilityRole role = v->accessibilityRole();
        // The root is accepted without a role, so a shown view always finds some node.
        if (role == UIAccessibilityRole::None && v->superview() != nullptr) {
            continue;
        }
        // The outermost element takes in what is below it, but a control already found is kept.
        // For a label in a button control in a list item, the node is first the label, then the
        // button, and the list item does not replace it.
        if (node == nullptr || (isElementRole(role) && !isControl(node))) {
            node = v;
        }
    }
    return node;
}

QObject* UIAccessibility::objectFor(UIView* node) {
    if (node == nullptr) {
        return nullptr;
    }
    // A text field is represented by its editor, the same object for which the factory makes the
    // text field's interface.
    if (auto* field = dynamic_cast<UITextField*>(node)) {
        return field->lineEdit();
    }
    return node->widget();
}

std::vector<QObject*> UIAccessibility::childObjects(UIView* node) {
    std::vector<UIView*> views;
    // At the root, a shown modal replaces all other children; this is what takes the rest of the
    // window out of the tree.
    if (node->superview() == nullptr) {
        if (UIView* modal = modalOf(node)) {
            views.push_back(modal);
        } else {
            collect(node, false, views);
        }
    } else {
        const UIAccessibilityRole role = node->accessibilityRole();
        // Editable text has no children, not even controls.
        if (role != UIAccessibilityRole::EditableText) {
            collect(node, isElementRole(role), views);
        }
    }
    if (views.size() > 1 && views.size() <= kSortLimit) {
        std::vector<std::pair<CGPoint, UIView*>> placed;
        placed.reserve(views.size());
        for (UIView* v : views) {
            const CGRect r = v->convertRectToView(v->bounds(), nullptr);
            // The key is swapped: its x holds the top edge and its y the left edge, so the
            // comparison below goes by rows first. Rounding lets tops of 10.2 and 10.4 count as
            // one row, where the left edge then decides; full ties keep the order of the views.
            placed.emplace_back(CGPoint{std::round(r.y), std::round(r.x)}, v);
        }
        std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
            return a.first.x != b.first.x ? a.first.x < b.first.x : a.first.y < b.first.y;
        });
        for (std::size_t i = 0; i < views.size(); ++i) {
            views[i] = placed[i].second;
        }
    }
    std::vector<QObject*> objects;
    objects.reserve(views.size());
    for (UIView* v : views) {
        objects.push_back(objectFor(v));
    }
    return objects;
}

// Works in three steps: collect the texts below the view, sort them into lines, then share the
// lines out between name and value. The view's own label is not read, only those of its subviews.
UIAccessibility::Texts UIAccessibility::textsOf(const UIView* view, const UIView* detail) {
    struct Piece {
        CGRect rect;
        QString text;
    };
    std::vector<Piece> pieces;
    std::vector<Piece> images;
    QString detailText;
    std::vector<const UIView*> stack{view};
    while (!stack.empty()) {
        const UIView* v = stack.back();
        stack.pop_back();
        for (const auto& child : v->subviews()) {
            // Controls are left out with everything inside them, since they are nodes of their own
            // and would otherwise be read twice.
            if (!isShown(child.get()) || isControl(child.get())) {
                continue;
            }
            const bool image = dynamic_cast<const UIImageView*>(child.get()) != nullptr;
            QString text;
            if (image || dynamic_cast<const UILabel*>(child.get()) != nullptr) {
                text = oneLine(child->accessibilityLabel());
            }
            if (!text.isEmpty()) {
                // The detail's text is held back from the lines, so its place on screen has no
                // influence; it goes to the end of the value.
                if (child.get() == detail) {
                    detailText = text;
                } else {
                    (image ? images : pieces)
                        .push_back({child->convertRectToView(child->bounds(), view), text});
                }
            }
            // Views that gave a text are searched as well, so labels nested in an image or in
            // another label count too.
            stack.push_back(child.get());
        }
    }
    const auto readingOrder = [](const Piece& a, const Piece& b) {
        const double ay = std::round(a.rect.y);
        const double by = std::round(b.rect.y);
        return ay != by ? ay < by : a.rect.x < b.rect.x;
    };
    std::stable_sort(images.begin(), images.end(), readingOrder);
    QStringList described;
    for (const Piece& piece : images) {
        described.push_back(piece.text);
    }
    // With no label text, the images supply the name, and the description is emptied so that they
    // are not read twice.
    if (pieces.empty()) {
        pieces = std::move(images);
        described.clear();
    }
    std::stable_sort(pieces.begin(), pieces.end(), readingOrder);
    // Lines: a piece whose middle lies within the first piece of the line.
    std::vector<std::vector<QString>> lines;
    double lineTop = 0;
    double lineBottom = -1;
    for (const Piece& piece : pieces) {
        // The band is set by the first piece of a line and does not grow. If that piece spans 10
        // to 30, one from 12 to 32 has its middle at 22 and joins it; one from 34 to 50 has its
        // middle at 42 and starts a new line.
        const double middle = piece.rect.midY();
        if (lines.empty() || middle < lineTop || middle > lineBottom) {
            lines.emplace_back();
            lineTop = piece.rect.y;
            lineBottom = piece.rect.maxY();
        }
        lines.back().push_back(piece.text);
    }
    Texts texts;
    // Only a single line is split: "Coffee" and "3.20" give that name and value. With "Today" on a
    // second line the name becomes "Coffee 3.20, Today" and the value stays empty. No lines at all
    // give an empty name.
    if (lines.size() == 1) {
        texts.name = lines.front().front();
        QStringList rest(lines.front().begin() + 1, lines.front().end());
        texts.value = rest.join(QLatin1Char(' '));
    } else {
        QStringList joined;
        for (const auto& line : lines) {
            joined.push_back(QStringList(line.begin(), line.end()).join(QLatin1Char(' ')));
        }
        texts.name = joined.join(QStringLiteral(", "));
    }
    if (!detailText.isEmpty()) {
        texts.value =
            texts.value.isEmpty() ? detailText : texts.value + QLatin1Char(' ') + detailText;
    }
    texts.described = described.join(QStringLiteral(", "));
    return texts;
}

void UIAccessibility::postTextChanged(UIView* view) {
    if (!isActive()) {
        return;
    }
    // A text inside an element is reported on that element, because the label itself has no place
    // in the tree.
    UIView* node = nodeFor(view);
    if (node == nullptr || node->window() == nullptr) {
        return;
    }
    QObject* object = objectFor(node);
    QAccessibleEvent name(object, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&name);
    // A static text that is its own node reports its name only; other nodes report the description
    // too.
    if (node != view || node->accessibilityRole() != UIAccessibilityRole::StaticText) {
        QAccessibleEvent description(object, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&description);
    }
}

void UIAccessibility::postValueChanged(UIView* view) {
    if (!isActive() || view->window() == nullptr) {
        return;
    }
    QVariant value;
    if (const auto* adjustable = dynamic_cast<const UIAccessibilityAdjustable*>(view)) {
        // A first value of 1 with row 4 selected is sent as 5. A view that is not adjustable sends
        // an invalid QVariant.
        value = adjustable->accessibilityFirstValue() + adjustable->accessibilitySelectedRow();
    }
    QAccessibleValueChangeEvent event(objectFor(view), value);
    QAccessible::updateAccessibility(&event);
    QAccessibleEvent name(objectFor(view), QAccessible::NameChanged);
    QAccessible::updateAccessibility(&name);
}

void UIAccessibility::postSelectionChanged(UIView* view) {
    // A view taken in by an element above it, or hidden, is not its own node and stays silent.
    if (!isActive() || view->window() == nullptr || nodeFor(view) != view) {
        return;
    }
    QAccessible::State changed;
    // In a state change event this marks which state changed, not its new value.
    changed.selected = true;
    QObject* object = objectFor(view);
    QAccessibleStateChangeEvent event(object, changed);
    QAccessible::updateAccessibility(&event);
    // The AT-SPI bridge tells a change of the selected state only from a
    // selection event.
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(object);
    // The direction is read back from the interface, so the view must have its new selected state
    // before this is called. Without an interface it counts as a removal.
    QAccessibleEvent selection(object, node != nullptr && node->state().selected
                                           ? QAccessible::SelectionAdd
                                           : QAccessible::SelectionRemove);
    QAccessible::updateAccessibility(&selection);
}

void UIAccessibility::postFocusChanged(UIView* item) {
    // Null is accepted here, unlike in the other notifications, which need a view once active.
    if (!isActive() || item == nullptr || item->window() == nullptr || nodeFor(item) != item) {
        return;
    }
    QAccessibleEvent event(objectFor(item), QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

}  // namespace tollmeter::ui
