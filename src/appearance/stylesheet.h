#pragma once

#include "appearance/theme_settings.h"

#include <glibmm/refptr.h>

#include <string>

namespace Gdk {
class Screen;
}

namespace qor {

// Where the text handed to add_css_provider comes from.
enum class CssSource { Path, Data };

// Priorities of the two stylesheets: the parent application's colours above the font rule, so that
// a font its stylesheets set wins.
inline constexpr unsigned colour_priority = 800;  // GTK_STYLE_PROVIDER_PRIORITY_USER
inline constexpr unsigned font_priority = 600;    // GTK_STYLE_PROVIDER_PRIORITY_APPLICATION

// Adwaita with the dark preference on the screen's settings, parsing GTK's theme only once when the
// screen's settings do not exist yet. A GTK_THEME of the user's still decides the theme.
void apply_gtk_theme(const Glib::RefPtr<Gdk::Screen>& screen);

// The parent application's theme stylesheet, or else the generated colours and its shared
// stylesheet; then the font rule.
void apply_stylesheets(const Glib::RefPtr<Gdk::Screen>& screen, const ThemeSettings& settings,
                       const std::string& base_dir);

// Four colour definitions (QOR-bg, QOR-fg, QOR-hl, QOR-dark) and the import of "_QOR.css".
std::string build_colour_css(const ThemeSettings& settings, const std::string& base_dir);

// How much brighter (dark backgrounds) or darker (others) QOR-dark is than the background.
float dark_factor(const Colour& background);

// The background scaled by dark_factor, truncated and not clamped.
Colour dark_colour(const Colour& background);

// The largest font size of the settings, in points. Pango itself stops at 65535-pixel fonts, but far below
// that a dialog's own controls (the file chooser's, first) outgrow the 32767 pixels a window can have, and the
// toolkit warns; larger sizes are held here.
inline constexpr int largest_font_size = 256;

// One rule for every widget: the font size (held at largest_font_size), and the family unless it is "default".
Glib::ustring build_font_css(const ThemeSettings& settings);

// Loads text (a file path or CSS) into a new provider and adds it to the screen. A provider that
// reports any error while loading is never added; nothing is thrown or printed.
void add_css_provider(const Glib::RefPtr<Gdk::Screen>& screen, const std::string& text, CssSource source,
                      unsigned priority);

}  // namespace qor
