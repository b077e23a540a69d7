#pragma once

#include <optional>
#include <string>

namespace qor {

// The display the toolkit tries, as GDK_BACKEND and the environment choose it; empty when none is named.
std::string display_name();

// Opens the display that the toolkit then takes as its own when it starts (gtk_init_check), the way the toolkit
// would: its settings read first (gtk_parse_args, given the toolkit's command line), then the display. Around
// that, what this program watches from the display's first moment: a connection lost at any time after it was
// made (display_watch.h), a launcher's startup id that cannot be joined (launcher_id.h), and on X11 the keys
// pressed while a dialog comes up (typing_guard.h). Empty when the display is open; else the one line that says
// which display could not be opened and why.
std::optional<std::string> open_display(int& argc, char**& argv);

}  // namespace qor
