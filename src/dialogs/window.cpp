#include "dialogs/window.h"

#include "dialogs/answer.h"
#include "dialogs/text.h"

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/dialog.h>
#include <gtkmm/window.h>

namespace qor {
namespace {

// The same air around every dialog's own widget and between it and the --text label.
constexpr int content_spacing = 12;
constexpr int content_border = 12;

}  // namespace

void setup_window(Gtk::Window& window, const DialogOptions& options, const char* default_title)
{
    window.set_title(options.title.empty() ? Glib::ustring(default_title) : options.title);
    if (options.width > 0 || options.height > 0)
        window.set_default_size(options.width, options.height);
    window.set_position(Gtk::WIN_POS_CENTER);
}

Gtk::Label* setup_content_area(Gtk::Dialog& dialog, const DialogOptions& options)
{
    Gtk::Box& content = *dialog.get_content_area();
    content.set_spacing(content_spacing);
    content.set_border_width(content_border);
    return add_text_label(options, content);
}

Glib::ustring button_label(const Glib::ustring& option_value, const char* default_label)
{
    return option_value.empty() ? Glib::ustring(default_label) : option_value;
}

void add_cancel_ok_buttons(Gtk::Dialog& dialog, const DialogOptions& options, const char* ok_default)
{
    dialog.add_button(button_label(options.cancel_label, "_Cancel"), Gtk::RESPONSE_CANCEL);
    dialog.add_button(button_label(options.ok_label, ok_default), Gtk::RESPONSE_OK);
    dialog.set_default_response(Gtk::RESPONSE_OK);
}

void arm_timeout(Gtk::Dialog& dialog, const DialogOptions& options)
{
    if (options.timeout <= 0)
        return;
    // Bound to the dialog as a trackable, so the timer dies with the dialog and can never reach a dead one.
    Glib::signal_timeout().connect_seconds_once(
        sigc::bind(sigc::mem_fun(dialog, &Gtk::Dialog::response), timeout_response),
        static_cast<unsigned int>(options.timeout));
}

int show_and_run(Gtk::Dialog& dialog, const DialogOptions& options)
{
    arm_timeout(dialog, options);
    dialog.show_all();
    dialog.present();
    return dialog.run();
}

}  // namespace qor
