#include "appearance/theme_settings.h"

#include <glibmm/error.h>
#include <glibmm/fileutils.h>
#include <glibmm/keyfile.h>
#include <glibmm/miscutils.h>

#include <glib.h>

#include <cerrno>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qor {
namespace {

const Glib::ustring general_group = "General";
const Glib::ustring gui_group = "GUI";
const Glib::ustring colours_group = "Theme Colors";

// The file's bytes up to the limit, cut after the last whole line when the file goes on beyond it; none for
// a file that is not a regular one or cannot be read.
std::optional<std::string> read_beginning(const std::string& path)
{
    // Opened without waiting, and checked once open: a pipe put there in the meantime is never read from.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    std::optional<std::string> data;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        data.emplace();
        constexpr std::size_t chunk = 64 * 1024;
        while (data->size() <= settings_file_limit) {
            const std::size_t had = data->size();
            data->resize(had + chunk);
            const ssize_t got = read(fd, data->data() + had, chunk);
            if (got < 0 && errno == EINTR) {
                data->resize(had);
                continue;
            }
            if (got <= 0) {
                data->resize(had);
                if (got < 0)
                    data.reset();
                break;
            }
            data->resize(had + static_cast<std::size_t>(got));
        }
    }
    close(fd);
    if (data && data->size() > settings_file_limit) {
        data->resize(settings_file_limit);
        const std::size_t last_line_end = data->rfind('\n');
        data->resize(last_line_end == std::string::npos ? 0 : last_line_end + 1);
    }
    return data;
}

}  // namespace

std::string resolve_settings_dir(const std::string& base_dir, bool multi_user)
{
    const std::string chosen = Glib::getenv("QOR_SETTINGS");
    if (!chosen.empty())
        return chosen;
    if (multi_user)
        return Glib::build_filename(g_get_user_config_dir(), "QOR");
    return Glib::build_filename(base_dir, "mysettings");
}

ThemeSettings load_theme_settings(const std::string& base_dir)
{
    ThemeSettings settings;
    load_settings_file(Glib::build_filename(base_dir, "options"), settings);
    // The installation-wide file decides where the user's file lives, so it is read first.
    const std::string settings_dir = resolve_settings_dir(base_dir, settings.multi_user);
    load_settings_file(Glib::build_filename(settings_dir, "options"), settings);
    return settings;
}

void load_settings_file(const std::string& path, ThemeSettings& settings)
{
    if (!Glib::file_test(path, Glib::FILE_TEST_IS_REGULAR))
        return;
    try {
        const std::optional<std::string> data = read_beginning(path);
        if (!data)
            return;
        Glib::KeyFile file;
        if (!file.load_from_data(*data, Glib::KEY_FILE_NONE))
            return;
        // NOTE: has_key throws for a group that does not exist, so a file without "General" gives
        // nothing and one without "GUI" stops before the fonts and colours: the order of the reads
        // below is part of how a file is understood.
        if (file.has_key(general_group, "Theme"))
            settings.theme = file.get_string(general_group, "Theme");
        if (file.has_key(general_group, "MultiUser"))
            settings.multi_user = file.get_boolean(general_group, "MultiUser");
        if (file.has_key(gui_group, "FontFamily"))
            settings.font_family = file.get_string(gui_group, "FontFamily");
        if (file.has_key(gui_group, "FontSize"))
            settings.font_size = file.get_integer(gui_group, "FontSize");
        if (file.has_group(colours_group)) {
            settings.background = read_colour(file, "Background", settings.background);
            settings.foreground = read_colour(file, "Foreground", settings.foreground);
            settings.highlight = read_colour(file, "Highlight", settings.highlight);
        }
    } catch (const Glib::Error&) {
        // A faulty file contributes what was read before the fault, silently.
    }
}

Colour read_colour(const Glib::KeyFile& file, const Glib::ustring& key, const Colour& fallback)
{
    try {
        const std::vector<int> values = file.get_integer_list(colours_group, key);
        if (values.size() < 3)
            return fallback;
        return Colour{values[0], values[1], values[2]};
    } catch (const Glib::Error&) {
        return fallback;
    }
}

}  // namespace qor
