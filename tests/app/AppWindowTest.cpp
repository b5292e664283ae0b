// The real tollmeter's window as the desktop sees it on X11 (the Xvfb run
// of these tests): its title and its icon, read from the window's
// properties by another X client.

#include <gtest/gtest.h>

#include <signal.h>

#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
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

#if TOLLMETER_TEST_HAVE_XCB

using test::XDisplay;

// The largest difference of one channel between two images of one size,
// compared premultiplied, so that the colour of a nearly transparent pixel
// weighs as little as it shows.
int largestDifference(const QImage& a, const QImage& b) {
    const QImage p = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage q = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int largest = 0;
    for (int y = 0; y < p.height(); ++y) {
        const auto* pl = reinterpret_cast<const QRgb*>(p.constScanLine(y));
        const auto* ql = reinterpret_cast<const QRgb*>(q.constScanLine(y));
        for (int x = 0; x < p.width(); ++x) {
            for (const int d : {qAlpha(pl[x]) - qAlpha(ql[x]), qRed(pl[x]) - qRed(ql[x]),
                                qGreen(pl[x]) - qGreen(ql[x]), qBlue(pl[x]) - qBlue(ql[x])}) {
                largest = std::max(largest, std::abs(d));
            }
        }
    }
    return largest;
}

#endif

TEST(WindowOnX11Test, TheWindowIsTitledTollmeterAndWearsTheApplicationIcon) {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
        GTEST_SKIP() << "needs the xcb platform (the X11 run of these tests)";
    }
#if TOLLMETER_TEST_HAVE_XCB
    XDisplay display;
    ASSERT_TRUE(display.ok());
    test::TestDevice device;
    ChildProcess app(ChildProcess::binary("tollmeter"), {}, {"QT_QPA_PLATFORM=xcb"});
    std::vector<xcb_window_t> windows;
    ASSERT_TRUE(ChildProcess::waitFor([&] {
        windows = display.shownWindowsOf(app.pid());
        return !windows.empty() || !app.running();
    })) << app.errors();
    ASSERT_EQ(windows.size(), 1u) << app.errors();

    EXPECT_EQ(display.text(windows[0], "_NET_WM_NAME"), "Tollmeter");
    EXPECT_EQ(display.text(windows[0], "WM_NAME"), "Tollmeter");

    // Run from the build tree, the icon is the file that is installed as
    // the application's icon.
    const QImage installed(QStringLiteral(TOLLMETER_SOURCE_RESOURCES "/images/tollmeter.png"));
    ASSERT_FALSE(installed.isNull());
    const QImage shown = display.largestIcon(windows[0]);
    ASSERT_EQ(shown.size(), installed.size());
    // Only the rounding of premultiplied alpha may tell them apart.
    EXPECT_LE(largestDifference(shown, installed), 1);

    app.signal(SIGTERM);
    EXPECT_EQ(app.waitForExit(), 0);
#endif
}

}  // namespace
}  // namespace tollmeter
