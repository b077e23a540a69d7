#include "driver/toolkit.h"

#include "dialogs/desktop.h"
#include "driver/display_watch.h"

#include <giomm/init.h>
#include <glib.h>
#include <glibmm/init.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

namespace qor {
namespace {

const char* log_field(const GLogField* fields, gsize n_fields, const char* key)
{
    for (gsize i = 0; i < n_fields; ++i) {
        if (std::strcmp(fields[i].key, key) == 0 && fields[i].length < 0)
            return static_cast<const char*>(fields[i].value);
    }
    return nullptr;
}

// Keeps GTK's informational chatter off the caller's standard error; warnings still pass.
GLogWriterOutput filter_log(GLogLevelFlags level, const GLogField* fields, gsize n_fields, gpointer user_data)
{
    end_run_if_display_lost();
    const char* domain = log_field(fields, n_fields, "GLIB_DOMAIN");
    if (domain != nullptr && std::strcmp(domain, "Gtk") == 0) {
        const bool chatter = (level & (G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG)) != 0;
        if (chatter)
            return G_LOG_WRITER_HANDLED;
        // Deprecation notices about the parent application's stylesheets, which load all the same:
        // they are the parent application's to fix, and a script has no use for them.
        const char* message = log_field(fields, n_fields, "MESSAGE");
        if ((level & G_LOG_LEVEL_WARNING) != 0 && message != nullptr &&
            std::strncmp(message, "Theme parsing error: ", 21) == 0)
            return G_LOG_WRITER_HANDLED;
    }
    return g_log_writer_default(level, fields, n_fields, user_data);
}

bool is_socket(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

bool is_set(const char* variable)
{
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

// Without a session bus, anything of the toolkit that wants one makes D-Bus autolaunch a bus on the display,
// with the services it then starts (the accessibility bus, the settings service): a wait before the first
// frame and daemons that outlive the dialog. With no bus there is no screen reader to serve and no settings
// service to keep the file chooser's state, so none of that is asked for; a bus that exists is used as always.
void avoid_bus_autolaunch()
{
    if (is_set("DBUS_SESSION_BUS_ADDRESS") || is_set("AT_SPI_BUS_ADDRESS"))
        return;
    if (is_socket(std::string(g_get_user_runtime_dir()) + "/bus"))
        return;
    setenv("NO_AT_BRIDGE", "1", 0);
    // An address that names no bus: connecting fails at once instead of autolaunching one.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    // Settings the toolkit writes (the chooser's size and folder) would need the settings service on that
    // bus, and fail with a warning each time; kept in memory they are simply forgotten.
    setenv("GSETTINGS_BACKEND", "memory", 0);
}

}  // namespace

std::string display_name()
{
    const char* backend = std::getenv("GDK_BACKEND");
    const bool wayland_only = backend != nullptr && std::strncmp(backend, "wayland", 7) == 0;
    if (wayland_only)
        return is_set("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "wayland-0";
    if (is_set("DISPLAY"))
        return std::getenv("DISPLAY");
    if (is_set("WAYLAND_DISPLAY"))
        return std::getenv("WAYLAND_DISPLAY");
    return {};
}

std::unique_ptr<Gtk::Main> start_toolkit(char* program_name)
{
    avoid_bus_autolaunch();
    g_log_set_writer_func(filter_log, nullptr, nullptr);
    Glib::init();
    Gio::init();
    // The toolkit keeps its command line for as long as it runs, and the process runs one toolkit.
    static char* arguments[] = {nullptr, nullptr};
    static int toolkit_argc = 1;
    static char** toolkit_argv = arguments;
    arguments[0] = program_name;
    if (!gtk_init_check(&toolkit_argc, &toolkit_argv))
        return nullptr;
    watch_display_connection(display_name());
    watch_typing();
    return std::make_unique<Gtk::Main>(toolkit_argc, toolkit_argv, true);
}

}  // namespace qor
