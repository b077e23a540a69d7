#include "dialogs/entry_dialog.h"

#include "dialogs/window.h"
#include "text/accessible_name.h"
#include "text/displayable.h"

#include <gtkmm/box.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>

#include <string>

namespace qor {

std::optional<std::string> entry_text_fault(const DialogOptions& options)
{
    // What the field has to hold is the shown form, in which each stray byte takes three.
    const std::size_t given = options.entry_text.bytes();
    const std::size_t shown = displayable_text(options.entry_text.raw()).bytes();
    if (shown <= entry_text_limit)
        return std::nullopt;
    std::string fault =
        "--entry-text is longer than the " + std::to_string(entry_text_limit) + " bytes the field can hold";
    if (shown > given)
        fault += ": it shows each of the " + std::to_string((shown - given) / 2) +
                 " bytes that are not UTF-8 as a character of 3 bytes";
    return fault;
}

EntryWidgets build_entry_dialog(Gtk::Dialog& dialog, const DialogOptions& options)
{
    setup_window(dialog, options, DefaultTitle::AddEntry);
    dialog.set_resizable(false);
    Gtk::Label* label = setup_content_area(dialog, options);

    auto* entry = Gtk::manage(new Gtk::Entry());
    name_after_label(*entry, label);
    const Glib::ustring shown = displayable_text(options.entry_text.raw());
    entry->set_text(shown);
    entry->set_visibility(!options.hide_text);
    entry->set_activates_default(true);
    dialog.get_content_area()->pack_start(*entry, Gtk::PACK_SHRINK, 0);

    add_cancel_ok_buttons(dialog, options);
    return EntryWidgets{entry, options.entry_text.raw(), shown.raw()};
}

DialogResult entry_result(const EntryWidgets& widgets, int response)
{
    const ExitStatus status = status_for_response(response);
    if (status != ExitStatus::Ok)
        return DialogResult{status};
    std::string text = widgets.entry->get_text().raw();
    if (text == widgets.shown_text)
        return DialogResult{status, widgets.given_text};
    return DialogResult{status, std::move(text)};
}

ExitStatus run_entry_dialog(const DialogOptions& options)
{
    Gtk::Dialog dialog;
    const EntryWidgets widgets = build_entry_dialog(dialog, options);
    return print_answer(entry_result(widgets, show_and_run(dialog, options)));
}

}  // namespace qor
