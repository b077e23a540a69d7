#pragma once

#include "cli/dialog_options.h"

#include <memory>

namespace Gtk {
class Main;
}

namespace qor {

// The whole run: command line, toolkit, appearance, one dialog. Returns the process exit status.
int run_program(int argc, char** argv);

// Starts GTK with the program name alone, so that none of the user's arguments can act on it, in the
// checking form: null when no display can be opened (gtk_init would exit with status 1 itself, which a
// script reads as "declined").
std::unique_ptr<Gtk::Main> start_toolkit(char* program_name);

// Shows the dialog of options.kind; the toolkit must be running.
ExitStatus run_dialog(const DialogOptions& options);

// Keeps GTK's informational chatter off the caller's standard error; warnings still pass.
void install_log_filter();

// Puts /dev/null on any of the descriptors 0 to 2 that the caller left closed, so that no file the
// toolkit opens (the display connection above all) can land there and receive the answer.
void reserve_standard_streams();

}  // namespace qor
