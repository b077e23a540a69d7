#include "driver/toolkit.h"

#include "desktop/connection.h"
#include "desktop/display_watch.h"
#include "driver/library_streams.h"

#include <giomm/init.h>
#include <glib.h>
#include <glibmm/init.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <locale.h>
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

// Set from QOR_TOOLKIT_MESSAGES, for whoever looks for a fault of the program's own: the tests, a developer.
bool toolkit_messages_shown = false;

// What the toolkit says on standard error when its messages are asked for: its warnings, but not its
// informational chatter, nor its notices about the parent application's stylesheets, which load all the
// same: they are the parent application's to fix.
bool is_shown_when_asked(GLogLevelFlags level, const GLogField* fields, gsize n_fields)
{
    const char* domain = log_field(fields, n_fields, "GLIB_DOMAIN");
    if (domain == nullptr || std::strcmp(domain, "Gtk") != 0)
        return true;
    if ((level & (G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG)) != 0)
        return false;
    const char* message = log_field(fields, n_fields, "MESSAGE");
    return (level & G_LOG_LEVEL_WARNING) == 0 || message == nullptr ||
           std::strncmp(message, "Theme parsing error: ", 21) != 0;
}

// Standard error carries the program's own lines and nothing else: what the libraries below it have to say
// (the accessibility bridge without its bus, GDK without a keyboard, GTK unable to keep its list of recent
// files, a text Pango cannot shape) is about the machine, and a script that reads standard error for
// failures has no use for it. Only a message that ends the process goes out, so that the end has a reason.
GLogWriterOutput filter_log(GLogLevelFlags level, const GLogField* fields, gsize n_fields, gpointer user_data)
{
    end_run_if_display_lost();
    // NOTE: the old logging calls, which most of the toolkit uses, reach the writer without the fatal flag;
    // an error ends the process always.
    const bool ends_the_process = (level & (G_LOG_FLAG_FATAL | G_LOG_LEVEL_ERROR)) != 0;
    if (ends_the_process || (toolkit_messages_shown && is_shown_when_asked(level, fields, n_fields)))
        return g_log_writer_default(level, fields, n_fields, user_data);
    return G_LOG_WRITER_HANDLED;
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

// WORKAROUND: opening an X11 display, GDK asks the GLX extension for its version, and libepoxy reads the
// answer without looking: a connection lost just then ends the process with a segmentation fault instead
// of reaching the hook for a lost connection. No dialog draws with OpenGL, so GDK is told not to use it,
// which also spares every start the round trips and the driver loading that the question costs.
void keep_away_from_opengl()
{
    setenv("GDK_GL", "disable", 1);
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

std::string unloadable_locale()
{
    if (std::setlocale(LC_ALL, "") != nullptr)
        return {};
    // As the C library reads them: LC_ALL decides alone when it is set; LANG stands in for the categories
    // that no variable of their own names.
    for (const char* variable :
         {"LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LC_COLLATE", "LC_TIME", "LC_NUMERIC", "LC_MONETARY", "LC_PAPER",
          "LC_NAME", "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION", "LANG"}) {
        if (!is_set(variable))
            continue;
        const char* name = std::getenv(variable);
        if (const locale_t loaded = newlocale(LC_ALL_MASK, name, locale_t{}))
            freelocale(loaded);
        else
            return name;
        if (std::strcmp(variable, "LC_ALL") == 0)
            break;
    }
    return {};
}

std::unique_ptr<Gtk::Main> start_toolkit(char* program_name, std::string* why)
{
    avoid_bus_autolaunch();
    toolkit_messages_shown = is_set("QOR_TOOLKIT_MESSAGES");
    keep_streams_to_ourselves(toolkit_messages_shown);
    keep_away_from_opengl();
    g_log_set_writer_func(filter_log, nullptr, nullptr);
    Glib::init();
    Gio::init();
    // The toolkit keeps its command line for as long as it runs, and the process runs one toolkit.
    static char* arguments[] = {nullptr, nullptr};
    static int toolkit_argc = 1;
    static char** toolkit_argv = arguments;
    arguments[0] = program_name;
    const std::optional<std::string> failure = open_display(toolkit_argc, toolkit_argv);
    if (failure || !gtk_init_check(&toolkit_argc, &toolkit_argv)) {
        if (why != nullptr)
            *why = failure.value_or("cannot start the toolkit");
        return nullptr;
    }
    return std::make_unique<Gtk::Main>(toolkit_argc, toolkit_argv, true);
}

}  // namespace qor
