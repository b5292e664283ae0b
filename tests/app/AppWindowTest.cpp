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

#include "tests/support/ChildProcess.h"
#include "tests/support/TestDevice.h"

namespace tollmeter {
namespace {

using test::ChildProcess;

#if TOLLMETER_TEST_HAVE_XCB

// A connection of its own to the test's X display.
class XDisplay {
public:
    XDisplay() : m_connection(xcb_connect(nullptr, nullptr)) {}
    ~XDisplay() { xcb_disconnect(m_connection); }
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    bool ok() const { return xcb_connection_has_error(m_connection) == 0; }

    xcb_atom_t atom(const char* name) {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(
                m_connection,
                xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)),
                                name),
                nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    // A property's raw bytes and its element size, nullopt when it is not set.
    std::optional<std::vector<std::uint8_t>> property(xcb_window_t window, xcb_atom_t name) {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(m_connection,
                                   xcb_get_property(m_connection, 0, window, name,
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, 1u << 22),
                                   nullptr),
            &std::free);
        if (!reply || reply->type == XCB_ATOM_NONE) {
            return std::nullopt;
        }
        const auto* data = static_cast<const std::uint8_t*>(xcb_get_property_value(reply.get()));
        return std::vector<std::uint8_t>(data, data + xcb_get_property_value_length(reply.get()));
    }

    // The shown top-level windows of the process `pid`.
    std::vector<xcb_window_t> shownWindowsOf(pid_t pid) {
        std::vector<xcb_window_t> found;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, root), nullptr),
            &std::free);
        if (!tree) {
            return found;
        }
        const xcb_atom_t pidAtom = atom("_NET_WM_PID");
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            const auto owner = property(children[i], pidAtom);
            std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
                xcb_get_window_attributes_reply(
                    m_connection, xcb_get_window_attributes(m_connection, children[i]), nullptr),
                &std::free);
            std::uint32_t ownerPid = 0;
            if (owner && owner->size() == 4) {
                std::memcpy(&ownerPid, owner->data(), 4);
            }
            if (ownerPid == static_cast<std::uint32_t>(pid) && attributes &&
                attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
                found.push_back(children[i]);
            }
        }
        return found;
    }

    std::string text(xcb_window_t window, const char* name) {
        const auto bytes = property(window, atom(name));
        return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("(not set)");
    }

    // The largest image of _NET_WM_ICON (width, height, then ARGB pixels).
    QImage largestIcon(xcb_window_t window) {
        const auto bytes = property(window, atom("_NET_WM_ICON"));
        QImage largest;
        if (!bytes) {
            return largest;
        }
        std::vector<std::uint32_t> words(bytes->size() / 4);
        std::memcpy(words.data(), bytes->data(), words.size() * 4);
        for (std::size_t at = 0; at + 2 <= words.size();) {
            const std::uint32_t width = words[at];
            const std::uint32_t height = words[at + 1];
            const std::size_t pixels = static_cast<std::size_t>(width) * height;
            if (at + 2 + pixels > words.size()) {
                break;
            }
            if (static_cast<int>(width) > largest.width()) {
                QImage image(static_cast<int>(width), static_cast<int>(height),
                             QImage::Format_ARGB32);
                for (std::uint32_t y = 0; y < height; ++y) {
                    std::memcpy(image.scanLine(static_cast<int>(y)), &words[at + 2 + y * width],
                                width * 4);
                }
                largest = image;
            }
            at += 2 + pixels;
        }
        return largest;
    }

private:
    xcb_connection_t* m_connection;
};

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
