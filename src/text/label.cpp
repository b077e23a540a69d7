/*
 * Puts text into GTK labels, as markup or literally, and builds the labels that dialogs show it
 * in. Text that counts as markup goes from set_label_text through hold_font_sizes to show_text_in,
 * and the label is then refitted to the screen.
 */
#include "text/label.h"

#include "text/displayable.h"
#include "text/escapes.h"
#include "text/font_sizes.h"
#include "text/label_view.h"
#include "text/long_text.h"
#include "text/markup.h"
#include "text/text_label.h"

#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/container.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

namespace qor {

void set_label_text(Gtk::Label& label, const Glib::ustring& text, bool no_markup)
{
    if (shows_as_markup(text, no_markup))
        show_text_in(label, hold_font_sizes(text, label));
    else
        label.set_text(text);
    refit_text_to_screen(label);
}

void show_text_in(Gtk::Label& label, const TextToShow& shown)
{
    // The flag decides, not what the caller asked for: held text may come back plain, and a
    // literal & or < in it would break set_markup.
    if (shown.markup)
        label.set_markup(shown.text);
    else
        label.set_text(shown.text);
}

Gtk::Label* add_text_label(const DialogOptions& options, Gtk::Box& content_area)
{
    if (options.text.empty())
        return nullptr;
    auto* label = Gtk::manage(new TextLabel());
    // Unescaping comes last and only swaps ASCII bytes for ASCII bytes, so the text stays valid
    // UTF-8.
    set_label_text(*label, unescape_text(displayable_text(options.text.raw())), options.no_markup);
    label->set_xalign(0.0);
    label->set_line_wrap(!options.no_wrap);
    let_text_outgrow_screen(*label);
    label->set_selectable(false);
    content_area.pack_start(*label, Gtk::PACK_SHRINK, 0);
    return label;
}

Gtk::Label* stand_in_for(Gtk::Label& label)
{
    auto* box = dynamic_cast<Gtk::Box*>(label.get_parent());
    // Tested before anything is created, so a refusal leaves no widget behind.
    if (box == nullptr)
        return nullptr;
    auto* stand_in = Gtk::manage(new TextLabel());
    stand_in->set_hexpand(label.get_hexpand());
    stand_in->set_vexpand(label.get_vexpand());
    stand_in->set_xalign(label.get_xalign());
    stand_in->set_yalign(label.get_yalign());
    stand_in->set_justify(label.get_justify());
    stand_in->set_line_wrap(label.get_line_wrap());
    stand_in->set_line_wrap_mode(label.get_line_wrap_mode());
    stand_in->set_ellipsize(label.get_ellipsize());
    stand_in->set_lines(label.get_lines());
    stand_in->set_width_chars(label.get_width_chars());
    stand_in->set_max_width_chars(label.get_max_width_chars());
    stand_in->set_single_line_mode(label.get_single_line_mode());
    stand_in->set_selectable(label.get_selectable());
    stand_in->set_can_focus(label.get_can_focus());
    stand_in->set_name(label.get_name());
    gtk_label_set_attributes(stand_in->gobj(), gtk_label_get_attributes(label.gobj()));
    for (const Glib::ustring& style_class : label.get_style_context()->list_classes())
        stand_in->get_style_context()->add_class(style_class);
    pack_like(*box, *stand_in, label, 0);
    label.hide();
    label.set_no_show_all(true);
    return stand_in;
}

void keep_window_width(Gtk::Label& label)
{
    // A label that is not a TextLabel has no such flag and is left as it is.
    if (auto* text_label = dynamic_cast<TextLabel*>(&label))
        text_label->keeps_window_width = true;
}

void disable_label_wrap(Gtk::Container& container)
{
    for (Gtk::Widget* child : container.get_children()) {
        if (child == nullptr)
            continue;
        // Children that are neither labels nor containers end the descent.
        if (auto* label = dynamic_cast<Gtk::Label*>(child))
            label->set_line_wrap(false);
        else if (auto* inner = dynamic_cast<Gtk::Container*>(child))
            disable_label_wrap(*inner);
    }
}

}  // namespace qor
