#pragma once

#include <cstdint>

typedef struct _GtkWindow GtkWindow;

namespace qor {

// How a dialog meets a desktop's window manager: it comes up where the person is, on top, and only their own keys
// answer it. All of it is X11's; on Wayland the compositor decides focus and placement, and sees to the keys.

// From here on, the display tells this process of every key pressed on it, whichever window it goes to, so that a
// dialog can tell whether a person was typing into another window when it appeared. Call as soon as the toolkit has
// opened its display: only keys pressed after the call are known.
void watch_typing();

// Keys go on counting as typed for another window until the keyboard has been quiet for this long.
constexpr std::uint32_t typing_quiet_ms = 700;

// A launcher's startup id whose time lies further back than this, in the display's time, is spent.
constexpr std::uint32_t startup_id_lifetime_ms = 1000;

// The launch time that a startup id carries after its "_TIME", or 0 for none. Read as the toolkit reads it, so that
// the two agree on which time the window was stamped with.
std::uint32_t startup_id_time(const char* startup_id);

// Whether a startup id launched at `launched` is spent at `now`, both in the display's time, which wraps around.
bool startup_id_spent(std::uint32_t launched, std::uint32_t now);

// For one run of a dialog, from just before it is first shown until the run ends: the dialog is listed in the task
// bar; a launcher's spent startup id is let go of, so that the window manager treats the dialog as new, on the
// workspace the person is on now; and when someone was typing as the dialog appeared, the keys go on being held
// back from it until the keyboard has been quiet for typing_quiet_ms, so that keys meant for another window
// neither answer the dialog nor press its buttons. Nobody typing, keys act at once.
class DialogEntrance {
public:
    explicit DialogEntrance(GtkWindow* dialog);
    ~DialogEntrance();
    DialogEntrance(const DialogEntrance&) = delete;
    DialogEntrance& operator=(const DialogEntrance&) = delete;

private:
    GtkWindow* dialog_;
    unsigned long handlers_[3] = {0, 0, 0};
};

// The width a window's title bar needs where the window manager draws it (X11): its title in the theme's title
// font and room for the window manager's buttons; 0 where the toolkit draws the title itself.
int title_bar_width(GtkWindow* window);

// At least title_bar_width, found without loading the title's own face (a bold one, in most themes), which costs
// a start-up more than a millisecond: the title in the regular weight of the title font, with the room a bolder
// face takes. Where even this fits, the title does.
int title_bar_width_bound(GtkWindow* window);

}  // namespace qor
