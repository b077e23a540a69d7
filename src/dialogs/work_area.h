#pragma once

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

// The work area of the monitor the window is on or, before it is shown, of the one it will appear on: the
// monitor under the pointer, where GTK centres a new window.
Area work_area_of(Gtk::Window& window);

// What a dialog may take of a work area, leaving room for the window manager's frame around it.
Area limits_within(const Area& work_area);

// A dialog's own default size, for when the script asked for none: as much of it as the work area leaves
// the dialog, so that a small screen, or a large display scale, still shows the whole window. -1 leaves a
// side to the toolkit, as set_default_size has it.
void set_fallback_size(Gtk::Window& window, int width, int height);

}  // namespace qor
