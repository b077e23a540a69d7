#pragma once

#include "cli/dialog_options.h"
#include "dialogs/answer.h"

#include <string>

namespace Gtk {
class Dialog;
class Entry;
}  // namespace Gtk

namespace qor {

struct EntryWidgets {
    Gtk::Entry* entry = nullptr;
    // The --entry-text bytes, the answer for as long as the field shows exactly what it was given for them.
    std::string given_text{};
};

EntryWidgets build_entry_dialog(Gtk::Dialog& dialog, const DialogOptions& options);

// The field's text is the answer on acceptance, hidden on screen or not; an initial text the user left alone
// comes back byte for byte, also where it is not UTF-8 and the field shows replacement characters.
DialogResult entry_result(const EntryWidgets& widgets, int response);

ExitStatus run_entry_dialog(const DialogOptions& options);

}  // namespace qor
