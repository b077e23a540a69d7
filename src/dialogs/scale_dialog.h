#pragma once

#include "cli/dialog_options.h"
#include "dialogs/answer.h"

#include <optional>
#include <string>

namespace Gtk {
class Dialog;
class Scale;
}  // namespace Gtk

namespace qor {

struct ScaleWidgets {
    Gtk::Scale* scale = nullptr;
};

// Why the numbers cannot make a slider (not finite, or an inverted range), or nothing when they can.
std::optional<std::string> scale_numbers_fault(const DialogOptions& options);

// The value truncated toward zero, in decimal digits, however far it lies beyond the range of an int.
std::string format_scale_value(double value);

// The numbers must have passed scale_numbers_fault.
ScaleWidgets build_scale_dialog(Gtk::Dialog& dialog, const DialogOptions& options);

DialogResult scale_result(const ScaleWidgets& widgets, int response);

// The options must have passed scale_numbers_fault, as the driver sees to.
ExitStatus run_scale_dialog(const DialogOptions& options);

}  // namespace qor
