#include "dialogs/work_area.h"

#include <gdk/gdk.h>
#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include <algorithm>

namespace qor {
namespace {

// Room for what a window manager puts around a window (a title bar, borders), known only once it is mapped.
constexpr int frame_width_allowance = 16;
constexpr int frame_height_allowance = 48;

GdkMonitor* monitor_of(Gtk::Window& window)
{
    GtkWidget* widget = GTK_WIDGET(window.gobj());
    GdkDisplay* display = gtk_widget_get_display(widget);
    if (GdkWindow* shown = gtk_widget_get_window(widget); shown != nullptr && gtk_widget_get_mapped(widget))
        return gdk_display_get_monitor_at_window(display, shown);
    // A window about to be shown is centred on the monitor under the pointer.
    if (GdkSeat* seat = gdk_display_get_default_seat(display)) {
        if (GdkDevice* pointer = gdk_seat_get_pointer(seat)) {
            int x = 0;
            int y = 0;
            gdk_device_get_position(pointer, nullptr, &x, &y);
            if (GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y))
                return monitor;
        }
    }
    if (GdkMonitor* primary = gdk_display_get_primary_monitor(display))
        return primary;
    return gdk_display_get_monitor(display, 0);
}

}  // namespace

Area work_area_of(Gtk::Window& window)
{
    GdkRectangle area{0, 0, G_MAXSHORT, G_MAXSHORT};
    if (GdkMonitor* monitor = monitor_of(window))
        gdk_monitor_get_workarea(monitor, &area);
    return Area{area.x, area.y, area.width, area.height};
}

Area limits_within(const Area& work_area)
{
    return Area{work_area.x, work_area.y, std::max(1, work_area.width - frame_width_allowance),
                std::max(1, work_area.height - frame_height_allowance)};
}

void set_fallback_size(Gtk::Window& window, int width, int height)
{
    const Area limits = limits_within(work_area_of(window));
    window.set_default_size(width > 0 ? std::min(width, limits.width) : width,
                            height > 0 ? std::min(height, limits.height) : height);
}

}  // namespace qor
