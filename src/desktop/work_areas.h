#pragma once

#include <gdk/gdk.h>

#include <cstdint>
#include <vector>

namespace qor {

// What a dock reserves along one edge of the screen, as _NET_WM_STRUT_PARTIAL has it: `size` pixels in from that
// edge, from `start` to `end` (inclusive) along it.
struct Strut {
    enum Edge { left, right, top, bottom } edge = top;
    long size = 0;
    long start = 0;
    long end = 0;
};

// The struts one window reserves: `values` are the 12 of _NET_WM_STRUT_PARTIAL (`partial`) or the 4 of
// _NET_WM_STRUT, which reserve whole edges of a screen `width` x `height`.
void add_struts(std::vector<Strut>& struts, const std::vector<std::uint32_t>& values, bool partial, long width,
                long height);

// What is left of `area` (a monitor's) once the struts that lie over it are taken away, edge by edge, on a screen
// `width` x `height`.
GdkRectangle less_struts(GdkRectangle area, const std::vector<Strut>& struts, long width, long height);

// The part of a monitor that windows may take, as the toolkit has it, and on X11 less what the docks on that
// monitor reserve where the window manager publishes no work area of each monitor: GTK then reads the one work
// area of the whole screen for the primary monitor alone and gives every other monitor whole, panels included.
// Asks the display server (a few round trips) only for such a monitor. `smaller`, where given, tells whether the
// area is smaller than the toolkit's, which is what it centres a new window within.
GdkRectangle monitor_work_area(GdkMonitor* monitor, bool* smaller = nullptr);

}  // namespace qor
