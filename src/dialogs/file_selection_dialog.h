#pragma once

#include "cli/dialog_options.h"
#include "dialogs/answer.h"

#include <gtkmm/enums.h>
#include <gtkmm/filechooser.h>

#include <memory>
#include <string>
#include <vector>

namespace Gtk {
class FileChooserDialog;
}

namespace qor {

// Open or save, files or folders, as --save and --directory ask.
Gtk::FileChooserAction file_chooser_action(const DialogOptions& options);

// A --file-filter value, "NAME" or "NAME | PATTERN PATTERN...", taken apart: its display name and its
// name patterns ("*" when it names none).
struct FileFilterSpec {
    std::string name{};
    std::vector<std::string> patterns{};
};
FileFilterSpec parse_file_filter(const Glib::ustring& value);

// The filter of one --file-filter value, added to the chooser.
void add_file_filter(Gtk::FileChooser& chooser, const Glib::ustring& value, bool make_current);

// Points the chooser at a --filename path: a folder to open, a name to save, or a file to select.
void preselect_path(Gtk::FileChooser& chooser, const Glib::ustring& filename, bool save);

// The chooser the options ask for, complete with buttons, filters and start path, ready to run.
std::unique_ptr<Gtk::FileChooserDialog> build_file_selection_dialog(const DialogOptions& options);

// The chosen paths, byte for byte, joined by the separator; accepting with nothing chosen declines.
DialogResult file_selection_result(const Gtk::FileChooser& chooser, const Glib::ustring& separator, int response);

ExitStatus run_file_selection_dialog(const DialogOptions& options);

}  // namespace qor
