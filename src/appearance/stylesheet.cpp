#include "appearance/stylesheet.h"

#include <gdkmm/screen.h>
#include <glibmm/error.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/settings.h>
#include <gtkmm/stylecontext.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace qor {
namespace {

const char* const theme_name = "Adwaita";
const char* const theme_name_property = "gtk-theme-name";
const char* const prefer_dark_property = "gtk-application-prefer-dark-theme";

// WORKAROUND: GtkSettings loads the whole theme when it is created and again on every change of
// the theme name or the dark preference, whatever the value: setting the two one after the other
// costs three full parses of the theme (about a hundred million instructions each). Freezing
// notifications or setting both in one call still leaves two reloads. So the dark preference is
// made the default while the screen's settings are created, which then load Adwaita dark at once,
// and the two values are then stored without a notification, which is what reloads. A reload is
// asked for only when the values found differ from those stored (an XSETTINGS manager or a
// settings.ini of the user's, or settings made before this call).
class PreferDarkWhileCreated {
public:
    explicit PreferDarkWhileCreated(GParamSpec* param) : param_(G_PARAM_SPEC_BOOLEAN(param))
    {
        saved_ = param_->default_value;
        param_->default_value = TRUE;
    }
    ~PreferDarkWhileCreated() { param_->default_value = saved_; }
    PreferDarkWhileCreated(const PreferDarkWhileCreated&) = delete;
    PreferDarkWhileCreated& operator=(const PreferDarkWhileCreated&) = delete;

private:
    GParamSpecBoolean* param_;
    gboolean saved_ = FALSE;
};

class QuietProperty {
public:
    explicit QuietProperty(GParamSpec* param) : param_(param), saved_(param->flags)
    {
        param_->flags = static_cast<GParamFlags>(saved_ | G_PARAM_EXPLICIT_NOTIFY);
    }
    ~QuietProperty() { param_->flags = saved_; }
    QuietProperty(const QuietProperty&) = delete;
    QuietProperty& operator=(const QuietProperty&) = delete;

private:
    GParamSpec* param_;
    GParamFlags saved_;
};

bool has_wanted_theme(GtkSettings* settings)
{
    gchar* name = nullptr;
    gboolean prefer_dark = FALSE;
    g_object_get(settings, theme_name_property, &name, prefer_dark_property, &prefer_dark, nullptr);
    const bool wanted = name != nullptr && std::strcmp(name, theme_name) == 0 && prefer_dark;
    g_free(name);
    return wanted;
}

std::string rgb_line(const char* name, const Colour& colour)
{
    return "@define-color " + std::string(name) + " rgb(" + std::to_string(colour[0]) + "," +
           std::to_string(colour[1]) + "," + std::to_string(colour[2]) + ");\n";
}

// Truncation toward zero; a product beyond the range of int (only from absurd settings) is held at
// the nearest end instead of being undefined.
int truncate_component(float value)
{
    if (!(value > static_cast<float>(std::numeric_limits<int>::min())))
        return std::isnan(value) ? 0 : std::numeric_limits<int>::min();
    if (!(value < static_cast<float>(std::numeric_limits<int>::max())))
        return std::numeric_limits<int>::max();
    return static_cast<int>(value);
}

}  // namespace

void apply_gtk_theme(const Glib::RefPtr<Gdk::Screen>& screen)
{
    auto* settings_class = static_cast<GObjectClass*>(g_type_class_ref(GTK_TYPE_SETTINGS));
    GParamSpec* name_param = g_object_class_find_property(settings_class, theme_name_property);
    GParamSpec* dark_param = g_object_class_find_property(settings_class, prefer_dark_property);
    GtkSettings* settings = nullptr;
    {
        const PreferDarkWhileCreated dark_default(dark_param);
        settings = Gtk::Settings::get_for_screen(screen)->gobj();
    }
    const bool loaded_already = has_wanted_theme(settings);
    {
        const QuietProperty quiet_name(name_param);
        const QuietProperty quiet_dark(dark_param);
        g_object_set(settings, theme_name_property, theme_name, prefer_dark_property, TRUE, nullptr);
    }
    if (!loaded_already)
        g_object_notify_by_pspec(G_OBJECT(settings), dark_param);
    g_type_class_unref(settings_class);
}

void apply_stylesheets(const Glib::RefPtr<Gdk::Screen>& screen, const ThemeSettings& settings,
                       const std::string& base_dir)
{
    // Only regular files are read: the toolkit reads a stylesheet to its end before it parses it, so a FIFO
    // would block start-up for ever and a device such as /dev/zero would fill the memory. Anything else counts
    // as missing.
    bool theme_found = false;
    if (settings.theme.compare("Default") != 0) {
        const std::string path = Glib::build_filename(base_dir, "themes", settings.theme.raw() + ".css");
        if (Glib::file_test(path, Glib::FILE_TEST_IS_REGULAR)) {
            add_css_provider(screen, path, CssSource::Path, colour_priority);
            theme_found = true;
        }
    }
    // The toolkit drops the colour text whole when its import of the shared stylesheet fails, so a shared
    // stylesheet that is not a regular file gives what a missing one gives, without being opened.
    const bool shared_readable =
        Glib::file_test(Glib::build_filename(base_dir, "themes", "_QOR.css"), Glib::FILE_TEST_IS_REGULAR);
    if (!theme_found && shared_readable)
        add_css_provider(screen, build_colour_css(settings, base_dir), CssSource::Data, colour_priority);
    add_css_provider(screen, build_font_css(settings).raw(), CssSource::Data, font_priority);
}

std::string build_colour_css(const ThemeSettings& settings, const std::string& base_dir)
{
    const Colour dark = dark_colour(settings.background);
    return rgb_line("QOR-bg", settings.background) + rgb_line("QOR-fg", settings.foreground) +
           rgb_line("QOR-hl", settings.highlight) + rgb_line("QOR-dark", dark) + "@import \"" +
           Glib::build_filename(base_dir, "themes", "_QOR.css") + "\";\n";
}

float dark_factor(const Colour& background)
{
    // The weights apply to the stored values directly, without gamma, summed in this order: the
    // boundary cases (a grey of 51 gives exactly 0.2) depend on it.
    const double luminance = (background[0] * 0.2126729 + background[1] * 0.7151521 + background[2] * 0.072175) / 255;
    double factor = 0.1;
    if (luminance < 0.2)
        factor = (0.2 - luminance) / 0.2 + 2;
    else if (luminance > 0.5)
        factor = ((luminance - 0.5) * 0.6) * 2 + 0.2;
    return static_cast<float>(factor);
}

Colour dark_colour(const Colour& background)
{
    const float factor = dark_factor(background);
    Colour dark{};
    for (std::size_t i = 0; i < dark.size(); ++i)
        dark[i] = truncate_component(static_cast<float>(background[i]) * factor);
    return dark;
}

Glib::ustring build_font_css(const ThemeSettings& settings)
{
    const Glib::ustring size = std::to_string(std::min(settings.font_size, largest_font_size));
    if (settings.font_family.compare("default") != 0)
        return Glib::ustring::compose("* { font-family: %1; font-size: %2pt}", settings.font_family, size);
    return Glib::ustring::compose("* { font-size: %1pt}", size);
}

void add_css_provider(const Glib::RefPtr<Gdk::Screen>& screen, const std::string& text, CssSource source,
                      unsigned priority)
{
    try {
        const Glib::RefPtr<Gtk::CssProvider> provider = Gtk::CssProvider::create();
        if (source == CssSource::Path)
            provider->load_from_path(text);
        else
            provider->load_from_data(text);
        Gtk::StyleContext::add_provider_for_screen(screen, provider, priority);
    } catch (...) {
        // A stylesheet that does not load is simply left out.
    }
}

}  // namespace qor
