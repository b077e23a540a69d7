#include "dialogs/window.h"

#include "desktop/entrance.h"
#include "desktop/title_bar.h"
#include "dialogs/answer.h"
#include "screen/work_area.h"
#include "text/accessible_name.h"
#include "text/displayable.h"
#include "text/label.h"
#include "text/lines.h"
#include "text/long_text.h"

#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <optional>

namespace qor {
namespace {

// The same air around every dialog's own widget and between it and the --text label.
constexpr int content_spacing = 12;
constexpr int content_border = 12;
// GDK's limit for a native window's side.
constexpr int largest_window_side = 32767;

// Windows that a dialog opens over itself, such as the question the file chooser asks before it replaces
// a file, run their own nested loop: until they are gone, the dialog's run cannot return.
void close_windows_over(Gtk::Window& window)
{
    for (Gtk::Window* other : Gtk::Window::list_toplevels()) {
        if (other == &window || other->get_transient_for() != &window)
            continue;
        close_windows_over(*other);
        if (GTK_IS_DIALOG(other->gobj()))
            gtk_dialog_response(GTK_DIALOG(other->gobj()), GTK_RESPONSE_DELETE_EVENT);
        else
            other->close();
    }
}

void time_out(Gtk::Dialog& dialog)
{
    close_windows_over(dialog);
    dialog.response(timeout_response);
}

}  // namespace

void setup_window(Gtk::Window& window, const DialogOptions& options, DefaultTitle default_title)
{
    window.set_title(options.title.empty() ? Glib::ustring(shown_text(default_title))
                                           : displayable_text(options.title.raw()));
    // The toolkit refuses a size below -1 (with a critical, keeping its own) and clamps one above what a
    // native window can be (with a warning): the same window, without the noise on standard error.
    const bool refused = options.width < -1 || options.height < -1;
    if ((options.width > 0 || options.height > 0) && !refused)
        window.set_default_size(std::min(options.width, largest_window_side),
                                std::min(options.height, largest_window_side));
    window.set_position(Gtk::WIN_POS_CENTER);
}

void widen_to_title(Gtk::Window& window)
{
    int default_width = -1;
    int default_height = -1;
    window.get_default_size(default_width, default_height);
    // A default width is the width of a window that can be resized, and the least width of one that cannot.
    const bool sized_by_content = default_width <= 0 || !window.get_resizable();
    int natural = 0;
    if (sized_by_content) {
        int minimum = 0;
        window.get_preferred_width(minimum, natural);
    }
    const auto wide_enough = [&](int needed) {
        return default_width >= needed || (sized_by_content && natural >= needed);
    };
    // Most dialogs are wider than their title: the title's own face need not be loaded to know that.
    const int bound = title_bar_width_bound(window.gobj());
    if (bound <= 0 || wide_enough(bound) || !title_bar_drawn(window.gobj()))
        return;
    const int needed = title_bar_width(window.gobj());
    if (wide_enough(needed))
        return;
    // A work area holds at least half of its monitor's width; below that, the work area (a few round trips to
    // the display) need not be asked.
    const std::optional<Area> least = least_work_area(window);
    if ((least && needed < least->width) || needed < work_area_of(window).width)
        window.set_default_size(needed, default_height);
}

Gtk::Label* setup_content_area(Gtk::Dialog& dialog, const DialogOptions& options)
{
    Gtk::Box& content = *dialog.get_content_area();
    content.set_spacing(content_spacing);
    content.set_border_width(content_border);
    return add_text_label(options, content);
}

Glib::ustring button_label(const Glib::ustring& option_value, DefaultButton default_label)
{
    return option_value.empty() ? Glib::ustring(shown_text(default_label)) : displayable_text(option_value.raw());
}

Gtk::Button* add_dialog_button(Gtk::Dialog& dialog, const Glib::ustring& label, int response)
{
    HalfScreenLines lines(dialog, dialog);
    if (!lines.exceeded_by(label))
        return dialog.add_button(label, response);
    Gtk::Button* button = dialog.add_button(lines.of(label), response);
    name_after_mnemonic_label(*button, label);
    return button;
}

void add_cancel_ok_buttons(Gtk::Dialog& dialog, const DialogOptions& options, DefaultButton ok_default)
{
    add_dialog_button(dialog, button_label(options.cancel_label, DefaultButton::Cancel), Gtk::RESPONSE_CANCEL);
    add_dialog_button(dialog, button_label(options.ok_label, ok_default), Gtk::RESPONSE_OK);
    dialog.set_default_response(Gtk::RESPONSE_OK);
}

void arm_timeout(Gtk::Dialog& dialog, const DialogOptions& options)
{
    if (options.timeout <= 0)
        return;
    // Tracking the dialog (a sigc::trackable), so the timer dies with the dialog and can never reach a dead one.
    Glib::signal_timeout().connect_seconds_once(sigc::bind(sigc::ptr_fun(&time_out), sigc::ref(dialog)),
                                                static_cast<unsigned int>(options.timeout));
}

int show_and_run(Gtk::Dialog& dialog, const DialogOptions& options)
{
    arm_timeout(dialog, options);
    // The content is shown first, so that a text too large for the screen is found before the window takes its
    // size from it.
    if (Gtk::Widget* content = dialog.get_child())
        content->show_all();
    fit_texts_to_screen(dialog);
    // Before the title is measured: what the entrance asks the display carries the question whether a window
    // manager draws the title, without a wait of its own.
    const DialogEntrance entrance(GTK_WINDOW(dialog.gobj()));
    widen_to_title(dialog);
    centre_within_work_area(dialog);
    // Before the first map: window managers read the state there (the run would set it only once shown).
    dialog.set_modal(true);
    dialog.show_all();
    dialog.present();
    return dialog.run();
}

}  // namespace qor
