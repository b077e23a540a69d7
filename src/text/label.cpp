#include "text/label.h"

#include "text/displayable.h"
#include "text/escapes.h"
#include "text/font_sizes.h"
#include "text/long_text.h"
#include "text/markup.h"
#include "text/text_label.h"

#include <gtkmm/box.h>
#include <gtkmm/container.h>
#include <gtkmm/label.h>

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
    set_label_text(*label, unescape_text(displayable_text(options.text.raw())), options.no_markup);
    label->set_xalign(0.0);
    label->set_line_wrap(!options.no_wrap);
    let_text_outgrow_screen(*label);
    label->set_selectable(false);
    content_area.pack_start(*label, Gtk::PACK_SHRINK, 0);
    return label;
}

void keep_window_width(Gtk::Label& label)
{
    if (auto* text_label = dynamic_cast<TextLabel*>(&label))
        text_label->keeps_window_width = true;
}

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

}  // namespace qor
