#pragma once

typedef struct _GdkDisplay GdkDisplay;

namespace qor {

// Asks the display, without waiting for the answer, whether a window manager runs on it (X11). Call as soon as the
// display is open: the answer comes back with the toolkit's own first answers, and costs no wait of its own.
void ask_for_window_manager(GdkDisplay* display);

// Whether a window manager announces itself on the display: on X11, as the answer to ask_for_window_manager says
// (asked now where it was not asked before); elsewhere false.
bool window_manager_running(GdkDisplay* display);

}  // namespace qor
