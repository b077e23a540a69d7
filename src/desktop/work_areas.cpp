// Kept apart from the code built on gtkmm: the X11 headers define macros that collide with gtkmm's names.
#include "desktop/work_areas.h"

#include <gdk/gdkx.h>

#include <X11/Xlib-xcb.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace qor {
namespace {

// A reply of xcb's, freed with the C library's free as xcb asks.
template <typename Reply>
struct Owned {
    // Filled in place from the call that returns the reply, and never copied: a copy would free
    // the same reply twice. A null reply is fine, since free ignores it.
    Reply* reply = nullptr;
    ~Owned() { std::free(reply); }
};

// Gives exactly `count` values or none, so callers test for empty once and then index freely. A
// missing property, another format or a short reply gives none; a longer one is cut. The length is
// in bytes: 12 values need 48.
std::vector<std::uint32_t> cardinals(xcb_get_property_reply_t* reply, std::size_t count)
{
    if (reply == nullptr || reply->format != 32 || xcb_get_property_value_length(reply) < 4 * int(count))
        return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    return std::vector<std::uint32_t>(values, values + count);
}

// Every strut of the windows the window manager lists, each question asked of all windows at once: three round
// trips whatever the number of windows.
std::vector<Strut> docks_struts(GdkDisplay* display, long width, long height)
{
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    xcb_connection_t* connection = XGetXCBConnection(xdisplay);
    const xcb_window_t root = DefaultRootWindow(xdisplay);
    const char* names[] = {"_NET_CLIENT_LIST", "_NET_WM_STRUT_PARTIAL", "_NET_WM_STRUT"};
    std::array<xcb_intern_atom_cookie_t, 3> interned{};
    // All three requests go out before the first reply is awaited, so the names cost one round
    // trip, not three.
    for (std::size_t i = 0; i < interned.size(); ++i)
        interned[i] = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);
    std::array<xcb_atom_t, 3> atoms{};
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        Owned<xcb_intern_atom_reply_t> atom{xcb_intern_atom_reply(connection, interned[i], nullptr)};
        atoms[i] = atom.reply != nullptr ? atom.reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
    // The length asked for is in 32-bit units, so up to 65536 windows are listed.
    Owned<xcb_get_property_reply_t> list{xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, atoms[0], XCB_ATOM_WINDOW, 0, 1 << 16), nullptr)};
    std::vector<Strut> struts;
    if (list.reply == nullptr || list.reply->format != 32)
        return struts;
    // Points into the reply that `list` owns, so it is good only while `list` lives.
    const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(list.reply));
    const int count = xcb_get_property_value_length(list.reply) / 4;
    std::vector<std::array<xcb_get_property_cookie_t, 2>> asked;
    // Both properties are asked for up front: whether a window has the partial one is known only
    // from the answer, and asking for the other then would cost a wait for each such window.
    for (int i = 0; i < count; ++i)
        asked.push_back({xcb_get_property(connection, 0, windows[i], atoms[1], XCB_ATOM_CARDINAL, 0, 12),
                         xcb_get_property(connection, 0, windows[i], atoms[2], XCB_ATOM_CARDINAL, 0, 4)});
    for (const auto& cookies : asked) {
        // A window gone meanwhile answers with an error, which is the reply's to hold: freed, never raised.
        xcb_generic_error_t* gone = nullptr;
        Owned<xcb_get_property_reply_t> partial{xcb_get_property_reply(connection, cookies[0], &gone)};
        std::free(gone);
        gone = nullptr;
        // Collected even where the partial reply is enough: a reply nobody fetches would stay
        // queued in the connection.
        Owned<xcb_get_property_reply_t> whole{xcb_get_property_reply(connection, cookies[1], &gone)};
        std::free(gone);
        // The partial strut wins and the plain one is only a fallback, so a window that sets both
        // is not counted twice.
        if (const std::vector<std::uint32_t> values = cardinals(partial.reply, 12); !values.empty())
            add_struts(struts, values, true, width, height);
        else if (const std::vector<std::uint32_t> edges = cardinals(whole.reply, 4); !edges.empty())
            add_struts(struts, edges, false, width, height);
    }
    return struts;
}

}  // namespace

// `values` must hold the full 12 or 4, as nothing is checked here. The sizes come first, in the
// order of `edges`, then a start and end pair for each: the top edge, i = 2, has its size in
// values[2] and its span in values[8] and values[9].
void add_struts(std::vector<Strut>& struts, const std::vector<std::uint32_t>& values, bool partial, long width,
                long height)
{
    const std::array<Strut::Edge, 4> edges{Strut::left, Strut::right, Strut::top, Strut::bottom};
    for (std::size_t i = 0; i < edges.size(); ++i) {
        if (values[i] == 0)
            continue;
        // A strut at the left or right runs down the screen's height, one at the top or bottom
        // across its width. The end is inclusive, so a whole left edge on a screen 1080 high spans
        // 0 to 1079.
        const long along = edges[i] == Strut::left || edges[i] == Strut::right ? height : width;
        const long start = partial ? values[4 + 2 * i] : 0;
        const long end = partial ? values[5 + 2 * i] : along - 1;
        struts.push_back(Strut{edges[i], values[i], start, end});
    }
}

// Struts count from the edges of the whole screen, not of the monitor. For a 1920 x 1080 monitor
// at x = 1920 on a screen 3840 wide, a top strut of 30 spanning 1920 to 3839 overlaps it and
// leaves y = 30, height 1050; one spanning 0 to 1919 fails `end >= left` and changes nothing.
GdkRectangle less_struts(GdkRectangle area, const std::vector<Strut>& struts, long width, long height)
{
    long left = area.x;
    long top = area.y;
    // Right and bottom lie one past the area while a strut's end is inclusive, hence `<` for the
    // start and `>=` for the end below.
    long right = area.x + area.width;
    long bottom = area.y + area.height;
    for (const Strut& strut : struts) {
        switch (strut.edge) {
        case Strut::left:
            // A strut that stops short of the area, or of an edge already moved further in,
            // changes nothing. The clamp to the opposite edge lets the width reach zero but never
            // go negative.
            if (strut.start < bottom && strut.end >= top && strut.size > left)
                left = std::min(right, strut.size);
            break;
        case Strut::right:
            // The strut's inner side is measured back from the screen's far edge: 48 on a width of
            // 3840 ends the area at 3792.
            if (strut.start < bottom && strut.end >= top && width - strut.size < right)
                right = std::max(left, width - strut.size);
            break;
        case Strut::top:
            if (strut.start < right && strut.end >= left && strut.size > top)
                top = std::min(bottom, strut.size);
            break;
        case Strut::bottom:
            if (strut.start < right && strut.end >= left && height - strut.size < bottom)
                bottom = std::max(top, height - strut.size);
            break;
        }
    }
    return GdkRectangle{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                        static_cast<int>(bottom - top)};
}

GdkRectangle monitor_work_area(GdkMonitor* monitor, bool* smaller)
{
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    // Set before the early returns, so the caller gets an answer on every path.
    if (smaller != nullptr)
        *smaller = false;
    GdkDisplay* display = gdk_monitor_get_display(monitor);
    if (!GDK_IS_X11_DISPLAY(display) || gdk_monitor_is_primary(monitor))
        return area;
    GdkScreen* screen = gdk_display_get_default_screen(display);
    // The work area of each monitor, published (mutter): GTK has read it.
    if (gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_GTK_WORKAREAS")))
        return area;
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    // The size of the whole X screen, across its monitors, because struts are measured from its
    // edges.
    const long width = DisplayWidth(xdisplay, DefaultScreen(xdisplay));
    const long height = DisplayHeight(xdisplay, DefaultScreen(xdisplay));
    const GdkRectangle left = less_struts(area, docks_struts(display, width, height), width, height);
    // less_struts only moves edges inwards, so any change shows in the width or the height, and
    // the position needs no comparison.
    if (smaller != nullptr)
        *smaller = left.width < area.width || left.height < area.height;
    return left;
}

}  // namespace qor
