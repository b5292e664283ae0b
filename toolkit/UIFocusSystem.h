#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QString>

#include "toolkit/NSIndexPath.h"

class QKeyEvent;
class QWidget;

namespace tollmeter::ui {

class UIBarButtonItem;
class UINavigationBar;
class UIView;
class UIWindow;

// The keyboard's side of the screens: which view has the focus, the order
// Tab and Shift+Tab go through, the keys the window answers, and the focus
// ring drawn around the focused view.
//
// The controls of the current screen (the alert or action sheet on top,
// else the navigation bar and the screen) take the focus in reading order:
// top to bottom, then left to right. The window's shortcuts come first:
//
//   Ctrl+Q       quits, through the application's termination
//   Ctrl+W       closes the window, as its close button does
//   F1           the application's help (UIApplicationDelegate), unless an
//                alert or action sheet is up
//   Alt+Left     the back button
//   Alt+letter   the bar button whose name starts with the letter
//
// Any other key goes to the focused view and up through its superviews
// (UIView::keyPressed); Return, Enter and Space press the focused view
// first. What nothing else used, the window answers:
//
//   Escape       the cancel button of the alert or action sheet on top, else
//                the screen's Cancel button, else the back button
//   arrows, Page Up/Down, Home, End with nothing focused: scroll the screen
//
// After a push or a pop, and when an alert comes or goes, a window whose
// keyboard focus was in it gets it back on the new screen: the first
// control of the screen itself after a push (else the first of its bar's
// buttons, the back button last), the control that opened the next screen after a pop
// (a bar button by its item, since the bar makes its buttons anew), the
// alert's cancel button (else its first one) while an alert is shown. A window the
// keyboard never reached keeps no focus, so the mouse alone never shows a
// ring. Main thread only.
class UIFocusSystem {
public:
    // Follows Qt's focus to keep the ring on the focused view (once a
    // QApplication runs; harmless to call again).
    static void install();

    // The view whose widget has the keyboard focus (the text field whose
    // editor has it), else null.
    static UIView* focusedView();
    static bool focus(UIView* view);
    static void clearFocus();

    // The views of the window's current screen that take the focus, in
    // reading order.
    static std::vector<UIView*> focusableViews(UIWindow* window);
    // Tab (forward) or Shift+Tab: the next control, round the screen.
    static bool moveFocus(UIWindow* window, bool forward);

    // What the window does with a key that reached it; true when used.
    static bool handleKey(UIWindow* window, const QKeyEvent& event);

    // The navigation bar of the window's current screen, if any.
    static UINavigationBar* currentNavigationBar(UIWindow* window);
    // The shortcut that presses a bar button ("Alt+S"), else empty.
    static QString mnemonicFor(const UIView* view);

    // Where the focus is, kept to put it back after a screen comes back (a
    // table row is kept as its row, since the cell may show another one).
    struct Mark {
        std::weak_ptr<UIView> view;
        std::weak_ptr<UIView> table;
        std::optional<NSIndexPath> row;
        std::weak_ptr<UIBarButtonItem> barItem;
        bool inWindow = false;
    };
    static Mark mark(UIWindow* window);
    // Once the current handler has returned and the screen is laid out: the
    // marked view (or row) when it is still on the screen, else the first
    // control. Nothing when the mark was not in the window.
    static void restoreLater(UIWindow* window, Mark mark);
    static void focusFirstLater(UIWindow* window, const Mark& mark);

    // Puts the focus ring where the focused view is now (after a restack or
    // a resize of its widget).
    static void updateRing();
    // The widget of a view was restacked, moved or resized.
    static void widgetChanged(const QWidget* widget);
};

}  // namespace tollmeter::ui
