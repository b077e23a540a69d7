#include "desktop/connection.h"

#include "cli/report.h"
#include "desktop/display_watch.h"
#include "desktop/launcher_id.h"
#include "desktop/typing_guard.h"
#include "desktop/window_manager.h"

#include <glib.h>
#include <gtk/gtk.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace qor {
namespace {

bool is_set(const char* variable)
{
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

bool tries_wayland_only()
{
    const char* backend = std::getenv("GDK_BACKEND");
    return backend != nullptr && std::strncmp(backend, "wayland", 7) == 0;
}

// Standard error, caught while the display is opened: the X client library writes the reason a server gave for
// refusing the connection there, on a line of its own, and the line that says the display cannot be opened
// must be the only one. What else is written meanwhile goes out once the display is open.
class CaughtStandardError {
public:
    CaughtStandardError()
    {
        caught_ = memfd_create("qor-display-opening", MFD_CLOEXEC);
        saved_ = caught_ < 0 ? -1 : fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        if (saved_ < 0 || dup2(caught_, STDERR_FILENO) < 0)
            release();
        else
            report_loss_on(saved_);
    }
    ~CaughtStandardError() { release(); }
    CaughtStandardError(const CaughtStandardError&) = delete;
    CaughtStandardError& operator=(const CaughtStandardError&) = delete;

    // Standard error as it was before; what was written on it meanwhile.
    std::string release()
    {
        std::fflush(stderr);
        if (saved_ >= 0) {
            report_loss_on(-1);
            dup2(saved_, STDERR_FILENO);
            close(saved_);
            saved_ = -1;
        }
        std::string text;
        if (caught_ >= 0) {
            char chunk[4096];
            for (off_t at = 0;;) {
                const ssize_t got = pread(caught_, chunk, sizeof chunk, at);
                if (got <= 0)
                    break;
                text.append(chunk, static_cast<std::size_t>(got));
                at += got;
            }
            close(caught_);
            caught_ = -1;
        }
        return text;
    }

private:
    int caught_ = -1;
    int saved_ = -1;
};

// A server's reason as it sent it, without the blanks around it (the line's end, padding).
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && g_ascii_isspace(text.back()))
        text.remove_suffix(1);
    while (!text.empty() && g_ascii_isspace(text.front()))
        text.remove_prefix(1);
    return text;
}

// Why an X11 display could not be opened. A server that refused the client said why (no cookie, or a wrong one;
// as many clients as it takes); else the name names no display, or no server answers at the one it names.
std::string x11_failure(const std::string& name, const std::string& refusal)
{
    if (!refusal.empty())
        return "the display server refused the connection: " + std::string(trimmed(refusal));
    char* host = nullptr;
    int number = 0;
    int screen = 0;
    const bool parsed = xcb_parse_display(name.c_str(), &host, &number, &screen) != 0;
    std::free(host);
    if (!parsed)
        return "not the name of an X display";
    return "no display server answers there";
}

std::string failure_message(const std::string& name, const std::string& refusal)
{
    if (name.empty())
        return "cannot open display: neither DISPLAY nor WAYLAND_DISPLAY names one";
    const bool wayland = tries_wayland_only() || !is_set("DISPLAY");
    // The one line escapes what the name holds (report.h).
    return "cannot open display " + name + ": " +
           (wayland ? std::string("no Wayland compositor answers there") : x11_failure(name, refusal));
}

}  // namespace

std::string display_name()
{
    if (tries_wayland_only())
        return is_set("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "wayland-0";
    if (is_set("DISPLAY"))
        return std::getenv("DISPLAY");
    if (is_set("WAYLAND_DISPLAY"))
        return std::getenv("WAYLAND_DISPLAY");
    return {};
}

std::optional<std::string> open_display(int& argc, char**& argv)
{
    const std::string name = display_name();
    watch_display_connection(name);
    if (!gtk_parse_args(&argc, &argv))
        return "cannot start the toolkit";
    CaughtStandardError caught;
    // The toolkit's own start takes the display that is open by then as its default.
    GdkDisplay* display = gdk_display_open(gdk_get_display_arg_name());
    const std::string written = caught.release();
    if (display == nullptr)
        return failure_message(name, written);
    write_fully(STDERR_FILENO, written);
    ask_for_window_manager(display);
    watch_opened_display();
    let_unjoinable_startup_id_go(display, unjoinable_startup_id());
    watch_typing();
    return std::nullopt;
}

}  // namespace qor
