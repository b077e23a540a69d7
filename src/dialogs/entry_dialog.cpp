#include "dialogs/entry_dialog.h"

#include <glib.h>
#include <gtkmm/box.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>

#include <string>

namespace qor {
namespace {

// A text field holds UTF-8 only; bytes that are not UTF-8 would reach Pango and make it complain, so they are
// shown (and answered) as replacement characters instead.
Glib::ustring valid_text(const Glib::ustring& text)
{
    if (text.validate())
        return text;
    gchar* made_valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.bytes()));
    Glib::ustring result(made_valid);
    g_free(made_valid);
    return result;
}

}  // namespace

EntryWidgets build_entry_dialog(Gtk::Dialog& dialog, const DialogOptions& options)
{
    setup_window(dialog, options, "Add a new entry");
    dialog.set_resizable(false);
    Gtk::Box& content = *dialog.get_content_area();
    content.set_spacing(12);
    content.set_border_width(12);
    Gtk::Label* label = add_text_label(options, content);

    auto* entry = Gtk::manage(new Gtk::Entry());
    name_after_label(*entry, label);
    entry->set_text(valid_text(options.entry_text));
    entry->set_visibility(!options.hide_text);
    entry->set_activates_default(true);
    content.pack_start(*entry, Gtk::PACK_SHRINK, 0);

    add_cancel_ok_buttons(dialog, options);
    return EntryWidgets{entry};
}

DialogResult entry_result(const EntryWidgets& widgets, int response)
{
    const ExitStatus status = status_for_response(response);
    if (status != ExitStatus::Ok)
        return DialogResult{status};
    return DialogResult{status, widgets.entry->get_text().raw()};
}

ExitStatus run_entry_dialog(const DialogOptions& options)
{
    Gtk::Dialog dialog;
    const EntryWidgets widgets = build_entry_dialog(dialog, options);
    return print_answer(entry_result(widgets, show_and_run(dialog, options)));
}

}  // namespace qor
