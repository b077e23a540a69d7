#include "text/accessible_name.h"

#include <atkmm/object.h>
#include <glib.h>
#include <gtkmm/label.h>
#include <pango/pango.h>

namespace qor {

void set_accessible_name(Gtk::Widget& widget, const Glib::ustring& name)
{
    if (const Glib::RefPtr<Atk::Object> accessible = widget.get_accessible())
        accessible->set_name(name);
}

void name_after_mnemonic_label(Gtk::Widget& widget, const Glib::ustring& label)
{
    char* escaped = g_markup_escape_text(label.c_str(), static_cast<gssize>(label.bytes()));
    char* text = nullptr;
    Glib::ustring read = label;
    if (pango_parse_markup(escaped, -1, '_', nullptr, &text, nullptr, nullptr))
        read = text;
    g_free(text);
    g_free(escaped);
    set_accessible_name(widget, read);
}

void name_after_label(Gtk::Widget& widget, Gtk::Label* label)
{
    if (label == nullptr)
        return;
    // NOTE: GTK 3 does not derive an accessible name from the label relation, so the name is set as well.
    if (label->get_mnemonic_widget() != &widget)
        label->set_mnemonic_widget(widget);
    set_accessible_name(widget, label->get_text());
}

}  // namespace qor
