/*
 * Asks the X server about windows from outside the program that owns them: which ones a process
 * shows, their properties, icon, size limits, place and pixels. Each query sends its request and
 * waits at once for the reply, which XCB allocates with malloc and a unique_ptr releases with
 * free. A missing reply turns into an empty result, not an error, so ok() is the way to tell a
 * broken connection from a window without the data. Window ids usually come from shownWindowsOf()
 * and are then passed to the other methods.
 */
#pragma once

#if TOLLMETER_TEST_HAVE_XCB

#include <sys/types.h>

#include <QImage>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tollmeter::test {

// A connection of its own to the test's X display.
class XDisplay {
public:
    // A null name means the display in the DISPLAY variable. xcb_connect returns a connection
    // object even on failure, so the destructor can disconnect in either case and ok() reports the
    // error.
    XDisplay() : m_connection(xcb_connect(nullptr, nullptr)) {}
    ~XDisplay() { xcb_disconnect(m_connection); }
    // The object owns its connection; a copy would disconnect it twice.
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
        // For a property that is not set the server does reply, with type NONE. A property that is
        // set but empty gives an empty vector instead.
        if (!reply || reply->type == XCB_ATOM_NONE) {
            return std::nullopt;
        }
        const auto* data = static_cast<const std::uint8_t*>(xcb_get_property_value(reply.get()));
        return std::vector<std::uint8_t>(data, data + xcb_get_property_value_length(reply.get()));
    }

    // The shown top-level windows of the process `pid`.
    std::vector<xcb_window_t> shownWindowsOf(pid_t pid) {
        std::vector<xcb_window_t> found;
        // Only the first screen is searched, and on it only the direct children of the root
        // window.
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
            // A window can disappear after the tree was read. Its attributes reply is then null,
            // and the test below skips it.
            std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
                xcb_get_window_attributes_reply(
                    m_connection, xcb_get_window_attributes(m_connection, children[i]), nullptr),
                &std::free);
            // Stays 0 when the property is absent or not four bytes long, which matches no process
            // started by a test.
            std::uint32_t ownerPid = 0;
            if (owner && owner->size() == 4) {
                std::memcpy(&ownerPid, owner->data(), 4);
            }
            // VIEWABLE demands that the window and its ancestors are mapped, so created but hidden
            // windows are left out.
            if (ownerPid == static_cast<std::uint32_t>(pid) && attributes &&
                attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
                found.push_back(children[i]);
            }
        }
        return found;
    }

    // Returns the bytes as they are, without conversion. An unset property gives "(not set)",
    // which keeps it distinct from an empty one.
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
        // The images follow one another, each two words of size and then its pixels. A 16 by 16
        // image at word 0 takes 2 + 256 words, so the next starts at 258.
        for (std::size_t at = 0; at + 2 <= words.size();) {
            const std::uint32_t width = words[at];
            const std::uint32_t height = words[at + 1];
            const std::size_t pixels = static_cast<std::size_t>(width) * height;
            // An image that claims more pixels than are left ends the walk, and the largest one
            // found so far is returned.
            if (at + 2 + pixels > words.size()) {
                break;
            }
            // Only widths are compared, and of two equal widths the first is kept. A null QImage
            // has width 0, so the first image with a positive width is taken.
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

    // The window's size and place on the screen.
    struct Geometry {
        int x = 0, y = 0, width = 0, height = 0;
    };
    // The position is relative to the parent window, which makes it a screen position for the
    // root's direct children that shownWindowsOf() returns.
    std::optional<Geometry> geometry(xcb_window_t window) {
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> reply(
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr),
            &std::free);
        if (!reply) {
            return std::nullopt;
        }
        return Geometry{reply->x, reply->y, reply->width, reply->height};
    }
    // The root window's size: the screen's.
    Geometry screen() {
        // Read from the data the server sent on connecting, so a later change of the screen size
        // does not show here.
        const xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        return {0, 0, root->width_in_pixels, root->height_in_pixels};
    }

    // The smallest and largest size of WM_NORMAL_HINTS, each nullopt when
    // the hints do not give it.
    struct SizeHints {
        std::optional<std::pair<int, int>> minimum;
        std::optional<std::pair<int, int>> maximum;
    };
    std::optional<SizeHints> normalHints(xcb_window_t window) {
        const auto bytes = property(window, XCB_ATOM_WM_NORMAL_HINTS);
        // flags, four unused fields, then the minimum and maximum sizes.
        if (!bytes || bytes->size() < 9 * 4) {
            return std::nullopt;
        }
        std::vector<std::int32_t> words(bytes->size() / 4);
        std::memcpy(words.data(), bytes->data(), words.size() * 4);
        constexpr std::int32_t kMinimum = 1 << 4;
        constexpr std::int32_t kMaximum = 1 << 5;
        SizeHints hints;
        // The flags word decides whether a size counts, whatever its words hold. Flags of 16 give
        // only a minimum, from words 5 and 6; 48 gives a maximum as well, from words 7 and 8.
        if ((words[0] & kMinimum) != 0) {
            hints.minimum = std::make_pair(words[5], words[6]);
        }
        if ((words[0] & kMaximum) != 0) {
            hints.maximum = std::make_pair(words[7], words[8]);
        }
        return hints;
    }

    // Asks for the window at another size, as a window manager does.
    void resize(xcb_window_t window, int width, int height) {
        const std::uint32_t size[] = {static_cast<std::uint32_t>(width),
                                      static_cast<std::uint32_t>(height)};
        // The values must stand in the order of the mask bits, width before height.
        xcb_configure_window(m_connection, window,
                             XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
        // No reply is awaited here, so without the flush the request could stay in the output
        // buffer. The new size takes effect later, and a caller has to wait for it before
        // measuring.
        xcb_flush(m_connection);
    }

    // What the window shows now, on a screen of 24 bits a pixel.
    QImage image(xcb_window_t window) {
        const auto shape = geometry(window);
        if (!shape) {
            return {};
        }
        // The server refuses the request for a window that is not viewable or reaches beyond the
        // screen; the reply is then null and so is the returned image.
        std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
            xcb_get_image_reply(m_connection,
                                xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0,
                                              static_cast<std::uint16_t>(shape->width),
                                              static_cast<std::uint16_t>(shape->height), ~0u),
                                nullptr),
            &std::free);
        if (!reply || reply->depth != 24) {
            return {};
        }
        const int length = xcb_get_image_data_length(reply.get());
        // Requires exactly four bytes a pixel without row padding: 100 by 50 must give 20000
        // bytes. RGB32 rows have the same layout, which is what allows the single copy below.
        if (length != shape->width * shape->height * 4) {
            return {};
        }
        QImage picture(shape->width, shape->height, QImage::Format_RGB32);
        std::memcpy(picture.bits(), xcb_get_image_data(reply.get()),
                    static_cast<std::size_t>(length));
        return picture;
    }

private:
    xcb_connection_t* m_connection;
};

}  // namespace tollmeter::test

#endif
