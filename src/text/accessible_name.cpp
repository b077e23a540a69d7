#include "text/accessible_name.h"

#include <atkmm/object.h>
#include <gtkmm/label.h>

namespace qor {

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

}  // namespace qor
