#include "dialogs/entry_dialog.h"

#include "dialogs/text.h"
#include "dialogs/window.h"

#include <gtkmm/box.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>

#include <string>

namespace qor {

EntryWidgets build_entry_dialog(Gtk::Dialog& dialog, const DialogOptions& options)
{
    setup_window(dialog, options, "Add a new entry");
    dialog.set_resizable(false);
    Gtk::Label* label = setup_content_area(dialog, options);

    auto* entry = Gtk::manage(new Gtk::Entry());
    name_after_label(*entry, label);
    entry->set_text(displayable_text(options.entry_text.raw()));
    entry->set_visibility(!options.hide_text);
    entry->set_activates_default(true);
    dialog.get_content_area()->pack_start(*entry, Gtk::PACK_SHRINK, 0);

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
