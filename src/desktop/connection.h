#pragma once

#include <string>

namespace qor {

// The display the toolkit tries, as GDK_BACKEND and the environment choose it; empty when none is named.
std::string display_name();

// Opens the display that the toolkit then takes as its own, with what this program watches on it from its first
// moment: a connection lost at any time after it was made (display_watch.h), and on X11 the keys pressed while a
// dialog comes up (typing_guard.h). Call once the toolkit has read its settings (gtk_parse_args), before it
// starts (gtk_init_check). False when the display cannot be opened.
bool open_display();

}  // namespace qor
