#pragma once

#include "cli/dialog_options.h"

namespace qor {

// The whole run: command line, toolkit, appearance, one dialog. Returns the process exit status.
int run_program(int argc, char** argv);

// Shows the dialog of options.kind; the toolkit must be running.
ExitStatus run_dialog(const DialogOptions& options);

// Keeps GTK's informational chatter off the caller's standard error; warnings still pass.
void install_log_filter();

// Puts /dev/null on any of the descriptors 0 to 2 that the caller left closed, so that no file the
// toolkit opens (the display connection above all) can land there and receive the answer.
void reserve_standard_streams();

}  // namespace qor
