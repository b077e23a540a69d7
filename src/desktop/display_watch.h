#pragma once

#include <string>

namespace qor {

// From here on, a display that goes away ends the run with the error status and one line naming it: GDK
// itself would end the process with status 1, which a script reads as "declined", and Xlib would too. Call
// before the toolkit opens the display, so that a connection lost at any moment after it was made is
// reported, then watch_opened_display once it is open.
void watch_display_connection(const std::string& name);

// The part of the watch that needs the open display: the Wayland connection, which has no hook of its own.
void watch_opened_display();

// Where the line goes while the display is being opened, when standard error is caught meanwhile (connection.h):
// the descriptor of the real one, or -1 once standard error is itself again.
void report_loss_on(int fd);

// Ends the run as above when the connection has failed; for the toolkit's log records, which on Wayland
// are the only thing of ours that runs between GDK noticing the loss and ending the process.
void end_run_if_display_lost();

}  // namespace qor
