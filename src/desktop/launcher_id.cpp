// Kept apart from the code built on gtkmm: the X11 headers define macros that collide with gtkmm's names.
#include "desktop/launcher_id.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <X11/Xlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace qor {
namespace {

// In the environment block itself, which outlives the process's start.
const char* unjoinable = nullptr;

// WORKAROUND: GDK reads the startup id in a constructor of its library, before main, and warns of bytes that are
// not UTF-8 on standard error then, before any log filter of ours exists. Functions of the executable's preinit
// array run before every library's constructor; the C library has not set its environment up by then, so the
// variable is taken out of the block the process was started with, which becomes that environment.
void take_unjoinable_startup_id(int, char**, char** environment)
{
    constexpr std::string_view variable = "DESKTOP_STARTUP_ID=";
    for (char** entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, variable.data(), variable.size()) != 0)
            continue;
        const char* value = *entry + variable.size();
        if (!g_utf8_validate(value, -1, nullptr))
            unjoinable = value;
        for (char** rest = entry; unjoinable != nullptr && *rest != nullptr; ++rest)
            rest[0] = rest[1];
        return;
    }
}

[[gnu::section(".preinit_array"), gnu::used]] void (*const take_startup_id_early)(int, char**,
                                                                                  char**) = take_unjoinable_startup_id;

}  // namespace

std::uint32_t startup_id_time(const char* startup_id)
{
    if (startup_id == nullptr)
        return 0;
    const char* time = g_strrstr(startup_id, "_TIME");
    if (time == nullptr)
        return 0;
    time += 5;
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(time, &end, 0);
    if (end == time || errno != 0)
        return 0;
    return static_cast<std::uint32_t>(value);
}

bool startup_id_spent(std::uint32_t launched, std::uint32_t now)
{
    const auto since = static_cast<std::int32_t>(now - launched);
    // A launch ahead of the display's time is none a launcher made on this display: a start that is not going on.
    return since < 0 || since > static_cast<std::int32_t>(startup_id_lifetime_ms);
}

// The launcher's id names a start the person has since moved on from (they clicked elsewhere, changed the
// workspace): a window that joins it would be placed and stacked as of the launch, below the window they are
// using now and on the workspace they left. So the launcher is told the start is complete, the window is not
// tied to it, and it is stamped with the display's time, as a window that appears now.
void let_spent_startup_id_go(GtkWidget* dialog)
{
    GdkDisplay* display = gtk_widget_get_display(dialog);
    if (!GDK_IS_X11_DISPLAY(display))
        return;
    const char* startup_id = gdk_x11_display_get_startup_notification_id(display);
    const std::uint32_t launched = startup_id_time(startup_id);
    if (launched == 0)
        return;
    gtk_widget_realize(dialog);
    GdkWindow* window = gtk_widget_get_window(dialog);
    const std::uint32_t now = gdk_x11_get_server_time(window);
    if (!startup_id_spent(launched, now))
        return;
    gdk_notify_startup_complete();
    // NOTE: GTK would say so once more when the window maps.
    gtk_window_set_auto_startup_notification(FALSE);
    // NOTE: GDK stamps every window it shows with the launch time of the id, where that is later than the
    // window's own (as for an id dated ahead of the display): an id of the display's time now is the one way
    // GTK 3 offers to change it. It sets the id on the process's group leader window, for every window of the
    // process, and has no way to take it back.
    const std::string restamped = "spent_TIME" + std::to_string(now);
    gdk_x11_display_set_startup_notification_id(display, restamped.c_str());
    XDeleteProperty(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(gdk_display_get_default_group(display)),
                    gdk_x11_get_xatom_by_name_for_display(display, "_NET_STARTUP_ID"));
    gdk_x11_window_set_user_time(window, now);
}

std::string unjoinable_startup_id()
{
    return unjoinable != nullptr ? unjoinable : "";
}

void let_unjoinable_startup_id_go(GdkDisplay* display, const std::string& startup_id)
{
    if (!startup_id.empty() && GDK_IS_X11_DISPLAY(display))
        gdk_x11_display_broadcast_startup_message(display, "remove", "ID", startup_id.c_str(), nullptr);
}

}  // namespace qor
