#include "dialogs/file_selection_dialog.h"

#include "dialogs/window.h"

#include <glibmm/convert.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/filefilter.h>

#include <string>
#include <vector>

namespace qor {
namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

bool is_white_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string trim_blanks(const std::string& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && is_blank(text[begin]))
        ++begin;
    while (end > begin && is_blank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

std::vector<std::string> split_words(const std::string& text)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_white_space(text[i]))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && !is_white_space(text[i]))
            ++i;
        if (i > start)
            words.push_back(text.substr(start, i - start));
    }
    return words;
}

// The name field is UTF-8 text; a file name in the file system's encoding is converted for it, and a name that
// cannot be converted is shown in its displayable form rather than handed to the toolkit as broken text.
Glib::ustring name_for_entry(const std::string& basename)
{
    try {
        return Glib::filename_to_utf8(basename);
    } catch (const Glib::ConvertError&) {
        return Glib::filename_display_name(basename);
    }
}

}  // namespace

Gtk::FileChooserAction file_chooser_action(const DialogOptions& options)
{
    if (options.save)
        return options.directory ? Gtk::FILE_CHOOSER_ACTION_CREATE_FOLDER : Gtk::FILE_CHOOSER_ACTION_SAVE;
    return options.directory ? Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER : Gtk::FILE_CHOOSER_ACTION_OPEN;
}

FileFilterSpec parse_file_filter(const Glib::ustring& value)
{
    // Byte-wise on purpose: the bar, blanks and white space never occur inside a multi-byte UTF-8 sequence.
    const std::string& text = value.raw();
    const std::size_t bar = text.find('|');
    const std::string name_part = bar == std::string::npos ? text : text.substr(0, bar);
    const std::string pattern_text = bar == std::string::npos ? std::string() : text.substr(bar + 1);

    FileFilterSpec spec;
    const std::string name = trim_blanks(name_part);
    spec.name = name.empty() ? text : name;
    spec.patterns = split_words(pattern_text);
    if (spec.patterns.empty())
        spec.patterns.emplace_back("*");
    return spec;
}

void add_file_filter(Gtk::FileChooser& chooser, const Glib::ustring& value, bool make_current)
{
    const FileFilterSpec spec = parse_file_filter(value);
    const Glib::RefPtr<Gtk::FileFilter> filter = Gtk::FileFilter::create();
    filter->set_name(spec.name);
    for (const std::string& pattern : spec.patterns)
        filter->add_pattern(pattern);
    chooser.add_filter(filter);
    if (make_current)
        chooser.set_filter(filter);
}

void preselect_path(Gtk::FileChooser& chooser, const Glib::ustring& filename, bool save)
{
    std::string path = filename.raw();
    if (!Glib::path_is_absolute(path))
        path = Glib::build_filename(Glib::get_current_dir(), path);
    if (Glib::file_test(path, Glib::FILE_TEST_IS_DIR)) {
        chooser.set_current_folder(path);
    } else if (save) {
        chooser.set_current_folder(Glib::path_get_dirname(path));
        chooser.set_current_name(name_for_entry(Glib::path_get_basename(path)));
    } else {
        chooser.set_filename(path);
    }
}

std::unique_ptr<Gtk::FileChooserDialog> build_file_selection_dialog(const DialogOptions& options)
{
    // The toolkit takes a chooser's action only when it is constructed.
    auto built = std::make_unique<Gtk::FileChooserDialog>("", file_chooser_action(options));
    Gtk::FileChooserDialog& dialog = *built;
    setup_window(dialog, options, options.save ? "Select a file to save" : "Select a file");
    if (options.width <= 0 && options.height <= 0)
        dialog.set_default_size(800, 500);
    // WORKAROUND: when it is mapped, GTK's file chooser dialog replaces the default size with one of its
    // own (remembered, or worked out from the font: 1096 by 822 here, more than a small screen holds); the
    // size asked for is put back at that moment.
    int width = -1, height = -1;
    dialog.get_default_size(width, height);
    dialog.signal_map().connect([&dialog, width, height] {
        int current_width = 0, current_height = 0;
        dialog.get_size(current_width, current_height);
        dialog.resize(width > 0 ? width : current_width, height > 0 ? height : current_height);
    });
    add_cancel_ok_buttons(dialog, options, options.save ? "_Save" : "_Open");
    dialog.set_select_multiple(options.multiple && !options.save);
    dialog.set_do_overwrite_confirmation(options.confirm_overwrite);
    bool first = true;
    for (const Glib::ustring& value : options.file_filters) {
        add_file_filter(dialog, value, first);
        first = false;
    }
    if (!options.filename.empty())
        preselect_path(dialog, options.filename, options.save);
    return built;
}

DialogResult file_selection_result(const Gtk::FileChooser& chooser, const Glib::ustring& separator, int response)
{
    const ExitStatus status = status_for_response(response);
    if (status != ExitStatus::Ok)
        return DialogResult{status};
    const std::vector<std::string> paths = chooser.get_filenames();
    if (paths.empty())
        return DialogResult{ExitStatus::Cancel};
    return DialogResult{status, join_with_separator(paths, separator)};
}

ExitStatus run_file_selection_dialog(const DialogOptions& options)
{
    const std::unique_ptr<Gtk::FileChooserDialog> dialog = build_file_selection_dialog(options);
    return print_answer(file_selection_result(*dialog, options.separator, show_and_run(*dialog, options)));
}

}  // namespace qor
