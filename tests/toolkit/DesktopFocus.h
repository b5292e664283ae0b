#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#if TOLLMETER_TEST_HAVE_XCB
#include <xcb/xcb.h>
#endif

#include "toolkit/UITestSupport.h"

// Moving the desktop's focus the way the window system does it, for the
// screen tests. Only X11 (the xcb platform, under Xvfb in the test run) can
// give the focus to no window of the application, as when the user clicks
// into another program; the offscreen platform moves it between the
// application's own windows.
namespace tollmeter::ui::test {

inline bool onX11() {
    return QGuiApplication::platformName() == QStringLiteral("xcb");
}

// Gives the focus to a window and waits until the window system has done so.
inline void focus(QWidget& window) {
    // A window takes the focus only once the window system shows it.
    ASSERT_TRUE(UITestSupport::processEventsUntil(
        [&] { return window.windowHandle() != nullptr && window.windowHandle()->isExposed(); }));
#if TOLLMETER_TEST_HAVE_XCB
    if (auto* x11 =
            onX11() ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        xcb_set_input_focus(x11->connection(), XCB_INPUT_FOCUS_PARENT,
                            static_cast<xcb_window_t>(window.winId()), XCB_CURRENT_TIME);
        xcb_flush(x11->connection());
    }
#endif
    window.activateWindow();
    ASSERT_TRUE(UITestSupport::processEventsUntil([&] { return window.isActiveWindow(); }));
}

// Shows the other window and gives it the focus.
inline void focusOther(QWidget& window, QWidget& other) {
    other.show();
    focus(other);
    ASSERT_FALSE(window.isActiveWindow());
}

// The focus goes to no window of the application (X11 only).
inline void focusAwayFromTheApplication() {
#if TOLLMETER_TEST_HAVE_XCB
    ASSERT_TRUE(onX11());
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    xcb_set_input_focus(x11->connection(), XCB_INPUT_FOCUS_POINTER_ROOT, XCB_NONE,
                        XCB_CURRENT_TIME);
    xcb_flush(x11->connection());
    ASSERT_TRUE(UITestSupport::processEventsUntil(
        [] { return QGuiApplication::applicationState() != Qt::ApplicationActive; }));
#else
    FAIL() << "built without xcb";
#endif
}

}  // namespace tollmeter::ui::test
