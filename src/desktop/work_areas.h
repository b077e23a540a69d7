#pragma once

#include <gdk/gdk.h>

namespace qor {

// The part of a monitor that windows may take, as the toolkit has it, and on X11 less what the docks on that
// monitor reserve where the window manager publishes no work area of each monitor: GTK then reads the one work
// area of the whole screen for the primary monitor alone and gives every other monitor whole, panels included.
// Asks the display server (a few round trips) only for such a monitor. `smaller`, where given, tells whether the
// area is smaller than the toolkit's, which is what it centres a new window within.
GdkRectangle monitor_work_area(GdkMonitor* monitor, bool* smaller = nullptr);

}  // namespace qor
