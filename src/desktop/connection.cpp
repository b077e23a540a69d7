#include "desktop/connection.h"

#include "desktop/display_watch.h"
#include "desktop/typing_guard.h"

#include <gdk/gdk.h>

#include <cstdlib>
#include <cstring>

namespace qor {
namespace {

bool is_set(const char* variable)
{
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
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

bool open_display()
{
    watch_display_connection(display_name());
    // The toolkit's own start (gtk_init_check) takes the display that is open by then as its default.
    if (gdk_display_open(gdk_get_display_arg_name()) == nullptr)
        return false;
    watch_opened_display();
    watch_typing();
    return true;
}

}  // namespace qor
