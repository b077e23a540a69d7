// Kept apart from the code built on gtkmm: the X11 headers define macros that collide with gtkmm's names.
#include "desktop/display_watch.h"

#include "cli/report.h"

#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>

#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <string>

namespace qor {
namespace {

// What the user reads when the display goes away, made while it is still there: the toolkit ends the process
// from deep inside its event handling, where nothing else of ours runs.
std::string lost_display_message{};
struct wl_display* wayland_connection = nullptr;

int real_standard_error = -1;

[[noreturn]] void lose_display()
{
    if (real_standard_error >= 0)
        dup2(real_standard_error, STDERR_FILENO);
    report_failure(lost_display_message);
    // At once and without clean-up: the toolkit's own exit handlers would talk to the display that is gone.
    _exit(255);
}

// Xlib's hook for a connection that can no longer be used; it must not return.
int on_x_connection_lost(Display*)
{
    lose_display();
}

// GDK's Wayland backend offers no hook of its own: when its connection fails it logs one message and ends
// the process with status 1, which a script would read as "declined". So every log record on a Wayland
// display asks the connection itself whether it has failed (an error recorded by the client library, or the
// compositor's end closed), and if it has, the record is the toolkit's last word before it exits.
bool wayland_connection_lost()
{
    if (wayland_connection == nullptr)
        return false;
    if (wl_display_get_error(wayland_connection) != 0)
        return true;
    pollfd connection{.fd = wl_display_get_fd(wayland_connection), .events = 0, .revents = 0};
    return poll(&connection, 1, 0) == 1 && (connection.revents & (POLLHUP | POLLERR)) != 0;
}

}  // namespace

void watch_display_connection(const std::string& name)
{
    lost_display_message = "lost the connection to the display " + name;
    // NOTE: Xlib has one hook for the whole process, and GDK puts its own there when it first makes an X11
    // display, after the connection is made: a hook put there once the toolkit has started misses a loss
    // during that start, and one put there before is replaced. So GDK's display type is made here, which puts
    // GDK's hook in place once and for all, and ours replaces it before any connection exists.
    g_type_class_ref(GDK_TYPE_X11_DISPLAY);
    XSetIOErrorHandler(on_x_connection_lost);
}

void report_loss_on(int fd)
{
    real_standard_error = fd;
}

void watch_opened_display()
{
    GdkDisplay* display = gdk_display_get_default();
    if (display != nullptr && GDK_IS_WAYLAND_DISPLAY(display))
        wayland_connection = gdk_wayland_display_get_wl_display(display);
}

void end_run_if_display_lost()
{
    if (wayland_connection_lost())
        lose_display();
}

}  // namespace qor
