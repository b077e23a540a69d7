#pragma once

typedef struct _GtkWindow GtkWindow;

namespace qor {

// Whether a window manager draws the window's title bar: on X11, where one runs.
bool title_bar_drawn(GtkWindow* window);

// The width a window's title bar needs where the window manager draws it (X11): its title in the theme's title
// font and room for the window manager's buttons; 0 where the toolkit draws the title itself.
int title_bar_width(GtkWindow* window);

// At least title_bar_width, found without loading the title's own face (a bold one, in most themes), which costs
// a start-up more than a millisecond: the title in the regular weight of the title font, with the room a bolder
// face takes. Where even this fits, the title does.
int title_bar_width_bound(GtkWindow* window);

}  // namespace qor
