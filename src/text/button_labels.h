#pragma once

#include <gtk/gtk.h>

namespace qor {

// A button label as long as a paragraph would make the window wider than the screen, and than a window can be:
// one wider than half the work area ends in an ellipsis where the window does. Shorter ones are left as they
// are, since an ellipsizing label asks for another least width and changes how a row of buttons is spread.
void shorten_button_labels(GtkWidget* window, int limit);

// The natural width of the widest button label inside the window.
int widest_button_label(GtkWidget* window);

}  // namespace qor
