// The real tollmeter's window size as the desktop sees it on X11: opened at
// the phone's size on a desktop screen, resizable from there and never
// smaller, and filling a phone shell's narrow screen. Run under Xvfb with a
// desktop's screen and with a phone's (tests/app/CMakeLists.txt); each case
// is for the one kind of screen.

#include <gtest/gtest.h>

#include <signal.h>

#include <QColor>
#include <QGuiApplication>
#include <QImage>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#if TOLLMETER_TEST_HAVE_XCB
#include <xcb/xcb.h>
#endif

#include "tests/app/XDisplay.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestDevice.h"

namespace tollmeter {
namespace {

using test::ChildProcess;

// Screens up to this many pixels wide are a phone's (at one pixel a point,
// Xvfb's density).
constexpr int kPhoneWidth = 480;

#if TOLLMETER_TEST_HAVE_XCB

using test::XDisplay;

// The squares of 8 by 8 pixels (on a grid, below the top `top` rows) that
// are black all over: where the window shows through, undrawn. Black text
// is thinner than a square.
int blackSquaresBelow(const QImage& image, int top) {
    constexpr int kSide = 8;
    int black = 0;
    for (int y = top; y + kSide <= image.height(); y += kSide) {
        for (int x = 0; x + kSide <= image.width(); x += kSide) {
            bool all = true;
            for (int dy = 0; dy < kSide && all; ++dy) {
                for (int dx = 0; dx < kSide && all; ++dx) {
                    all = (image.pixel(x + dx, y + dy) & 0xffffffu) == 0;
                }
            }
            black += all ? 1 : 0;
        }
    }
    return black;
}

#endif

class WindowSizeOnX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
            GTEST_SKIP() << "needs the xcb platform (the X11 runs of these tests)";
        }
#if TOLLMETER_TEST_HAVE_XCB
        ASSERT_TRUE(display.ok());
        app.emplace(ChildProcess::binary("tollmeter"), std::vector<std::string>{},
                    std::vector<std::string>{"QT_QPA_PLATFORM=xcb"});
        std::vector<xcb_window_t> windows;
        ASSERT_TRUE(ChildProcess::waitFor([&] {
            windows = display.shownWindowsOf(app->pid());
            return !windows.empty() || !app->running();
        })) << app->errors();
        ASSERT_EQ(windows.size(), 1u) << app->errors();
        window = windows[0];
#endif
    }
    void TearDown() override {
        if (app) {
            app->signal(SIGTERM);
            EXPECT_EQ(app->waitForExit(), 0);
        }
    }

    bool phoneScreen() {
#if TOLLMETER_TEST_HAVE_XCB
        return display.screen().width <= kPhoneWidth;
#else
        return false;
#endif
    }

#if TOLLMETER_TEST_HAVE_XCB
    // Waits until the window has the size.
    bool waitForSize(int width, int height) {
        return ChildProcess::waitFor([&] {
            const auto shape = display.geometry(window);
            return shape && shape->width == width && shape->height == height;
        });
    }

    XDisplay display;
    xcb_window_t window = 0;
#endif
    test::TestDevice device;
    std::optional<ChildProcess> app;
};

TEST_F(WindowSizeOnX11Test, OnADesktopTheWindowOpensAtThePhoneSizeAndGrows) {
    if (phoneScreen()) {
        GTEST_SKIP() << "for a desktop's screen";
    }
#if TOLLMETER_TEST_HAVE_XCB
    ASSERT_TRUE(waitForSize(320, 480))
        << display.geometry(window)->width << "x" << display.geometry(window)->height;
    const auto hints = display.normalHints(window);
    ASSERT_TRUE(hints);
    ASSERT_TRUE(hints->minimum);
    EXPECT_EQ(*hints->minimum, std::make_pair(320, 480));
    // No largest size, or one no screen reaches: the window can be
    // maximised.
    if (hints->maximum) {
        EXPECT_GT(hints->maximum->first, 10000);
        EXPECT_GT(hints->maximum->second, 10000);
    }

    // Made larger, the screen fills the window: nothing below the status
    // bar is left black.
    const auto screen = display.screen();
    const int width = screen.width - 40;
    const int height = screen.height;
    display.resize(window, width, height);
    ASSERT_TRUE(waitForSize(width, height));
    QImage shown;
    EXPECT_TRUE(ChildProcess::waitFor([&] {
        shown = display.image(window);
        return !shown.isNull() && blackSquaresBelow(shown, 20) == 0;
    })) << blackSquaresBelow(shown, 20)
        << " black squares";
#endif
}

TEST_F(WindowSizeOnX11Test, OnAPhoneTheWindowFillsTheScreen) {
    if (!phoneScreen()) {
        GTEST_SKIP() << "for a phone's screen";
    }
#if TOLLMETER_TEST_HAVE_XCB
    const auto screen = display.screen();
    ASSERT_TRUE(waitForSize(screen.width, screen.height))
        << display.geometry(window)->width << "x" << display.geometry(window)->height;
    QImage shown;
    EXPECT_TRUE(ChildProcess::waitFor([&] {
        shown = display.image(window);
        return !shown.isNull() && blackSquaresBelow(shown, 20) == 0;
    })) << blackSquaresBelow(shown, 20)
        << " black squares";
#endif
}

}  // namespace
}  // namespace tollmeter
