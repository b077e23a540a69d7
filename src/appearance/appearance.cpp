/*
 * Runs the steps in sequence on the default screen; the settings loaded midway feed both the
 * stylesheets and the icons, while the theme needs only the screen.
 */
#include "appearance/appearance.h"

#include "appearance/icons.h"
#include "appearance/stylesheet.h"
#include "appearance/theme_settings.h"

#include <gdkmm/screen.h>

namespace qor {

void apply_appearance(const std::string& base_dir)
{
    const Glib::RefPtr<Gdk::Screen> screen = Gdk::Screen::get_default();
    if (!screen)
        return;
    apply_gtk_theme(screen);
    const ThemeSettings settings = load_theme_settings(base_dir);
    apply_stylesheets(screen, settings, base_dir);
    apply_icons(settings, base_dir);
}

}  // namespace qor
