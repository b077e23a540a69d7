#include "driver/driver.h"

#include "appearance/icons.h"
#include "appearance/stylesheet.h"
#include "appearance/theme_settings.h"
#include "cli/command_line.h"
#include "dialogs/entry_dialog.h"
#include "dialogs/file_selection_dialog.h"
#include "dialogs/list_dialog.h"
#include "dialogs/message_dialog.h"
#include "dialogs/scale_dialog.h"
#include "progress/progress_dialog.h"
#include "qor_config.h"

#include <gdkmm/screen.h>
#include <giomm/init.h>
#include <glibmm/error.h>
#include <glibmm/init.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qor {
namespace {

void report_error(const std::string& message)
{
    std::fprintf(stderr, "QOR-dialogs: %s\n", message.c_str());
}

const char* log_field(const GLogField* fields, gsize n_fields, const char* key)
{
    for (gsize i = 0; i < n_fields; ++i) {
        if (std::strcmp(fields[i].key, key) == 0 && fields[i].length < 0)
            return static_cast<const char*>(fields[i].value);
    }
    return nullptr;
}

GLogWriterOutput filter_log(GLogLevelFlags level, const GLogField* fields, gsize n_fields, gpointer user_data)
{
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

// The appearance of the parent application is applied here, only when the toolkit has a default screen.
void apply_appearance()
{
    const Glib::RefPtr<Gdk::Screen> screen = Gdk::Screen::get_default();
    if (!screen)
        return;
    const std::string base_dir = QOR_BASE_DIR;
    apply_gtk_theme(screen);
    const ThemeSettings settings = load_theme_settings(base_dir);
    apply_stylesheets(screen, settings, base_dir);
    apply_icons(settings, base_dir);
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

// Without a session bus, the accessibility bridge makes D-Bus autolaunch one, and the accessibility
// services with it: a wait before the first frame and daemons that outlive the dialog. With no bus there
// is no screen reader to serve, so the bridge stays off; a bus that exists is used as always.
void avoid_bus_autolaunch()
{
    if (is_set("DBUS_SESSION_BUS_ADDRESS") || is_set("AT_SPI_BUS_ADDRESS"))
        return;
    if (is_socket(std::string(g_get_user_runtime_dir()) + "/bus"))
        return;
    setenv("NO_AT_BRIDGE", "1", 0);
}

// Names the display the toolkit tried, as the backend choice in GDK_BACKEND and the environment decide it.
std::string display_failure_message()
{
    const char* backend = std::getenv("GDK_BACKEND");
    const bool wayland_only = backend != nullptr && std::strncmp(backend, "wayland", 7) == 0;
    std::string name;
    if (wayland_only)
        name = is_set("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "wayland-0";
    else if (is_set("DISPLAY"))
        name = std::getenv("DISPLAY");
    else if (is_set("WAYLAND_DISPLAY"))
        name = std::getenv("WAYLAND_DISPLAY");
    return name.empty() ? "cannot open display" : "cannot open display: " + name;
}

}  // namespace

void install_log_filter()
{
    g_log_set_writer_func(filter_log, nullptr, nullptr);
}

void reserve_standard_streams()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1)
            continue;
        // Read-only even for the output streams: a write to a stream the caller closed must still fail.
        const int null_fd = open("/dev/null", fd == STDERR_FILENO ? O_WRONLY : O_RDONLY);
        if (null_fd >= 0 && null_fd != fd) {
            dup2(null_fd, fd);
            close(null_fd);
        }
    }
}

ExitStatus run_dialog(const DialogOptions& options)
{
    switch (options.kind) {
    case DialogKind::Info:
    case DialogKind::Warning:
    case DialogKind::Error:
    case DialogKind::Question:
        return run_message_dialog(options);
    case DialogKind::Progress:
        return run_progress_dialog(options);
    case DialogKind::FileSelection:
        return run_file_selection_dialog(options);
    case DialogKind::Entry:
        return run_entry_dialog(options);
    case DialogKind::List:
        return run_list_dialog(options);
    case DialogKind::Scale:
        return run_scale_dialog(options);
    case DialogKind::None:
        break;
    }
    return ExitStatus::Error;
}

std::unique_ptr<Gtk::Main> start_toolkit(char* program_name)
{
    // The toolkit keeps its command line for as long as it runs, and the process runs one toolkit.
    static char* arguments[] = {nullptr, nullptr};
    static int toolkit_argc = 1;
    static char** toolkit_argv = arguments;
    arguments[0] = program_name;
    if (!gtk_init_check(&toolkit_argc, &toolkit_argv))
        return nullptr;
    return std::make_unique<Gtk::Main>(toolkit_argc, toolkit_argv, true);
}

int run_program(int argc, char** argv)
{
    const DialogOptions options = parse_command_line(argc, argv);

    reserve_standard_streams();
    avoid_bus_autolaunch();
    install_log_filter();
    Glib::init();
    Gio::init();

    ExitStatus status = ExitStatus::Error;
    try {
        const std::unique_ptr<Gtk::Main> toolkit = start_toolkit(argv[0]);
        if (!toolkit) {
            report_error(display_failure_message());
            return static_cast<int>(ExitStatus::Error);
        }
        apply_appearance();
        status = run_dialog(options);
    } catch (const Glib::Error& error) {
        report_error(error.what());
        status = ExitStatus::Error;
    } catch (const std::exception& error) {
        report_error(error.what());
        status = ExitStatus::Error;
    } catch (...) {
        report_error("unexpected internal error");
        status = ExitStatus::Error;
    }
    return static_cast<int>(status);
}

}  // namespace qor
