// Kept apart from the code built on gtkmm: the X11 headers define macros that collide with gtkmm's names.
#include "desktop/window_manager.h"

#include <gdk/gdkx.h>

#include <X11/Xlib-xcb.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <optional>

namespace qor {
namespace {

GdkDisplay* asked_of = nullptr;
xcb_get_property_cookie_t asked{};
std::optional<bool> running{};

}  // namespace

void ask_for_window_manager(GdkDisplay* display)
{
    if (!GDK_IS_X11_DISPLAY(display) || asked_of != nullptr)
        return;
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    // The toolkit knows the name from the start: asking for it costs nothing.
    const Atom check = gdk_x11_get_xatom_by_name_for_display(display, "_NET_SUPPORTING_WM_CHECK");
    asked = xcb_get_property(XGetXCBConnection(xdisplay), 0, DefaultRootWindow(xdisplay), check, XCB_ATOM_WINDOW, 0, 1);
    asked_of = display;
}

bool window_manager_running(GdkDisplay* display)
{
    if (!GDK_IS_X11_DISPLAY(display))
        return false;
    if (asked_of != display) {
        asked_of = nullptr;
        running.reset();
        ask_for_window_manager(display);
    }
    if (!running) {
        xcb_get_property_reply_t* reply =
            xcb_get_property_reply(XGetXCBConnection(GDK_DISPLAY_XDISPLAY(display)), asked, nullptr);
        running = reply != nullptr && reply->format == 32 && xcb_get_property_value_length(reply) == 4;
        std::free(reply);
    }
    return *running;
}

}  // namespace qor
