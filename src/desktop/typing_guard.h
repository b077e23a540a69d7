#pragma once

#include "desktop/hold_back.h"
#include "desktop/x11_keys.h"

#include <cstdint>

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;
typedef struct _GdkEventFocus GdkEventFocus;
typedef struct _GdkEventKey GdkEventKey;

namespace qor {

// Readies the display for the typing guard. Call as soon as the toolkit has opened it.
void watch_typing();

// For one run of a dialog, from just before it is first shown until the run ends: keys typed for another window
// are held back from the dialog as hold_back.h decides, before the window passes them on, so that no mnemonic,
// default response, key binding, focused button or text field sees them. While keys are held back the dialog's
// buttons are shown insensitive, so that nobody wonders why a key did nothing; when the hold-back ends and the
// dialog is not the active window (the window manager kept it below the window being typed into), it asks once
// more to be in front.
class TypingGuard final : private X11KeyFeed {
public:
    explicit TypingGuard(GtkWindow* dialog);
    ~TypingGuard();
    TypingGuard(const TypingGuard&) = delete;
    TypingGuard& operator=(const TypingGuard&) = delete;

private:
    void pressed_anywhere(std::uint32_t time, std::int64_t local_us) override;
    void pressed_earlier(std::optional<std::uint32_t> time, std::int64_t local_us) override;
    void dialog_mapped(std::int64_t local_us) override;
    // Shows what the hold-back decided, after every change.
    void show();
    void wait_for_quiet();

    static int on_key(GtkWidget* widget, GdkEventKey* event, void* guard);
    static int on_focus_in(GtkWidget* widget, GdkEventFocus* event, void* guard);
    static int on_quiet(void* guard);

    GtkWindow* dialog_;
    bool every_window_;  // the display reports the keys of every window (X11)
    HoldBack hold_back_;
    bool shown_holding_ = false;
    GtkWidget* focus_ = nullptr;  // the dialog's focus as the hold-back began, while it lives
    unsigned quiet_timer_ = 0;
    unsigned long handlers_[3] = {0, 0, 0};
};

}  // namespace qor
