#pragma once

#include "cli/dialog_options.h"

#include <string>

#include <sys/types.h>

namespace qor {

// What the executable hands the program besides its arguments: where the parent application is installed,
// and where the program's own translations are. The test programs run the same code with an installation
// of their own, and the translations of the build tree.
struct ProgramContext {
    std::string base_dir{};
    std::string locale_dir{};  // empty: gettext's default directory
};

// What a dialog's runner may need of the process besides its options.
struct RunContext {
    pid_t started_by = 0;  // the parent as recorded at start-up, the only process --auto-kill may signal
};

// The whole run: command line, toolkit, appearance, one dialog. Returns the process exit status.
int run_program(int argc, char** argv, const ProgramContext& context);

// Shows the dialog of options.kind; the toolkit must be running.
ExitStatus run_dialog(const DialogOptions& options, const RunContext& run);

// Puts /dev/null on any of the descriptors 0 to 2 that the caller left closed, so that no file the
// toolkit opens (the display connection above all) can land there and receive the answer.
void reserve_standard_streams();

}  // namespace qor
