#pragma once

#include "cli/dialog_options.h"
#include "dialogs/answer.h"
#include "text/lines.h"

#include <gtkmm/enums.h>
#include <gtkmm/filechooser.h>
#include <gtkmm/filechooserdialog.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// The filter of one --file-filter value, added to the chooser; its name shows as many of its lines as
// max_lines, all of them when it is 0.
void add_file_filter(Gtk::FileChooser& chooser, const Glib::ustring& value, bool make_current, int max_lines = 0);

// A name put into the chooser's name field: the bytes the script gave, and the text the field shows for
// them, which differs where the bytes are not UTF-8.
struct GivenName {
    std::string bytes{};
    Glib::ustring shown{};
};

// Points the chooser at a --filename path: a folder to open, a name to save, or a file to select. Returns
// the name it put into the name field, if it put one there.
std::optional<GivenName> preselect_path(Gtk::FileChooser& chooser, const Glib::ustring& filename, bool save);

// The chooser remembers the name it was given to save under: the toolkit makes its path from the text the
// field shows, so a name that is not UTF-8 would come back changed even when the user left it alone.
class FileSelectionDialog : public Gtk::FileChooserDialog {
public:
    explicit FileSelectionDialog(Gtk::FileChooserAction action) : Gtk::FileChooserDialog("", action) {}

    std::optional<GivenName> given_name{};
};

// The chooser the options ask for, complete with buttons, filters and start path, ready to run.
std::unique_ptr<FileSelectionDialog> build_file_selection_dialog(const DialogOptions& options);

// The chosen paths, byte for byte, joined by the separator; accepting with nothing chosen declines. A save
// name the user did not change comes back with the bytes the script gave.
DialogResult file_selection_result(const FileSelectionDialog& dialog, const Glib::ustring& separator, int response);

ExitStatus run_file_selection_dialog(const DialogOptions& options);

}  // namespace qor
