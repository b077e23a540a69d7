#pragma once

#include "cli/dialog_options.h"
#include "dialogs/answer.h"

#include <cstddef>
#include <optional>
#include <string>

namespace Gtk {
class Dialog;
class Entry;
}  // namespace Gtk

namespace qor {

// The most bytes of UTF-8 the toolkit's entry holds; it drops whatever is set beyond them without a word.
constexpr std::size_t entry_text_limit = 65534;

struct EntryWidgets {
    Gtk::Entry* entry = nullptr;
    // The --entry-text bytes, the answer for as long as the field still holds shown_text, what it was given
    // for them.
    std::string given_text{};
    std::string shown_text{};
};

// Why the field cannot start with the --entry-text, or nothing when it can.
std::optional<std::string> entry_text_fault(const DialogOptions& options);

// The --entry-text must have passed entry_text_fault.
EntryWidgets build_entry_dialog(Gtk::Dialog& dialog, const DialogOptions& options);

// The field's text is the answer on acceptance, hidden on screen or not; an initial text the user left alone
// comes back byte for byte, also where it is not UTF-8 and the field shows replacement characters.
DialogResult entry_result(const EntryWidgets& widgets, int response);

// The options must have passed entry_text_fault, as the driver sees to.
ExitStatus run_entry_dialog(const DialogOptions& options);

}  // namespace qor
