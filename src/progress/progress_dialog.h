#pragma once

#include "cli/dialog_options.h"
#include "dialogs/answer.h"

#include <glib.h>
#include <gtkmm/progressbar.h>
#include <sigc++/connection.h>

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

// What one input line asks of the dialog.
struct ProgressCommand {
    enum class Kind { Ignore, Label, Percentage };
    Kind kind = Kind::Ignore;
    std::string_view label{};  // the new label text, still escaped and unchecked, for Label
    int percentage = 0;        // 0 or more, for Percentage; a value too large for an int is INT_MAX
    bool operator==(const ProgressCommand&) const = default;
};

// Trailing blanks and carriage returns go; "#" starts a label line (blanks after it are skipped); a line of
// ASCII digits only is a percentage; anything else is ignored.
ProgressCommand classify_progress_line(std::string_view line);

// The widgets that the input lines act on, and the options that decide how.
struct ProgressHandles {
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

    // The consumer of the input lines; null is the end of input.
    void handle_progress_line(const std::string* line);
    void finish_progress();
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
