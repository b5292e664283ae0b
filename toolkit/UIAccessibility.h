#pragma once

#include <vector>

#include <QString>

class QObject;

namespace tollmeter::ui {

class UIView;

// A view whose value moves in steps over a range of rows (a picker wheel):
// a screen reader reads the row and sets another one. Rows are counted as
// the view's users count them (0 to count − 1), whatever rows the view
// draws; the value of row r is accessibilityFirstValue() + r.
class UIAccessibilityAdjustable {
public:
    virtual ~UIAccessibilityAdjustable() = default;
    virtual int accessibilityRowCount() const = 0;
    virtual int accessibilitySelectedRow() const = 0;
    // What the owner's turn of the wheel to the row does.
    virtual void accessibilitySelectRow(int row) = 0;
    // The text a row shows.
    virtual QString accessibilityTextForRow(int row) const = 0;
    virtual int accessibilityFirstValue() const { return 0; }
};

// The toolkit's side of the desktop's accessibility layer (Qt's, which the
// AT-SPI bridge shows to screen readers). Every view's widget gets its
// accessible object from the toolkit: its role, name, value, states and
// actions come from the view (UIView's accessibility operations).
//
// The accessible tree follows the views, not the widgets: a view without a
// role is left out and its subviews stand in its place; a view that is one
// element (a label, a button, a table row, a picker wheel) shows none of
// what is inside it but the controls (buttons, text fields). While an alert
// or an action sheet is shown, the window holds it alone, and everything
// under it reports itself invisible. Main thread only.
class UIAccessibility {
public:
    // Makes Qt ask the toolkit before its own widget factory. Qt asks the
    // factories from the last installed to the first, and QApplication
    // installs its own when it is made, so this must run afterwards: the
    // first view made calls it. Harmless to call again.
    static void install();
    static bool isInstalled();
    // True while a screen reader (an AT-SPI client) or a test listens.
    static bool isActive();

    // The view standing for `view` in the tree: itself or the nearest
    // ancestor shown there; null when it is not shown at all.
    static UIView* nodeFor(UIView* view);
    // The object whose accessible interface stands for the node (its widget,
    // or the editor of a text field).
    static QObject* objectFor(UIView* node);
    // The objects of the node's children, in reading order.
    static std::vector<QObject*> childObjects(UIView* node);
    // True while the view takes part in the tree (shown and not hidden from
    // it), not counting what covers it.
    static bool isShown(const UIView* view);
    // True while an alert or action sheet over the view's window leaves the
    // view unreachable.
    static bool isCovered(const UIView* view);
    // The shown alert or action sheet of the window, if any.
    static UIView* modalOf(const UIView* window);

    // The text of the labels in a view (a table row), by lines top to
    // bottom: the first is the name, what follows on the same line its value.
    // Images (a row's icons) describe it and never name it, unless it has no
    // label with a text: theirs are `described`, in reading order.
    struct Texts {
        QString name;
        QString value;
        QString described;
    };
    static Texts textsOf(const UIView* view, const UIView* detail = nullptr);

    // Notifications, sent only while active: the name, value or description
    // of the view's node changed; a value moved.
    static void postTextChanged(UIView* view);
    static void postValueChanged(UIView* view);
    static void postSelectionChanged(UIView* view);
    // The item that the keys work on inside the focused view moved to
    // `item` (its accessibilityFocusedItem).
    static void postFocusChanged(UIView* item);
};

}  // namespace tollmeter::ui
