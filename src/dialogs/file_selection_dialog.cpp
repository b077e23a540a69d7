#include "dialogs/file_selection_dialog.h"

#include "dialogs/builtin_texts.h"
#include "dialogs/window.h"
#include "screen/work_area.h"
#include "text/displayable.h"
#include "text/lines.h"

#include <glibmm/convert.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtk/gtk.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/filefilter.h>
#include <gtkmm/messagedialog.h>

#include <algorithm>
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

// The size the script asked for, put back on the window whenever the chooser puts its own there.
struct AskedSize {
    GtkWindow* window = nullptr;
    int width = -1;
    int height = -1;
};

void put_back_asked_size(GtkWidget* chooser, gpointer data)
{
    const auto* asked = static_cast<const AskedSize*>(data);
    // The chooser reports again while it is being taken apart, when the size no longer matters and
    // measuring the window would reach widgets already destroyed.
    if (gtk_widget_in_destruction(chooser) || gtk_widget_in_destruction(GTK_WIDGET(asked->window)))
        return;
    int width = 0, height = 0;
    gtk_window_get_size(asked->window, &width, &height);
    gtk_window_resize(asked->window, asked->width > 0 ? asked->width : width,
                      asked->height > 0 ? asked->height : height);
}

// Every widget inside the given one, internal children too, that the test picks, depth first.
void collect_widgets(GtkWidget* widget, bool (*picks)(GtkWidget*), std::vector<GtkWidget*>& found)
{
    if (picks(widget))
        found.push_back(widget);
    if (!GTK_IS_CONTAINER(widget))
        return;
    struct Walk {
        bool (*picks)(GtkWidget*);
        std::vector<GtkWidget*>* found;
    } walk{picks, &found};
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget* child, gpointer data) {
            const auto* walk = static_cast<const Walk*>(data);
            collect_widgets(child, walk->picks, *walk->found);
        },
        &walk);
}

std::vector<GtkWidget*> widgets_in(Gtk::Widget& top, bool (*picks)(GtkWidget*))
{
    std::vector<GtkWidget*> found;
    collect_widgets(top.gobj(), picks, found);
    return found;
}

GtkWidget* chooser_widget_in(Gtk::Widget& top)
{
    const std::vector<GtkWidget*> found =
        widgets_in(top, [](GtkWidget* widget) -> bool { return GTK_IS_FILE_CHOOSER_WIDGET(widget); });
    return found.empty() ? nullptr : found.front();
}

// WORKAROUND: GTK's file chooser dialog puts a size of its own on the window (remembered, or worked out from
// the font: 1096 by 822 here, more than a small screen holds) each time its chooser reports a new default
// size through a signal of its own: before the window is realized, and again while it is being mapped, after
// the window has been placed for the size then in force. Putting the size asked for back each time, rather
// than once the window is mapped, means the window is centred for the size it shows.
void keep_asked_size(Gtk::FileChooserDialog& dialog)
{
    const char* const signal = "default-size-changed";
    GtkWidget* chooser = chooser_widget_in(dialog);
    if (chooser == nullptr || g_signal_lookup(signal, G_OBJECT_TYPE(chooser)) == 0)
        return;
    auto* asked = new AskedSize{GTK_WINDOW(dialog.gobj())};
    dialog.get_default_size(asked->width, asked->height);
    g_signal_connect_data(
        chooser, signal, G_CALLBACK(put_back_asked_size), asked,
        [](gpointer data, GClosure*) { delete static_cast<AskedSize*>(data); }, G_CONNECT_AFTER);
}

// Where GTK puts a window it centres: the middle of the work area, but inside it wherever the window fits.
int centred_at(int start, int room, int size)
{
    const int at = start + (room - size) / 2;
    return size <= room ? std::clamp(at, start, start + room - size) : start;
}

// The size the window had when it was last configured, and whether that size is known yet.
struct LastSize {
    bool known = false;
    int width = 0;
    int height = 0;
};

gboolean centre_again_if_grown(GtkWidget* widget, GdkEventConfigure* event, gpointer data)
{
    auto* last = static_cast<LastSize*>(data);
    const bool grew = last->known && (event->width > last->width || event->height > last->height);
    const LastSize before = *last;
    *last = LastSize{true, event->width, event->height};
    if (!grew)
        return FALSE;
    // Only growth that the chooser's own least size forced: a person who widens the window by an edge moves
    // nothing but that edge.
    GtkRequisition least{};
    gtk_widget_get_preferred_size(widget, &least, nullptr);
    if (event->width > least.width && event->height > least.height)
        return FALSE;
    auto* window = static_cast<Gtk::Window*>(Glib::wrap(GTK_WIDGET(widget)));
    const Area area = work_area_of(*window);
    int x = 0, y = 0;
    gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
    if (x != centred_at(area.x, area.width, before.width) || y != centred_at(area.y, area.height, before.height))
        return FALSE;  // placed elsewhere, by a window manager or the person
    gtk_window_move(GTK_WINDOW(widget), centred_at(area.x, area.width, event->width),
                    centred_at(area.y, area.height, event->height));
    return FALSE;
}

// The chooser's least width follows the folder it shows, its path bar being as wide as the widest folder name
// on the path, and the folder is shown only after the window has been placed: a window at its least size then
// grows from its left edge, off centre and, for a long name, off the screen. A window still where it was
// centred is centred again for the size it grows to; one that has been moved stays where it was put.
void centre_again_as_it_grows(Gtk::FileChooserDialog& dialog)
{
    g_signal_connect_data(
        dialog.gobj(), "configure-event", G_CALLBACK(centre_again_if_grown), new LastSize{},
        [](gpointer data, GClosure*) { delete static_cast<LastSize*>(data); }, GConnectFlags(0));
}

// A work area smaller than the least size of the chooser (a small screen at a large scale) would leave part of
// it off the screen, the buttons with it: the chooser is then shown in a scrolled area of the size that fits.
void scroll_chooser_within_work_area(Gtk::FileChooserDialog& dialog)
{
    GtkWidget* chooser = chooser_widget_in(dialog);
    GtkWidget* box = chooser != nullptr ? gtk_widget_get_parent(chooser) : nullptr;
    if (box == nullptr || !GTK_IS_BOX(box))
        return;
    const Area limits = limits_within(work_area_of(dialog));
    int least_width = 0;
    int least_height = 0;
    gtk_widget_get_preferred_width(GTK_WIDGET(dialog.gobj()), &least_width, nullptr);
    gtk_widget_get_preferred_height(GTK_WIDGET(dialog.gobj()), &least_height, nullptr);
    if (least_width <= limits.width && least_height <= limits.height)
        return;
    g_object_ref(chooser);
    gtk_container_remove(GTK_CONTAINER(box), chooser);
    GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_container_add(GTK_CONTAINER(scroller), chooser);
    g_object_unref(chooser);
    gtk_box_pack_start(GTK_BOX(box), scroller, TRUE, TRUE, 0);
    gtk_box_reorder_child(GTK_BOX(box), scroller, 0);
    gtk_widget_show_all(scroller);
}

// The path to save to with the script's own bytes for the name, when the user left the name field as it
// was given and the toolkit's path, made from the shown text, differs from it.
std::optional<std::string> path_with_given_name(const FileSelectionDialog& dialog)
{
    if (!dialog.given_name || dialog.get_action() != Gtk::FILE_CHOOSER_ACTION_SAVE)
        return std::nullopt;
    // Byte for byte: Glib::ustring's own comparison collates.
    if (dialog.get_current_name().raw() != dialog.given_name->shown.raw())
        return std::nullopt;
    const std::string chosen = dialog.get_filename();
    if (chosen.empty())
        return std::nullopt;
    std::string path = Glib::build_filename(Glib::path_get_dirname(chosen), dialog.given_name->bytes);
    if (path == chosen)
        return std::nullopt;
    return path;
}

bool is_present(const std::string& path)
{
    return Glib::file_test(path, Glib::FILE_TEST_EXISTS) || Glib::file_test(path, Glib::FILE_TEST_IS_SYMLINK);
}

// The toolkit's own words, in the user's language, for the question it asks itself.
Glib::ustring toolkit_text(const char* text)
{
    return g_dgettext(toolkit_text_domain, text);
}

Glib::ustring with_name(const Glib::ustring& format, const Glib::ustring& name)
{
    std::string text = format.raw();
    if (const std::size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, name.raw());
    return text;
}

// The question the toolkit asks before it replaces a file, asked here about the file the answer names.
bool replace_confirmed(Gtk::FileChooserDialog& dialog, const GivenName& name, const std::string& path)
{
    Gtk::MessageDialog question(
        dialog, with_name(toolkit_text("A file named “%s” already exists.  Do you want to replace it?"), name.shown),
        false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_NONE, true);
    question.set_secondary_text(
        with_name(toolkit_text("The file already exists in “%s”.  Replacing it will overwrite its contents."),
                  Glib::filename_display_basename(Glib::path_get_dirname(path))));
    question.add_button(toolkit_text("_Cancel"), Gtk::RESPONSE_CANCEL);
    question.add_button(toolkit_text("_Replace"), Gtk::RESPONSE_ACCEPT);
    question.set_default_response(Gtk::RESPONSE_ACCEPT);
    return question.run() == Gtk::RESPONSE_ACCEPT;
}

// NOTE: the toolkit asks before replacing a file only about the path it makes from the shown text; for a
// name kept with bytes of its own, that is another file. The question is asked here about the kept one,
// unless the toolkit has asked already (its path exists too). Connected before the run's own handler, so
// that a declined question stops the acceptance before the run sees it.
void confirm_replacing_given_name(FileSelectionDialog& dialog)
{
    dialog.signal_response().connect(
        [&dialog](int response) {
            if (status_for_response(response) != ExitStatus::Ok || !dialog.get_do_overwrite_confirmation())
                return;
            const std::optional<std::string> path = path_with_given_name(dialog);
            if (!path || !is_present(*path) || is_present(dialog.get_filename()))
                return;
            if (!replace_confirmed(dialog, *dialog.given_name, *path))
                g_signal_stop_emission_by_name(dialog.gobj(), "response");
        },
        false);
}

gboolean refuse_completing_given_name(GtkEntryCompletion* completion, gchar*, gpointer data)
{
    const auto* dialog = static_cast<const FileSelectionDialog*>(data);
    GtkWidget* entry = gtk_entry_completion_get_entry(completion);
    const std::string& given = dialog->given_name ? dialog->given_name->shown.raw() : std::string();
    return entry != nullptr && GTK_IS_ENTRY(entry) && given == gtk_entry_get_text(GTK_ENTRY(entry));
}

// WORKAROUND: the toolkit completes the text of the chooser's name field from the names in its folder once it
// has read the folder, if the field has the keyboard focus by then, and it does so even for saving, where it
// does not complete as one types. A folder read after the window has taken the focus (a large one, a loaded
// machine) turned the name the script gave into another file's: "report.txt" into "report.txt.bak", a name
// that is not UTF-8 into the toolkit's listing of it, "... (invalid encoding)"; the answer and the question
// about replacing a file were then about a file the user never named. An empty field was filled the same way
// when the folder showed one file only (a filter that leaves one): Return then saved over it. The name stays
// as given, or empty, until the user changes it; what the user types is completed as the toolkit does (Tab).
void keep_given_name_as_given(FileSelectionDialog& dialog)
{
    if (!dialog.given_name && dialog.get_action() != Gtk::FILE_CHOOSER_ACTION_SAVE)
        return;
    const auto completes = [](GtkWidget* widget) -> bool {
        return GTK_IS_ENTRY(widget) && gtk_entry_get_completion(GTK_ENTRY(widget)) != nullptr;
    };
    for (GtkWidget* entry : widgets_in(dialog, completes))
        g_signal_connect(gtk_entry_get_completion(GTK_ENTRY(entry)), "insert-prefix",
                         G_CALLBACK(refuse_completing_given_name), &dialog);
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

void add_file_filter(Gtk::FileChooser& chooser, const Glib::ustring& value, bool make_current, int max_lines)
{
    const FileFilterSpec spec = parse_file_filter(value);
    const Glib::RefPtr<Gtk::FileFilter> filter = Gtk::FileFilter::create();
    // The chooser shows the name in its list of filters.
    const Glib::ustring name = displayable_text(spec.name);
    filter->set_name(max_lines > 0 ? first_lines(name, max_lines) : name);
    for (const std::string& pattern : spec.patterns)
        filter->add_pattern(pattern);
    chooser.add_filter(filter);
    if (make_current)
        chooser.set_filter(filter);
}

std::optional<GivenName> preselect_path(Gtk::FileChooser& chooser, const Glib::ustring& filename, bool save)
{
    std::string path = filename.raw();
    if (!Glib::path_is_absolute(path))
        path = Glib::build_filename(Glib::get_current_dir(), path);
    if (Glib::file_test(path, Glib::FILE_TEST_IS_DIR)) {
        chooser.set_current_folder(path);
    } else if (save) {
        chooser.set_current_folder(Glib::path_get_dirname(path));
        GivenName name{Glib::path_get_basename(path)};
        name.shown = name_for_entry(name.bytes);
        chooser.set_current_name(name.shown);
        return name;
    } else {
        chooser.set_filename(path);
    }
    return std::nullopt;
}

namespace {

void add_file_filters(Gtk::FileChooser& chooser, const std::vector<Glib::ustring>& values, int max_lines)
{
    bool first = true;
    for (const Glib::ustring& value : values) {
        add_file_filter(chooser, value, first, max_lines);
        first = false;
    }
}

// A filter's name shows the lines that the chooser leaves of the work area's height once every name shows one,
// and no more than half of it holds: the chooser's own controls are what a user needs on the screen.
void add_file_filters(FileSelectionDialog& dialog, const std::vector<Glib::ustring>& values)
{
    const bool one_line_each = std::none_of(values.begin(), values.end(), [](const Glib::ustring& value) {
        return exceeds_lines(displayable_text(parse_file_filter(value).name), 1);
    });
    if (one_line_each) {
        add_file_filters(dialog, values, 0);
        return;
    }
    add_file_filters(dialog, values, 1);
    int least = 0;
    int natural = 0;
    dialog.get_preferred_height(least, natural);
    for (const Glib::RefPtr<Gtk::FileFilter>& filter : dialog.list_filters())
        dialog.remove_filter(filter);
    const int room = limits_within(work_area_of(dialog)).height - least;
    HalfScreenLines half(dialog, dialog);
    add_file_filters(dialog, values, std::clamp(1 + room / line_height(dialog), 1, half.count()));
}

}  // namespace

std::unique_ptr<FileSelectionDialog> build_file_selection_dialog(const DialogOptions& options)
{
    // The toolkit takes a chooser's action only when it is constructed.
    auto built = std::make_unique<FileSelectionDialog>(file_chooser_action(options));
    FileSelectionDialog& dialog = *built;
    setup_window(dialog, options, options.save ? DefaultTitle::SelectFileToSave : DefaultTitle::SelectFile);
    if (options.width <= 0 && options.height <= 0)
        set_fallback_size(dialog, 800, 500);
    keep_asked_size(dialog);
    centre_again_as_it_grows(dialog);
    add_cancel_ok_buttons(dialog, options, options.save ? DefaultButton::Save : DefaultButton::Open);
    scroll_chooser_within_work_area(dialog);
    dialog.set_select_multiple(options.multiple && !options.save);
    dialog.set_do_overwrite_confirmation(options.confirm_overwrite);
    add_file_filters(dialog, options.file_filters);
    if (!options.filename.empty())
        dialog.given_name = preselect_path(dialog, options.filename, options.save);
    keep_given_name_as_given(dialog);
    confirm_replacing_given_name(dialog);
    return built;
}

DialogResult file_selection_result(const FileSelectionDialog& dialog, const Glib::ustring& separator, int response)
{
    const ExitStatus status = status_for_response(response);
    if (status != ExitStatus::Ok)
        return DialogResult{status};
    if (std::optional<std::string> path = path_with_given_name(dialog))
        return DialogResult{status, std::move(*path)};
    const std::vector<std::string> paths = dialog.get_filenames();
    if (paths.empty())
        return DialogResult{ExitStatus::Cancel};
    return DialogResult{status, join_with_separator(paths, separator)};
}

ExitStatus run_file_selection_dialog(const DialogOptions& options)
{
    const std::unique_ptr<FileSelectionDialog> dialog = build_file_selection_dialog(options);
    return print_answer(file_selection_result(*dialog, options.separator, show_and_run(*dialog, options)));
}

}  // namespace qor
