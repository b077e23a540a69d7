/*
 * Registers icon directories with GTK's default icon theme and sets the window logos. The folder
 * theme is switched to only when its index file exists. The logos bypass the icon theme and are
 * loaded straight from image files. Errors while adding a directory or switching theme are
 * swallowed, so the logos are still tried.
 */
#include "appearance/icons.h"

#include <gdkmm/pixbuf.h>
#include <glibmm/error.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <glibmm/ustring.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/settings.h>
#include <gtkmm/window.h>

#include <vector>

namespace qor {
namespace {

const int logo_sizes[] = {16, 24, 48, 128, 256};
const int scalable_logo_size = 256;

// Only regular files are read, as for the settings and the stylesheets: a logo that is a FIFO or a device
// would block start-up or fill the memory. Anything else counts as missing.
Glib::RefPtr<Gdk::Pixbuf> load_logo(const std::string& path)
{
    if (!Glib::file_test(path, Glib::FILE_TEST_IS_REGULAR))
        return {};
    try {
        return Gdk::Pixbuf::create_from_file(path);
    } catch (const Glib::Error&) {
        return {};
    }
}

// Fits the image into a 256 by 256 box and keeps its proportions: a 512 by 256 drawing becomes 256
// by 128.
Glib::RefPtr<Gdk::Pixbuf> load_scalable_logo(const std::string& path)
{
    if (!Glib::file_test(path, Glib::FILE_TEST_IS_REGULAR))
        return {};
    try {
        return Gdk::Pixbuf::create_from_file(path, scalable_logo_size, scalable_logo_size, true);
    } catch (const Glib::Error&) {
        return {};
    }
}

void append_search_path(const std::string& dir)
{
    const Glib::RefPtr<Gtk::IconTheme> icon_theme = Gtk::IconTheme::get_default();
    if (icon_theme)
        icon_theme->append_search_path(dir);
}

void use_folder_theme(const std::string& icons_dir)
{
    try {
        // The directory goes in before the name is set, so the theme can be found once GTK looks
        // it up; if adding it throws, the name stays as it was.
        append_search_path(icons_dir);
        const Glib::RefPtr<Gtk::Settings> settings = Gtk::Settings::get_default();
        if (settings)
            settings->property_gtk_icon_theme_name() = "QOR-folders";
    } catch (...) {
    }
}

}  // namespace

void apply_icons(const ThemeSettings& settings, const std::string& base_dir)
{
    const std::string images_dir = Glib::build_filename(base_dir, "images");
    try {
        append_search_path(images_dir);
    } catch (...) {
    }

    // Resolved afresh: the user's own file may have changed MultiUser after it was read.
    const std::string icons_dir = Glib::build_filename(resolve_settings_dir(base_dir, settings.multi_user), "icons");
    if (Glib::file_test(Glib::build_filename(icons_dir, "QOR-folders", "index.theme"), Glib::FILE_TEST_IS_REGULAR))
        use_folder_theme(icons_dir);

    std::vector<Glib::RefPtr<Gdk::Pixbuf>> logos;
    for (const int size : logo_sizes) {
        const Glib::ustring name = Glib::ustring::compose("QOR-logo-%1.png", size);
        if (Glib::RefPtr<Gdk::Pixbuf> logo = load_logo(Glib::build_filename(images_dir, name.raw())))
            logos.push_back(logo);
    }
    // The SVG is a fallback for when no PNG loaded: a single one, say the 48 pixel logo, is enough
    // to skip it.
    if (logos.empty()) {
        if (Glib::RefPtr<Gdk::Pixbuf> logo = load_scalable_logo(Glib::build_filename(images_dir, "QOR-logo.svg")))
            logos.push_back(logo);
    }
    // With no logo at all, the default icon list is left untouched.
    if (!logos.empty())
        Gtk::Window::set_default_icon_list(logos);
}

}  // namespace qor
