#pragma once

#include "cli/dialog_options.h"
#include "dialogs/answer.h"
#include "progress/line_channel.h"
#include "progress/progress_line.h"
#include "screen/once_per_frame.h"

#include <glib.h>
#include <gtkmm/progressbar.h>
#include <sigc++/connection.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace Gtk {
class Button;
class Dialog;
class Label;
}  // namespace Gtk

namespace qor {

// WORKAROUND: GTK 3's progress bar animates its pulse with a tick callback that it keeps until the bar
// leaves activity mode, so a bar that has stopped pulsing still wakes the process on every frame for as
// long as it is shown. Leaving activity mode would also redraw it as a plain empty bar. So this bar notes
// which tick callback ids its pulses may have taken and can remove them itself, leaving the block where it
// was last drawn.
class PulseBar : public Gtk::ProgressBar {
public:
    // One pulse; true, so that it can be a repeating timer's handler.
    bool pulse_once();
    // The animation ends for good; the bar keeps its look.
    void stop_pulsing();

private:
    guint ticks_after_ = 0;   // tick ids above this ...
    guint ticks_before_ = 0;  // ... and below this may be the bar's own
};

// What the lines since the widgets were last touched ask of them. Of each kind only the last line counts:
// each would have replaced on the screen what the one before it showed.
struct PendingProgress {
    int percentage = -1;  // the last percentage line's value, -1 for none
    bool has_label = false;
    std::string label{};  // the last label line's text, still escaped and unchecked
};

// The widgets that the input lines act on, the options that decide how, and what the lines have asked for
// that the widgets do not show yet. The channel hands the lines over in slices of a few milliseconds; each
// line is read at once, but the widgets are touched once per slice at most, with what the slice's last lines
// left: the same states as line by line, without the cost of every intermediate one. While the window is on
// the screen they are touched once a frame at most, since nothing reaches the screen in between: a slice that
// ends within the frame in which the widgets were touched leaves the rest to the end of the frame. Finishing
// is the exception: it happens at the very line that finishes.
struct ProgressHandles : LineConsumer {
    Gtk::Dialog* dialog = nullptr;
    Gtk::Label* label = nullptr;  // null without --text: label lines then change nothing
    PulseBar* bar = nullptr;
    Gtk::Button* ok_button = nullptr;
    Gtk::Button* cancel_button = nullptr;  // null under --no-cancel
    sigc::connection pulse_timer{};
    bool pulsate = false;
    bool auto_close = false;
    bool no_markup = false;
    bool finished = false;
    bool ended = false;  // --auto-close has answered: nothing after that line counts
    PendingProgress pending{};
    std::optional<std::string> shown_label{};  // the label line's text the label shows, none for --text
    bool names_label = false;                  // the label's accessible name is set, not taken from the label
    std::unique_ptr<OncePerFrame> pace = std::make_unique<OncePerFrame>();
    std::exception_ptr failure{};  // why the input could not be taken, once it could not

    void take_line(std::string_view line) override;
    void end_slice() override;
    void end_of_input() override;
    void input_failed(std::exception_ptr why) noexcept override;

    void finish_progress();

private:
    void show_pending();
    void show_label(std::string_view text);
};

void set_percentage(Gtk::ProgressBar& bar, int percent);

// Fills the caller's dialog: label, bar, buttons, and the pulse timer under --pulsate.
ProgressHandles build_progress_dialog(Gtk::Dialog& dialog, const DialogOptions& options);

// Only OK accepts; the timeout response times out; anything else (Cancel, closing) declines.
DialogResult progress_result(int response);

// Sends SIGTERM to started_by if it is still this process's parent and in this process's session; never to
// process 1. Returns whether it sent the signal.
bool terminate_parent(pid_t started_by);

// started_by is the parent recorded at start-up, the one process that --auto-kill may signal.
ExitStatus run_progress_dialog(const DialogOptions& options, pid_t started_by);

}  // namespace qor
