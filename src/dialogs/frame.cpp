/*
 * Holds the steps that dialogs share from window setup to exit status. A dialog titles its window,
 * packs its text label and buttons, then hands itself to show_and_run, which blocks until a
 * response id comes back. status_for_response turns that id into an exit status, and print_answer
 * writes the answer and gives the final status. Nothing is kept here between calls: state lives in
 * the widgets and the options passed in.
 */
#include "dialogs/frame.h"

#include <atkmm/object.h>
#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/container.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>
#include <pango/pango.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qor {

// The toolkit's predefined response ids are negative, so the positive timeout_response cannot
// collide with them.
ExitStatus status_for_response(int response)
{
    switch (response) {
    case Gtk::RESPONSE_OK:
    case Gtk::RESPONSE_YES:
        return ExitStatus::Ok;
    case timeout_response:
        return ExitStatus::Timeout;
    default:
        return ExitStatus::Cancel;
    }
}

void setup_window(Gtk::Window& window, const DialogOptions& options, const char* default_title)
{
    window.set_title(options.title.empty() ? Glib::ustring(default_title) : options.title);
    if (options.width > 0 || options.height > 0)
        window.set_default_size(options.width, options.height);
    window.set_position(Gtk::WIN_POS_CENTER);
}

// One pass, left to right, with each escape consumed whole: backslash, backslash, n becomes a
// backslash and the letter n, not a newline.
Glib::ustring unescape_text(const Glib::ustring& text)
{
    // Byte-wise on purpose: a backslash never occurs inside a multi-byte UTF-8 sequence.
    const std::string& bytes = text.raw();
    std::string result;
    result.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char byte = bytes[i];
        // A backslash that ends the text has nothing to escape and is kept.
        if (byte != '\\' || i + 1 == bytes.size()) {
            result += byte;
            continue;
        }
        switch (bytes[i + 1]) {
        case 'n':
            result += '\n';
            ++i;
            break;
        case 't':
            result += '\t';
            ++i;
            break;
        case '\\':
            result += '\\';
            ++i;
            break;
        default:
            // An unknown escape keeps its backslash; i stays put, so the next round copies the
            // character after it: \q remains \q.
            result += byte;
            break;
        }
    }
    return Glib::ustring(std::move(result));
}

bool is_valid_markup(const Glib::ustring& text)
{
    // Only the verdict is wanted, so the output pointers are null; the error is still allocated on
    // failure and has to be freed here.
    GError* error = nullptr;
    const gboolean parsed = pango_parse_markup(text.c_str(), -1, 0, nullptr, nullptr, nullptr, &error);
    if (error != nullptr)
        g_error_free(error);
    return parsed != FALSE;
}

Gtk::Label* add_text_label(const DialogOptions& options, Gtk::Box& content_area)
{
    if (options.text.empty())
        return nullptr;
    // Unescaped before the markup check, so that the string tested is the very one set_markup
    // receives. Text that does not parse, such as "a < b", is shown literally.
    const Glib::ustring text = unescape_text(options.text);
    auto* label = Gtk::manage(new Gtk::Label());
    if (!options.no_markup && is_valid_markup(text))
        label->set_markup(text);
    else
        label->set_text(text);
    label->set_xalign(0.0);
    label->set_line_wrap(!options.no_wrap);
    label->set_selectable(false);
    content_area.pack_start(*label, Gtk::PACK_SHRINK, 0);
    return label;
}

void name_after_label(Gtk::Widget& widget, Gtk::Label* label)
{
    if (label == nullptr)
        return;
    // NOTE: GTK 3 does not derive an accessible name from the label relation, so the name is set as well.
    if (label->get_mnemonic_widget() != &widget)
        label->set_mnemonic_widget(widget);
    if (const Glib::RefPtr<Atk::Object> accessible = widget.get_accessible())
        accessible->set_name(label->get_text());
}

// Recurses through nested containers, so labels at deeper levels are reached too.
void disable_label_wrap(Gtk::Container& container)
{
    for (Gtk::Widget* child : container.get_children()) {
        if (child == nullptr)
            continue;
        if (auto* label = dynamic_cast<Gtk::Label*>(child))
            label->set_line_wrap(false);
        else if (auto* inner = dynamic_cast<Gtk::Container*>(child))
            disable_label_wrap(*inner);
    }
}

void arm_timeout(Gtk::Dialog& dialog, const DialogOptions& options)
{
    // Zero or less means no timer. With 30, the dialog gets response 5 after about 30 seconds,
    // which status_for_response maps to Timeout.
    if (options.timeout <= 0)
        return;
    // Bound to the dialog as a trackable, so the timer dies with the dialog and can never reach a dead one.
    Glib::signal_timeout().connect_seconds_once(
        sigc::bind(sigc::mem_fun(dialog, &Gtk::Dialog::response), timeout_response),
        static_cast<unsigned int>(options.timeout));
}

Glib::ustring button_label(const Glib::ustring& option_value, const char* default_label)
{
    return option_value.empty() ? Glib::ustring(default_label) : option_value;
}

void add_cancel_ok_buttons(Gtk::Dialog& dialog, const DialogOptions& options, const char* ok_default)
{
    dialog.add_button(button_label(options.cancel_label, "_Cancel"), Gtk::RESPONSE_CANCEL);
    dialog.add_button(button_label(options.ok_label, ok_default), Gtk::RESPONSE_OK);
    // Has to follow the adding of OK: the toolkit looks for a button that already carries this
    // response.
    dialog.set_default_response(Gtk::RESPONSE_OK);
}

int show_and_run(Gtk::Dialog& dialog, const DialogOptions& options)
{
    arm_timeout(dialog, options);
    dialog.show_all();
    dialog.present();
    return dialog.run();
}

// Empty values keep their place: "a", "" and "c" with "|" give "a||c". No values give an empty
// string.
std::string join_with_separator(const std::vector<std::string>& values, const Glib::ustring& separator)
{
    std::string joined;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            joined += separator.raw();
        joined += values[i];
    }
    return joined;
}

ExitStatus print_answer(const DialogResult& result)
{
    // No answer prints nothing, while an empty answer still prints its newline.
    if (!result.answer)
        return result.status;
    const std::string& answer = *result.answer;
    // The flush belongs to the check, since buffered output may fail only when it is really
    // written.
    const bool written = std::fwrite(answer.data(), 1, answer.size(), stdout) == answer.size() &&
                         std::fputc('\n', stdout) != EOF && std::fflush(stdout) == 0;
    if (!written) {
        std::fprintf(stderr, "QOR-dialogs: cannot write the answer: %s\n", std::strerror(errno));
        return ExitStatus::Error;
    }
    return result.status;
}

}  // namespace qor
