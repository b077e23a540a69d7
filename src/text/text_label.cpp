#include "text/text_label.h"

#include <gtk/gtk.h>

#include <algorithm>

namespace qor {

Room room_in(Gtk::Label& label)
{
    GtkStyleContext* style = gtk_widget_get_style_context(GTK_WIDGET(label.gobj()));
    const GtkStateFlags state = gtk_style_context_get_state(style);
    GtkBorder padding{};
    GtkBorder border{};
    gtk_style_context_get_padding(style, state, &padding);
    gtk_style_context_get_border(style, state, &border);
    return Room{label.get_allocated_width() - padding.left - padding.right - border.left - border.right,
                label.get_allocated_height() - padding.top - padding.bottom - border.top - border.bottom};
}

void TextLabel::hold()
{
    if (held_)
        return;
    held_ = true;
    held_width_ = get_allocated_width();
    held_height_ = get_allocated_height();
}

void TextLabel::release()
{
    if (!held_)
        return;
    held_ = false;
    queue_resize();
}

void TextLabel::get_preferred_width_vfunc(int& minimum_width, int& natural_width) const
{
    if (held_) {
        minimum_width = natural_width = held_width_;
        return;
    }
    // A label whose text changes under a window that is up asks for the width it has. Measuring its text
    // would come to the same: it asks for its least width, which is the widest of its characters, since any
    // line may break between them; but finding that lays the text out one character a line.
    if (keeps_window_width && get_mapped()) {
        minimum_width = natural_width = get_allocated_width();
        return;
    }
    Gtk::Label::get_preferred_width_vfunc(minimum_width, natural_width);
    if (widest >= 0)
        natural_width = std::max(minimum_width, std::min(natural_width, widest));
    else if (keeps_window_width)
        natural_width = minimum_width;
}

void TextLabel::get_preferred_width_for_height_vfunc(int height, int& minimum_width, int& natural_width) const
{
    if (held_)
        minimum_width = natural_width = held_width_;
    else
        Gtk::Label::get_preferred_width_for_height_vfunc(height, minimum_width, natural_width);
}

void TextLabel::get_preferred_height_vfunc(int& minimum_height, int& natural_height) const
{
    if (held_)
        minimum_height = natural_height = held_height_;
    else
        Gtk::Label::get_preferred_height_vfunc(minimum_height, natural_height);
}

void TextLabel::get_preferred_height_for_width_vfunc(int width, int& minimum_height, int& natural_height) const
{
    if (held_)
        minimum_height = natural_height = held_height_;
    else
        Gtk::Label::get_preferred_height_for_width_vfunc(width, minimum_height, natural_height);
}

void TextLabel::on_size_allocate(Gtk::Allocation& allocation)
{
    // NOTE: a label finds its clip from the extents of all of its text, laid out at the new width.
    if (!held_) {
        Gtk::Label::on_size_allocate(allocation);
        return;
    }
    set_allocation(allocation);
    set_clip(allocation);
}

bool TextLabel::on_draw(const Cairo::RefPtr<Cairo::Context>& context)
{
    if (!held_) {
        const bool handled = Gtk::Label::on_draw(context);
        drawn_ = get_layout();
        return handled;
    }
    if (!drawn_)
        return true;
    // Where the label drew it: at its start, and as high as its alignment puts it.
    GtkStyleContext* style = gtk_widget_get_style_context(GTK_WIDGET(gobj()));
    const GtkStateFlags state = gtk_style_context_get_state(style);
    GtkBorder padding{};
    GtkBorder border{};
    gtk_style_context_get_padding(style, state, &padding);
    gtk_style_context_get_border(style, state, &border);
    const Room room = room_in(*this);
    int width = 0;
    int height = 0;
    drawn_->get_pixel_size(width, height);
    const bool left_to_right = get_direction() != Gtk::TEXT_DIR_RTL;
    const double x = padding.left + border.left + (left_to_right ? 0 : std::max(0, room.width - width));
    const double y =
        padding.top + border.top + std::max(0.0, (room.height - height) * static_cast<double>(get_yalign()));
    context->save();
    context->rectangle(0, 0, get_allocated_width(), get_allocated_height());
    context->clip();
    gtk_render_layout(style, context->cobj(), x, y, drawn_->gobj());
    context->restore();
    return true;
}

}  // namespace qor
