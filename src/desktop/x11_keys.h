#pragma once

#include <cstdint>
#include <optional>

typedef struct _GdkDisplay GdkDisplay;
typedef struct _GtkWidget GtkWidget;

namespace qor {

// What an X display tells of the keyboard beyond a window's own key events, in the order it sends it.
class X11KeyFeed {
public:
    // A key pressed on any window, at the display's time and this process's clock.
    virtual void pressed_anywhere(std::uint32_t time, std::int64_t local_us) = 0;
    // A key pressed before the display began to report them, at the display's time where it told it, and when
    // by this process's clock.
    virtual void pressed_earlier(std::optional<std::uint32_t> time, std::int64_t local_us) = 0;
    // The dialog's window mapped: it can take the keyboard from now on.
    virtual void dialog_mapped(std::int64_t local_us) = 0;

protected:
    ~X11KeyFeed() = default;
};

// Readies the watch of every key pressed on the display, whichever window it goes to; the keys are reported only
// while a feed is open. False where the display has no XInput 2.
bool watch_x11_keys(GdkDisplay* display);

// For one dialog's run, from before it is first shown: the presses and the dialog's map go to the feed, until
// stop_x11_keys. Of the presses before, the display knows only when the keyboard was last used, whichever window
// had it (the root window, none, or one that went with a dialog just answered): that goes to the feed at once.
// False where the display is not X11 or has no XInput 2.
bool feed_x11_keys(GtkWidget* dialog, X11KeyFeed& feed);
// The presses are no longer reported, and nothing more goes to the feed.
void stop_x11_keys();

}  // namespace qor
