#include "desktop/title_bar.h"

#include "desktop/window_manager.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <pango/pango.h>

namespace qor {
namespace {

// A title bar holds, beside the title, a window menu or icon and the buttons to minimise, maximise and close,
// and under some window managers two more (icewm: to roll the window up and to hide it); each about as wide as
// the bar is high, which is the title's line and some air. The window manager tells neither how many it shows
// nor how wide it draws them: the frame's extents say how high the bar is, not what it holds. So the room is
// kept for the most buttons any of them shows, which is at most a few letters more than most need.
constexpr int title_bar_buttons = 6;
constexpr int title_bar_button_air = 4;
constexpr int title_air = 16;
// A title longer than this is wider than any title bar, and is measured only this far.
constexpr int longest_measured_title = 1024;

PangoFontDescription* title_font(GtkWidget* widget)
{
    GtkWidgetPath* path = gtk_widget_path_new();
    const struct {
        GType type;
        const char* name;
        const char* style_class;
    } nodes[] = {{GTK_TYPE_WINDOW, "window", "background"},
                 {GTK_TYPE_HEADER_BAR, "headerbar", "titlebar"},
                 {GTK_TYPE_LABEL, "label", "title"}};
    for (const auto& node : nodes) {
        const gint at = gtk_widget_path_append_type(path, node.type);
        gtk_widget_path_iter_set_object_name(path, at, node.name);
        gtk_widget_path_iter_add_class(path, at, node.style_class);
    }
    GtkStyleContext* style = gtk_style_context_new();
    gtk_style_context_set_screen(style, gtk_widget_get_screen(widget));
    gtk_style_context_set_path(style, path);
    PangoFontDescription* font = nullptr;
    gtk_style_context_get(style, GTK_STATE_FLAG_NORMAL, GTK_STYLE_PROPERTY_FONT, &font, nullptr);
    g_object_unref(style);
    gtk_widget_path_unref(path);
    return font;
}

// A bold face is at most this much wider than the regular face of its family, per character: a designed bold a
// fifth at the most, an emboldened one a pixel a character.
constexpr int bold_widening_percent = 125;
constexpr int bold_widening_px = 1;

// A window manager draws the title in a font of its own, which may be larger than the toolkit's title font (icewm:
// 12 points where the toolkit has 10): the title is measured as if it were as large as this, in points, at least.
constexpr double largest_title_points = 12;

double title_scale(const PangoFontDescription* font)
{
    const double size = pango_font_description_get_size(font) / double(PANGO_SCALE);
    // An absolute size is in pixels, of 96 to the inch.
    const double points = pango_font_description_get_size_is_absolute(font) ? size * 72 / 96 : size;
    return points > 0 && points < largest_title_points ? largest_title_points / points : 1.0;
}

enum class TitleFace {
    as_drawn,  // the title font itself
    regular,   // its family and size at the regular weight, which the window's own text has already loaded
};

int measured_title_bar(GtkWindow* window, TitleFace face)
{
    GtkWidget* widget = GTK_WIDGET(window);
    if (!GDK_IS_X11_DISPLAY(gtk_widget_get_display(widget)))
        return 0;
    const char* title = gtk_window_get_title(window);
    if (title == nullptr || *title == '\0')
        return 0;
    const char* measured_end = title;
    int characters = 0;
    for (; characters < longest_measured_title && *measured_end != '\0'; ++characters)
        measured_end = g_utf8_next_char(measured_end);
    PangoLayout* layout = gtk_widget_create_pango_layout(widget, nullptr);
    pango_layout_set_text(layout, title, static_cast<int>(measured_end - title));
    // A title bar has one line, whatever the title holds.
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    const bool widened = face == TitleFace::regular;
    double scale = 1.0;
    if (PangoFontDescription* font = title_font(widget)) {
        if (widened)
            pango_font_description_set_weight(font, PANGO_WEIGHT_NORMAL);
        scale = title_scale(font);
        pango_layout_set_font_description(layout, font);
        pango_font_description_free(font);
    }
    int width = 0;
    int height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    g_object_unref(layout);
    if (widened)
        width = width * bold_widening_percent / 100 + characters * bold_widening_px;
    return static_cast<int>(width * scale) + title_air + title_bar_buttons * (height + title_bar_button_air);
}

}  // namespace

bool title_bar_drawn(GtkWindow* window)
{
    return window_manager_running(gtk_widget_get_display(GTK_WIDGET(window)));
}

int title_bar_width(GtkWindow* window)
{
    return measured_title_bar(window, TitleFace::as_drawn);
}

int title_bar_width_bound(GtkWindow* window)
{
    return measured_title_bar(window, TitleFace::regular);
}

}  // namespace qor
