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

int label_char_width(PangoLayout* layout)
{
    PangoContext* context = pango_layout_get_context(layout);
    PangoFontMetrics* metrics = pango_context_get_metrics(context, pango_context_get_font_description(context),
                                                          pango_context_get_language(context));
    const int width = std::max(pango_font_metrics_get_approximate_char_width(metrics),
                               pango_font_metrics_get_approximate_digit_width(metrics));
    pango_font_metrics_unref(metrics);
    return width;
}

namespace {

// A text longer than this is measured across by the label itself (measure_widths).
constexpr std::size_t longest_measured_by_toolkit = 1024;

// GtkLabel's own, which answers for the height with the baselines.
void (*toolkit_height_and_baselines)(GtkWidget*, int, int*, int*, int*, int*) = nullptr;

}  // namespace

TextLabel::TextLabel() : Glib::ObjectBase("QorTextLabel")
{
    // WORKAROUND: gtkmm lets a widget override how its height for a width is measured, but not how it is measured
    // with its baselines, which is what a box asks its children: GtkLabel answers that itself, and the label's
    // measures would be made anew each time.
    auto* widget_class = GTK_WIDGET_GET_CLASS(gobj());
    if (widget_class->get_preferred_height_and_baseline_for_width != &height_and_baselines_for_width) {
        toolkit_height_and_baselines = widget_class->get_preferred_height_and_baseline_for_width;
        widget_class->get_preferred_height_and_baseline_for_width = &height_and_baselines_for_width;
    }
}

void TextLabel::height_and_baselines_for_width(GtkWidget* widget, int width, int* minimum_height, int* natural_height,
                                               int* minimum_baseline, int* natural_baseline)
{
    const auto* label = dynamic_cast<const TextLabel*>(Glib::wrap(widget));
    Measures::ForWidth measured{};
    if (label == nullptr) {
        toolkit_height_and_baselines(widget, width, &measured.minimum_height, &measured.natural_height,
                                     &measured.minimum_baseline, &measured.natural_baseline);
    } else {
        measured = label->height_for_width(width);
    }
    *minimum_height = measured.minimum_height;
    *natural_height = measured.natural_height;
    if (minimum_baseline != nullptr)
        *minimum_baseline = measured.minimum_baseline;
    if (natural_baseline != nullptr)
        *natural_baseline = measured.natural_baseline;
}

TextLabel::Measures::ForWidth TextLabel::height_for_width(int width) const
{
    if (held_)
        return Measures::ForWidth{true, width, held_height_, held_height_};
    Measures& measured = measures();
    for (const Measures::ForWidth& known : measured.for_width)
        if (known.known && known.width == width)
            return known;
    Measures::ForWidth made{true, width};
    const bool own = measures_itself();
    if (own && !measured.has_width) {
        measure_widths(measured);
        measured.has_width = true;
    }
    if (own && width < 0) {
        // As high as its own lines at the least, and as high as it is at its natural width.
        const int unwrapped = measured.unwrapped_height;
        made = height_for_width(measured.natural_width);
        made.width = width;
        made.minimum_height = std::min(unwrapped, made.natural_height);
    } else if (own && width <= measured.minimum_width) {
        // As narrow as its widest character, a character a line: GTK asks that of a window's least size.
        made.minimum_height = made.natural_height = measured.tallest_height;
    } else {
        toolkit_height_and_baselines(GTK_WIDGET(const_cast<GtkLabel*>(gobj())), width, &made.minimum_height,
                                     &made.natural_height, &made.minimum_baseline, &made.natural_baseline);
    }
    measured.for_width[measured.next] = made;
    measured.next = (measured.next + 1) % measured.for_width.size();
    return made;
}

// GTK finds a wrapping label's least width, and its height when no width is given, by laying its text out as
// narrow as it goes, a character a line, and every place a line could break between two characters there is
// one more line: that one layout takes more than all the others a long text needs. The label takes the widest
// of its characters as its least width instead, and its text's own lines as its least height; GTK's answer is
// the width of a character too, and a few pixels more where it puts a hyphen after it.
bool TextLabel::measures_itself() const
{
    return get_line_wrap() && get_ellipsize() == Pango::ELLIPSIZE_NONE &&
           get_label().bytes() > longest_measured_by_toolkit;
}

// The least and natural widths as GTK has them, with the least width and height as measures_itself says.
void TextLabel::measure_widths(Measures& measured) const
{
    GtkWidget* widget = GTK_WIDGET(const_cast<GtkLabel*>(gobj()));
    PangoLayout* layout = pango_layout_copy(gtk_label_get_layout(GTK_LABEL(widget)));
    pango_layout_set_wrap(layout, static_cast<PangoWrapMode>(get_line_wrap_mode()));
    pango_layout_set_width(layout, -1);
    PangoRectangle widest{};
    pango_layout_get_extents(layout, nullptr, &widest);
    measured.unwrapped_height = PANGO_PIXELS_CEIL(widest.height);
    int character = 0;
    long long characters = 0;
    PangoLayoutIter* clusters = pango_layout_get_iter(layout);
    do {
        PangoRectangle cluster{};
        pango_layout_iter_get_cluster_extents(clusters, nullptr, &cluster);
        character = std::max(character, cluster.width);
        ++characters;
    } while (pango_layout_iter_next_cluster(clusters));
    pango_layout_iter_free(clusters);
    const int lines = std::max(1, pango_layout_get_line_count(layout));
    const long long tallest = characters * measured.unwrapped_height / lines;
    int natural = widest.width;
    if (get_max_width_chars() > -1) {
        const int char_width = label_char_width(layout);
        if (natural > char_width * get_max_width_chars()) {
            pango_layout_set_width(layout, std::max(character, char_width * get_max_width_chars()));
            pango_layout_get_extents(layout, nullptr, &widest);
            natural = widest.width;
        }
        natural = std::max(natural, char_width * get_width_chars());
    }
    g_object_unref(layout);
    // Around the text as GTK puts it: the style's margin, border and padding, and its least width.
    GtkStyleContext* style = gtk_widget_get_style_context(widget);
    const GtkStateFlags state = gtk_style_context_get_state(style);
    GtkBorder margin{};
    GtkBorder border{};
    GtkBorder padding{};
    gtk_style_context_get_margin(style, state, &margin);
    gtk_style_context_get_border(style, state, &border);
    gtk_style_context_get_padding(style, state, &padding);
    int least = 0;
    gtk_style_context_get(style, state, "min-width", &least, nullptr);
    const int around = margin.left + margin.right + border.left + border.right + padding.left + padding.right;
    measured.minimum_width = std::max(least, PANGO_PIXELS_CEIL(std::min(character, natural))) + around;
    measured.natural_width = std::max(least, PANGO_PIXELS_CEIL(natural)) + around;
    int least_height = 0;
    gtk_style_context_get(style, state, "min-height", &least_height, nullptr);
    const int above_and_below = margin.top + margin.bottom + border.top + border.bottom + padding.top + padding.bottom;
    measured.unwrapped_height = std::max(least_height, measured.unwrapped_height) + above_and_below;
    measured.tallest_height =
        static_cast<int>(std::min<long long>(G_MAXINT / 2, std::max<long long>(least_height, tallest))) +
        above_and_below;
}

TextLabel::~TextLabel()
{
    forget_measures();
}

void TextLabel::forget_measures() const
{
    if (measures_.attributes != nullptr)
        pango_attr_list_unref(measures_.attributes);
    measures_ = Measures{};
}

bool TextLabel::Measures::same_look(const Measures& other) const
{
    return attributes == other.attributes && context_serial == other.context_serial && flags == other.flags &&
           wrap_mode == other.wrap_mode && ellipsize == other.ellipsize && justify == other.justify &&
           lines == other.lines && width_chars == other.width_chars && max_width_chars == other.max_width_chars &&
           direction == other.direction;
}

TextLabel::Measures& TextLabel::measures() const
{
    GtkLabel* label = const_cast<GtkLabel*>(gobj());
    Measures now;
    now.attributes = gtk_label_get_attributes(label);
    now.context_serial = pango_context_get_serial(gtk_widget_get_pango_context(GTK_WIDGET(label)));
    now.flags = (gtk_label_get_use_markup(label) ? 1u : 0u) | (gtk_label_get_use_underline(label) ? 2u : 0u) |
                (gtk_label_get_line_wrap(label) ? 4u : 0u) | (gtk_label_get_single_line_mode(label) ? 8u : 0u);
    now.wrap_mode = gtk_label_get_line_wrap_mode(label);
    now.ellipsize = gtk_label_get_ellipsize(label);
    now.justify = gtk_label_get_justify(label);
    now.lines = gtk_label_get_lines(label);
    now.width_chars = gtk_label_get_width_chars(label);
    now.max_width_chars = gtk_label_get_max_width_chars(label);
    now.direction = gtk_widget_get_direction(GTK_WIDGET(label));
    // The text last, and without copying it: the one part that is long.
    if (now.same_look(measures_) && measures_.label == gtk_label_get_label(label))
        return measures_;
    forget_measures();
    now.label = gtk_label_get_label(label);
    if (now.attributes != nullptr)
        pango_attr_list_ref(now.attributes);
    measures_ = std::move(now);
    style_look_ = style_look();
    return measures_;
}

// What of the style a label's size comes from besides its font, which its context holds: the box around its
// text, and what the style adds to the text's own attributes, which covers all of it.
std::string TextLabel::style_look() const
{
    GtkWidget* widget = GTK_WIDGET(const_cast<GtkLabel*>(gobj()));
    GtkStyleContext* style = gtk_widget_get_style_context(widget);
    const GtkStateFlags state = gtk_style_context_get_state(style);
    GtkBorder padding{};
    GtkBorder border{};
    gtk_style_context_get_padding(style, state, &padding);
    gtk_style_context_get_border(style, state, &border);
    int min_width = 0;
    int min_height = 0;
    gtk_style_context_get(style, state, "min-width", &min_width, "min-height", &min_height, nullptr);
    std::string look;
    for (const int side :
         {int{padding.left}, int{padding.right}, int{padding.top}, int{padding.bottom}, int{border.left},
          int{border.right}, int{border.top}, int{border.bottom}, min_width, min_height})
        look += std::to_string(side) + ' ';
    PangoAttrList* attributes = pango_layout_get_attributes(gtk_label_get_layout(GTK_LABEL(widget)));
    if (attributes == nullptr)
        return look;
    PangoAttrList* whole = pango_attr_list_new();
    // A filter that takes nothing out, to walk the list without copying it.
    pango_attr_list_filter(
        attributes,
        [](PangoAttribute* attribute, gpointer found) -> gboolean {
            if (attribute->start_index == PANGO_ATTR_INDEX_FROM_TEXT_BEGINNING &&
                attribute->end_index == PANGO_ATTR_INDEX_TO_TEXT_END)
                pango_attr_list_insert(static_cast<PangoAttrList*>(found), pango_attribute_copy(attribute));
            return FALSE;
        },
        whole);
    char* listed = pango_attr_list_to_string(whole);
    look += listed;
    g_free(listed);
    pango_attr_list_unref(whole);
    return look;
}

void TextLabel::on_style_updated()
{
    Gtk::Label::on_style_updated();
    // NOTE: GTK tells a label of a new style when it first shows it, and again for every new state of its window
    // (the keyboard focus comes or goes), which seldom changes its size.
    if (style_look() != style_look_)
        forget_measures();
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
    Measures& measured = measures();
    if (!measured.has_width) {
        if (measures_itself())
            measure_widths(measured);
        else
            Gtk::Label::get_preferred_width_vfunc(measured.minimum_width, measured.natural_width);
        measured.has_width = true;
    }
    minimum_width = measured.minimum_width;
    natural_width = measured.natural_width;
    if (widest >= 0)
        natural_width = std::max(minimum_width, std::min(natural_width, widest));
    else if (keeps_window_width)
        natural_width = minimum_width;
}

void TextLabel::get_preferred_width_for_height_vfunc(int, int& minimum_width, int& natural_width) const
{
    // A label's width does not depend on its height; GTK would lay the text out anew to find it.
    get_preferred_width_vfunc(minimum_width, natural_width);
}

void TextLabel::get_preferred_height_vfunc(int& minimum_height, int& natural_height) const
{
    if (held_)
        minimum_height = natural_height = held_height_;
    else {
        Measures& measured = measures();
        if (!measured.has_height) {
            if (measures_itself()) {
                const Measures::ForWidth any = height_for_width(-1);
                measured.minimum_height = any.minimum_height;
                measured.natural_height = any.natural_height;
            } else {
                Gtk::Label::get_preferred_height_vfunc(measured.minimum_height, measured.natural_height);
            }
            measured.has_height = true;
        }
        minimum_height = measured.minimum_height;
        natural_height = measured.natural_height;
    }
}

void TextLabel::get_preferred_height_for_width_vfunc(int width, int& minimum_height, int& natural_height) const
{
    const Measures::ForWidth measured = height_for_width(width);
    minimum_height = measured.minimum_height;
    natural_height = measured.natural_height;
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
