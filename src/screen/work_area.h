#pragma once

#include <optional>

#include <gdk/gdk.h>

namespace Gtk {
class Window;
}  // namespace Gtk

namespace qor {

// A rectangle in the display's logical pixels, which already count the display's scale.
struct Area {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Room for what a window manager puts around a window (a title bar, borders), known only once it is mapped.
inline constexpr int frame_width_allowance = 16;
inline constexpr int frame_height_allowance = 48;

// Where a window is, as far as sizing it and fitting its texts needs to know: the work area of its monitor,
// asked of the display server once and kept for as long as the window stays on that monitor and the monitors
// stay as they are, and the window's origin on the screen, from the configure events that GTK gets anyway.
struct Placement {
    GdkMonitor* monitor = nullptr;  // whose work area is known; null until it is asked for
    Area work_area{};
    bool smaller_than_toolkits = false;  // the work area leaves out docks that the toolkit centres windows over
    bool placed = false;                 // the window has been configured since it was shown: x and y are its origin
    int x = 0;
    int y = 0;
    GdkDisplay* display = nullptr;
    GdkScreen* screen = nullptr;
    gulong monitor_removed = 0;
    gulong monitors_changed = 0;
};

// The window's placement, kept with the window from the first call on.
Placement& placement_of(Gtk::Window& window);

// The work area of the monitor the window is on or, before it is shown, of the one it will appear on: the
// monitor under the pointer, where GTK centres a new window.
Area work_area_of(Gtk::Window& window);

// What the work area of any monitor holds at the least, known without asking the display server: half of the
// smallest monitor each way, since no panel takes half a screen. A dialog that fits it fits on any monitor and
// is fitted just as the real work area would fit it. Empty when no monitor is known.
std::optional<Area> least_work_area(Gtk::Window& window);

// GTK centres a window that it first shows within the work area it knows of the window's monitor: on all but the
// primary monitor that is the whole monitor, docks and all, unless the window manager publishes one for each.
// Where the work area found here is smaller, a window whose work area was asked for is centred within that
// instead. Call just before the window is first shown.
void centre_within_work_area(Gtk::Window& window);

// What a dialog may take of a work area, leaving room for the window manager's frame around it.
Area limits_within(const Area& work_area);

// A dialog's own default size, for when the script asked for none: as much of it as the work area leaves
// the dialog, so that a small screen, or a large display scale, still shows the whole window. -1 leaves a
// side to the toolkit, as set_default_size has it.
void set_fallback_size(Gtk::Window& window, int width, int height);

}  // namespace qor
