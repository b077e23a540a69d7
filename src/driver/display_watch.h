#pragma once

#include <string>

namespace qor {

// From here on, a display that goes away ends the run with the error status and one line naming it: GDK
// itself would end the process with status 1, which a script reads as "declined". Call once the toolkit
// has opened its display.
void watch_display_connection(const std::string& name);

// Ends the run as above when the connection has failed; for the toolkit's log records, which on Wayland
// are the only thing of ours that runs between GDK noticing the loss and ending the process.
void end_run_if_display_lost();

}  // namespace qor
