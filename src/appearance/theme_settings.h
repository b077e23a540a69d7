#pragma once

#include <glibmm/ustring.h>

#include <array>
#include <cstddef>
#include <string>

namespace Glib {
class KeyFile;
}

namespace qor {

// Red, green and blue as the settings file gives them: no range is enforced anywhere.
using Colour = std::array<int, 3>;

// The parent application's look, as its "options" files describe it.
struct ThemeSettings {
    Glib::ustring theme{"Default"};
    Colour background{72, 72, 72};
    Colour foreground{170, 170, 170};
    Colour highlight{227, 146, 67};
    Glib::ustring font_family{"default"};
    int font_size = 10;
    bool multi_user = true;

    bool operator==(const ThemeSettings&) const = default;
};

// QOR_SETTINGS when it is set and not empty; otherwise the user's own directory or, for a
// single-user installation, the one inside base_dir.
std::string resolve_settings_dir(const std::string& base_dir, bool multi_user);

// The defaults, overlaid by the installation-wide file and then by the settings directory's file.
ThemeSettings load_theme_settings(const std::string& base_dir);

// How much of an "options" file is read. The parent application writes a few kilobytes; of anything larger
// (a log or a disk image under that name, a file that never ends) only the whole lines within this many
// bytes count, as if the rest were not there, so that start-up time and memory stay bounded.
constexpr std::size_t settings_file_limit = 1024 * 1024;

// Overlays what one key file holds onto settings. The first key-file error ends the file, keeping
// what was taken before it; a missing or faulty file changes nothing. Only the beginning that
// settings_file_limit allows is read.
void load_settings_file(const std::string& path, ThemeSettings& settings);

// The first three integers under key in "Theme Colors", or fallback when there are fewer or the
// list cannot be read.
Colour read_colour(const Glib::KeyFile& file, const Glib::ustring& key, const Colour& fallback);

}  // namespace qor
