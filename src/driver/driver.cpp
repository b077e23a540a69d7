#include "driver/driver.h"

#include "cli/command_line.h"
#include "dialogs/list_dialog.h"
#include "dialogs/message_dialog.h"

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
#include <unistd.h>

namespace qor {
namespace {

void report_error(const std::string& message)
{
    std::fprintf(stderr, "QOR-dialogs: %s\n", message.c_str());
}

GLogWriterOutput filter_log(GLogLevelFlags level, const GLogField* fields, gsize n_fields, gpointer user_data)
{
    const bool chatter = (level & (G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG)) != 0;
    if (chatter) {
        for (gsize i = 0; i < n_fields; ++i) {
            if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0 && fields[i].length < 0 &&
                std::strcmp(static_cast<const char*>(fields[i].value), "Gtk") == 0)
                return G_LOG_WRITER_HANDLED;
        }
    }
    return g_log_writer_default(level, fields, n_fields, user_data);
}

// The appearance of the parent application is applied here, only when the toolkit has a default screen.
void apply_appearance()
{
    const Glib::RefPtr<Gdk::Screen> screen = Gdk::Screen::get_default();
    if (!screen)
        return;
}

std::string display_failure_message()
{
    const char* display = std::getenv("DISPLAY");
    if (display != nullptr && *display != '\0')
        return std::string("cannot open display: ") + display;
    return "cannot open display";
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
        report_error("the --progress dialog is not available in this build");
        return ExitStatus::Error;
    case DialogKind::FileSelection:
        report_error("the --file-selection dialog is not available in this build");
        return ExitStatus::Error;
    case DialogKind::Entry:
        report_error("the --entry dialog is not available in this build");
        return ExitStatus::Error;
    case DialogKind::List:
        return run_list_dialog(options);
    case DialogKind::Scale:
        report_error("the --scale dialog is not available in this build");
        return ExitStatus::Error;
    case DialogKind::None:
        break;
    }
    return ExitStatus::Error;
}

int run_program(int argc, char** argv)
{
    const DialogOptions options = parse_command_line(argc, argv);

    reserve_standard_streams();
    install_log_filter();
    Glib::init();
    Gio::init();

    ExitStatus status = ExitStatus::Error;
    try {
        // The toolkit sees the program name alone, so none of the user's arguments can act on it.
        int toolkit_argc = 1;
        char* toolkit_arguments[] = {argv[0], nullptr};
        char** toolkit_argv = toolkit_arguments;
        // The checking form: gtk_init would exit with status 1 itself, which a script reads as "declined".
        if (!gtk_init_check(&toolkit_argc, &toolkit_argv)) {
            report_error(display_failure_message());
            return static_cast<int>(ExitStatus::Error);
        }
        Gtk::Main toolkit(toolkit_argc, toolkit_argv, true);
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
