#pragma once

#include "cli/dialog_options.h"
#include "dialogs/answer.h"

namespace Gtk {
class Dialog;
class Entry;
}  // namespace Gtk

namespace qor {

struct EntryWidgets {
    Gtk::Entry* entry = nullptr;
};

EntryWidgets build_entry_dialog(Gtk::Dialog& dialog, const DialogOptions& options);

// The field's text is the answer on acceptance, hidden on screen or not.
DialogResult entry_result(const EntryWidgets& widgets, int response);

ExitStatus run_entry_dialog(const DialogOptions& options);

}  // namespace qor
