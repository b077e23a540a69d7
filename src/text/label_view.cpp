#include "text/label_view.h"

#include "text/long_words.h"
#include "text/view_markup.h"

#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>

#include <memory>

namespace qor {
namespace {

const char label_look_css[] = "textview, textview text { background-color: transparent; color: inherit; }";

// The view takes the colours of the label it replaces rather than those of an editable text.
void look_like_a_label(Gtk::TextView& view)
{
    static GtkCssProvider* const provider = [] {
        GtkCssProvider* made = gtk_css_provider_new();
        gtk_css_provider_load_from_data(made, label_look_css, -1, nullptr);
        return made;
    }();
    GtkStyleContext* style = gtk_widget_get_style_context(GTK_WIDGET(view.gobj()));
    gtk_style_context_remove_class(style, GTK_STYLE_CLASS_VIEW);
    // Above the parent application's stylesheets, which may well colour text views.
    gtk_style_context_add_provider(style, GTK_STYLE_PROVIDER(provider), GTK_STYLE_PROVIDER_PRIORITY_USER + 1);
}

// A label lets Return reach the dialog's default button; a text view would take it for itself.
bool answer_return(Gtk::TextView& view, const GdkEventKey* event)
{
    if ((event->state & gtk_accelerator_get_default_mod_mask()) != 0)
        return false;
    if (event->keyval != GDK_KEY_Return && event->keyval != GDK_KEY_KP_Enter && event->keyval != GDK_KEY_ISO_Enter)
        return false;
    auto* window = dynamic_cast<Gtk::Window*>(view.get_toplevel());
    return window != nullptr && window->activate_default();
}

}  // namespace

void pack_like(Gtk::Box& box, Gtk::Widget& widget, Gtk::Widget& label, int places_after)
{
    const bool expand = box.child_property_expand(label).get_value();
    const bool fill = box.child_property_fill(label).get_value();
    const unsigned padding = box.child_property_padding(label).get_value();
    if (box.child_property_pack_type(label).get_value() == Gtk::PACK_START)
        box.pack_start(widget, expand, fill, padding);
    else
        box.pack_end(widget, expand, fill, padding);
    box.reorder_child(widget, box.child_property_position(label).get_value() + places_after);
    widget.set_halign(label.get_halign());
    widget.set_valign(label.get_valign());
    widget.set_margin_start(label.get_margin_start());
    widget.set_margin_end(label.get_margin_end());
    widget.set_margin_top(label.get_margin_top());
    widget.set_margin_bottom(label.get_margin_bottom());
}

std::optional<LabelView> make_view(Gtk::Label& label, Gtk::Window& window)
{
    auto* box = dynamic_cast<Gtk::Box*>(label.get_parent());
    if (box == nullptr)
        return std::nullopt;
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    auto* view = Gtk::manage(new Gtk::TextView());
    view->set_editable(false);
    view->set_cursor_visible(false);
    view->set_accepts_tab(false);
    look_like_a_label(*view);
    view->signal_key_press_event().connect([view](GdkEventKey* event) { return answer_return(*view, event); }, false);
    // Before the view lets its buffer go.
    g_signal_connect(view->gobj(), "destroy", G_CALLBACK(+[](GtkTextView* destroyed, gpointer) {
                         empty_before_tags_go(gtk_text_view_get_buffer(destroyed));
                     }),
                     nullptr);
    scroller->set_shadow_type(Gtk::SHADOW_NONE);
    scroller->add(*view);
    pack_like(*box, *scroller, label, 1);

    // The dialog gives its first focus as it would without the view (OK, the entry, the list); Tab reaches the
    // view later.
    if (!window.get_mapped()) {
        view->set_can_focus(false);
        auto once = std::make_shared<sigc::connection>();
        *once = window.signal_map().connect(
            [view, once]() {
                view->set_can_focus(true);
                once->disconnect();
            },
            true);
    }
    return LabelView{scroller, view};
}

void fill_view(Gtk::TextView& view, const Gtk::Label& label)
{
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(view.gobj());
    const Glib::ustring text = label.get_text();  // without the markup, as the buffer ends up holding it
    if (label.get_use_markup()) {
        set_markup_text(buffer, label.get_label().c_str());
    } else {
        gtk_text_buffer_set_text(buffer, text.c_str(), static_cast<int>(text.bytes()));
    }
    view.set_wrap_mode(label.get_line_wrap() ? Gtk::WRAP_WORD_CHAR : Gtk::WRAP_NONE);
    view.set_justification(label.get_justify());
    if (label.get_line_wrap())
        break_long_words_anywhere(buffer, label);
}

}  // namespace qor
