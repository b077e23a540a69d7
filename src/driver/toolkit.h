#pragma once

#include <memory>
#include <string>

namespace Gtk {
class Main;
}

namespace qor {

// Starts GLib, Gio and GTK the one way every program of this project does (the dialog program, its test
// programs and probes), so that a dialog under test meets the toolkit exactly as it does in a run:
// the log filter, no bus autolaunch, and GTK given the program name alone, so that none of the user's
// arguments can act on it. Null when no display can be opened, with `why` (where given) set to the one line
// that says which and why: gtk_init would exit with status 1 itself, which a script reads as "declined".
std::unique_ptr<Gtk::Main> start_toolkit(char* program_name, std::string* why = nullptr);

// The locale the environment names that the C library cannot load, for which the toolkit falls back to the
// C locale in everything; empty when every locale named loads. Sets the process locale from the
// environment: call it when the command line has been read, before the toolkit starts.
std::string unloadable_locale();

}  // namespace qor
