#include "dialogs/text.h"

#include <atkmm/object.h>
#include <gtkmm/box.h>
#include <gtkmm/container.h>
#include <gtkmm/label.h>
#include <pango/pango.h>

#include <string>

namespace qor {

Glib::ustring unescape_text(const Glib::ustring& text)
{
    // Byte-wise on purpose: a backslash never occurs inside a multi-byte UTF-8 sequence.
    const std::string& bytes = text.raw();
    std::string result;
    result.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char byte = bytes[i];
        if (byte != '\\' || i + 1 == bytes.size()) {
            result += byte;
            continue;
        }
        switch (bytes[i + 1]) {
        case 'n':
            result += '\n';
            ++i;
            break;
        case 't':
            result += '\t';
            ++i;
            break;
        case '\\':
            result += '\\';
            ++i;
            break;
        default:
            result += byte;
            break;
        }
    }
    return Glib::ustring(std::move(result));
}

bool is_valid_markup(const Glib::ustring& text)
{
    GError* error = nullptr;
    const gboolean parsed = pango_parse_markup(text.c_str(), -1, 0, nullptr, nullptr, nullptr, &error);
    if (error != nullptr)
        g_error_free(error);
    return parsed != FALSE;
}

bool shows_as_markup(const Glib::ustring& text, bool no_markup)
{
    return !no_markup && is_valid_markup(text);
}

Glib::ustring displayable_text(std::string_view bytes)
{
    // From a std::string: ustring's own (pointer, count) constructor counts characters, not bytes.
    const Glib::ustring text{std::string(bytes)};
    return text.validate() ? text : text.make_valid();
}

void set_label_text(Gtk::Label& label, const Glib::ustring& text, bool no_markup)
{
    if (shows_as_markup(text, no_markup))
        label.set_markup(text);
    else
        label.set_text(text);
}

Gtk::Label* add_text_label(const DialogOptions& options, Gtk::Box& content_area)
{
    if (options.text.empty())
        return nullptr;
    auto* label = Gtk::manage(new Gtk::Label());
    set_label_text(*label, unescape_text(options.text), options.no_markup);
    label->set_xalign(0.0);
    label->set_line_wrap(!options.no_wrap);
    label->set_selectable(false);
    content_area.pack_start(*label, Gtk::PACK_SHRINK, 0);
    return label;
}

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
