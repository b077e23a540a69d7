#include "screen/work_area.h"

#include "desktop/work_areas.h"

#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include <algorithm>

namespace qor {
namespace {

GQuark placement_quark()
{
    static const GQuark quark = g_quark_from_static_string("qor-placement");
    return quark;
}

void forget_placement(gpointer data)
{
    auto* place = static_cast<Placement*>(data);
    g_signal_handler_disconnect(place->display, place->monitor_removed);
    g_signal_handler_disconnect(place->screen, place->monitors_changed);
    delete place;
}

void forget_work_area(gpointer data)
{
    static_cast<Placement*>(data)->monitor = nullptr;
}

void forget_removed_monitor(GdkDisplay*, GdkMonitor*, gpointer data)
{
    forget_work_area(data);
}

gboolean note_configure(GtkWidget* window, GdkEventConfigure* event, gpointer data)
{
    auto* place = static_cast<Placement*>(data);
    const bool moved = !place->placed || event->x != place->x || event->y != place->y;
    place->placed = true;
    place->x = event->x;
    place->y = event->y;
    // A window that went over to another monitor needs that monitor's work area. (Where the display server
    // tells no window its position, as on Wayland, it never seems to move.)
    if (moved && place->monitor != nullptr &&
        gdk_display_get_monitor_at_point(gtk_widget_get_display(window), event->x + event->width / 2,
                                         event->y + event->height / 2) != place->monitor)
        place->monitor = nullptr;
    return FALSE;
}

void note_unmap(GtkWidget*, gpointer data)
{
    static_cast<Placement*>(data)->placed = false;
}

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

Placement& placement_of(Gtk::Window& window)
{
    GObject* object = G_OBJECT(window.gobj());
    if (auto* known = static_cast<Placement*>(g_object_get_qdata(object, placement_quark())))
        return *known;
    auto* place = new Placement;
    place->display = gtk_widget_get_display(GTK_WIDGET(window.gobj()));
    place->screen = gtk_widget_get_screen(GTK_WIDGET(window.gobj()));
    place->monitor_removed =
        g_signal_connect(place->display, "monitor-removed", G_CALLBACK(forget_removed_monitor), place);
    place->monitors_changed =
        g_signal_connect_swapped(place->screen, "monitors-changed", G_CALLBACK(forget_work_area), place);
    g_signal_connect(object, "configure-event", G_CALLBACK(note_configure), place);
    g_signal_connect(object, "unmap", G_CALLBACK(note_unmap), place);
    g_object_set_qdata_full(object, placement_quark(), place, forget_placement);
    return *place;
}

// Each question costs a round trip to the display server (the pointer, the current desktop, the work areas),
// which over a remote connection is milliseconds: the answer is kept.
Area work_area_of(Gtk::Window& window)
{
    Placement& place = placement_of(window);
    if (place.monitor == nullptr) {
        GdkRectangle area{0, 0, G_MAXSHORT, G_MAXSHORT};
        GdkMonitor* monitor = monitor_of(window);
        place.smaller_than_toolkits = false;
        if (monitor != nullptr)
            area = monitor_work_area(monitor, &place.smaller_than_toolkits);
        place.monitor = monitor;
        place.work_area = Area{area.x, area.y, area.width, area.height};
    }
    return place.work_area;
}

std::optional<Area> least_work_area(Gtk::Window& window)
{
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window.gobj()));
    const int monitors = gdk_display_get_n_monitors(display);
    std::optional<Area> least;
    for (int i = 0; i < monitors; ++i) {
        GdkRectangle geometry{};
        gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &geometry);
        const Area half{0, 0, geometry.width / 2, geometry.height / 2};
        if (!least)
            least = half;
        least->width = std::min(least->width, half.width);
        least->height = std::min(least->height, half.height);
    }
    return least;
}

void centre_within_work_area(Gtk::Window& window)
{
    const Placement& place = placement_of(window);
    if (place.monitor == nullptr || !place.smaller_than_toolkits || window.get_mapped())
        return;
    // The size GTK gives the window as it shows it: its default size where it has one, its natural size where not,
    // never less than it needs; within what the work area leaves a dialog.
    GtkRequisition least{};
    GtkRequisition natural{};
    gtk_widget_get_preferred_size(GTK_WIDGET(window.gobj()), &least, &natural);
    int width = -1;
    int height = -1;
    window.get_default_size(width, height);
    const Area limits = limits_within(place.work_area);
    width = std::min(limits.width, std::max(least.width, width > 0 ? width : natural.width));
    height = std::min(limits.height, std::max(least.height, height > 0 ? height : natural.height));
    const Area& area = place.work_area;
    window.set_position(Gtk::WIN_POS_NONE);
    window.move(area.x + std::max(0, (area.width - width) / 2), area.y + std::max(0, (area.height - height) / 2));
}

Area limits_within(const Area& work_area)
{
    return Area{work_area.x, work_area.y, std::max(1, work_area.width - frame_width_allowance),
                std::max(1, work_area.height - frame_height_allowance)};
}

void set_fallback_size(Gtk::Window& window, int width, int height)
{
    // The dialogs' own sizes are far smaller than most screens: what every work area holds decides for them as
    // the real one would, without asking the display server for the pointer and the work area.
    const std::optional<Area> least = least_work_area(window);
    const bool fits_least = least && width <= limits_within(*least).width && height <= limits_within(*least).height;
    const Area limits = fits_least ? limits_within(*least) : limits_within(work_area_of(window));
    window.set_default_size(width > 0 ? std::min(width, limits.width) : width,
                            height > 0 ? std::min(height, limits.height) : height);
}

}  // namespace qor
