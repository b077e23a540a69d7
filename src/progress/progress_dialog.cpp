#include "progress/progress_dialog.h"

#include "progress/line_channel.h"
#include "progress/stdin_reader.h"

#include <glibmm/main.h>
#include <glibmm/ustring.h>
#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include <signal.h>
#include <unistd.h>

namespace qor {
namespace {

// Taken while the program starts, before the toolkit: by the time the user cancels, the script that
// started us may have exited, and our parent is then init or a session's subreaper, neither of which
// may get the signal meant for the script.
const pid_t startup_parent = getppid();

gboolean no_tick(GtkWidget*, GdkFrameClock*, gpointer)
{
    return G_SOURCE_REMOVE;
}

// An id that no tick callback has had yet; the callback is gone again at once.
guint probe_tick_id(Gtk::Widget& widget)
{
    const guint id = gtk_widget_add_tick_callback(widget.gobj(), no_tick, nullptr, nullptr);
    gtk_widget_remove_tick_callback(widget.gobj(), id);
    return id;
}

const Glib::ustring& percentage_text(int clamped)
{
    // One text per possible value, made once: a flood of lines would otherwise spend most of its time
    // formatting the same hundred and one strings.
    static std::array<Glib::ustring, 101> texts{};
    Glib::ustring& text = texts[static_cast<std::size_t>(clamped)];
    if (text.empty())
        text = Glib::ustring::compose("%1%%", clamped);
    return text;
}

// Raised again on the GUI thread, where the caller's error handling can report it.
[[noreturn]] void report_input_failure(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        throw std::runtime_error("out of memory");
    }
}

Glib::ustring label_text(std::string_view bytes)
{
    // Input lines are bytes; the label only takes UTF-8, and GTK would complain on standard error at every
    // redraw of a label holding anything else.
    if (g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr))
        return unescape_text(Glib::ustring(bytes.data(), bytes.size()));
    gchar* valid = g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size()));
    Glib::ustring text(valid);
    g_free(valid);
    return unescape_text(text);
}

}  // namespace

bool PulseBar::pulse_once()
{
    // Only GTK's own tick callbacks can take the ids between the two probes, and only those that belong to
    // this bar are removed later, so a callback of another widget is never touched.
    const guint before = probe_tick_id(*this);
    pulse();
    const guint after = probe_tick_id(*this);
    if (after - before > 1) {
        ticks_after_ = before;
        ticks_before_ = after;
    }
    return true;
}

void PulseBar::stop_pulsing()
{
    for (guint id = ticks_after_ + 1; id < ticks_before_; ++id)
        gtk_widget_remove_tick_callback(GTK_WIDGET(gobj()), id);
    ticks_after_ = ticks_before_ = 0;
}

void set_percentage(Gtk::ProgressBar& bar, int percent)
{
    const int clamped = std::clamp(percent, 0, 100);
    bar.set_fraction(clamped / 100.0);
    bar.set_show_text(true);
    bar.set_text(percentage_text(clamped));
}

void ProgressHandles::take_line(std::string_view line)
{
    if (ended)
        return;
    const ProgressCommand command = classify_progress_line(line);
    switch (command.kind) {
    case ProgressCommand::Kind::Ignore:
        return;
    case ProgressCommand::Kind::Label:
        if (label == nullptr)
            return;
        pending.label.assign(command.label);
        pending.has_label = true;
        return;
    case ProgressCommand::Kind::Percentage:
        if (pulsate)
            return;
        pending.percentage = command.percentage;
        // Finishing once more would change nothing: OK stays the usable default, the pulse stays stopped.
        if (command.percentage < 100 || finished)
            return;
        // The finished dialog shows what this line and those before it asked for; under --auto-close that
        // is the state it ends in, and no later line may count.
        show_pending();
        finish_progress();
        return;
    }
}

void ProgressHandles::end_slice()
{
    if (!ended)
        show_pending();
}

void ProgressHandles::end_of_input()
{
    if (ended)
        return;
    show_pending();
    finish_progress();
}

void ProgressHandles::input_failed(std::exception_ptr why) noexcept
{
    if (failure)
        return;
    failure = std::move(why);
    ended = true;
    dialog->response(Gtk::RESPONSE_NONE);
}

void ProgressHandles::handle_progress_line(const std::string* line)
{
    if (line == nullptr) {
        end_of_input();
        return;
    }
    take_line(*line);
    end_slice();
}

void ProgressHandles::show_pending()
{
    if (pending.percentage >= 0) {
        set_percentage(*bar, pending.percentage);
        pending.percentage = -1;
    }
    if (pending.has_label) {
        show_label(pending.label);
        pending.has_label = false;
    }
}

void ProgressHandles::show_label(std::string_view text)
{
    const Glib::ustring shown = label_text(text);
    if (!no_markup && is_valid_markup(shown))
        label->set_markup(shown);
    else
        label->set_text(shown);
    name_after_label(*bar, label);
}

void ProgressHandles::finish_progress()
{
    if (pulse_timer.connected()) {
        pulse_timer.disconnect();
        bar->stop_pulsing();
    }
    if (auto_close) {
        // Once is enough: the run ends with the first response.
        if (!finished)
            dialog->response(Gtk::RESPONSE_OK);
        ended = true;
    } else {
        ok_button->set_sensitive(true);
        if (cancel_button != nullptr)
            cancel_button->set_sensitive(false);
        ok_button->grab_default();
    }
    finished = true;
}

ProgressHandles build_progress_dialog(Gtk::Dialog& dialog, const DialogOptions& options)
{
    ProgressHandles handles;
    handles.dialog = &dialog;
    handles.pulsate = options.pulsate;
    handles.auto_close = options.auto_close;
    handles.no_markup = options.no_markup;

    setup_window(dialog, options, "Progress");
    if (options.width <= 0)
        dialog.set_default_size(400, -1);
    dialog.set_resizable(false);
    Gtk::Box& content = *dialog.get_content_area();
    content.set_spacing(12);
    content.set_border_width(12);
    handles.label = add_text_label(options, content);
    handles.bar = Gtk::manage(new PulseBar());
    name_after_label(*handles.bar, handles.label);
    content.pack_start(*handles.bar, Gtk::PACK_SHRINK, 0);

    if (!options.no_cancel)
        handles.cancel_button = dialog.add_button(button_label(options.cancel_label, "_Cancel"),
                                                  Gtk::RESPONSE_CANCEL);
    handles.ok_button = dialog.add_button(button_label(options.ok_label, "_OK"), Gtk::RESPONSE_OK);
    handles.ok_button->set_sensitive(false);

    if (options.pulsate)
        handles.pulse_timer = Glib::signal_timeout().connect(sigc::mem_fun(*handles.bar, &PulseBar::pulse_once),
                                                             100);
    else
        set_percentage(*handles.bar, options.percentage);
    return handles;
}

DialogResult progress_result(int response)
{
    switch (response) {
    case Gtk::RESPONSE_OK:
        return DialogResult{ExitStatus::Ok};
    case timeout_response:
        return DialogResult{ExitStatus::Timeout};
    default:
        return DialogResult{ExitStatus::Cancel};
    }
}

bool terminate_parent(pid_t started_by)
{
    if (started_by <= 1 || getppid() != started_by)
        return false;
    return kill(started_by, SIGTERM) == 0;
}

ExitStatus run_progress_dialog(const DialogOptions& options)
{
    Gtk::Dialog dialog;
    ProgressHandles handles = build_progress_dialog(dialog, options);

    LineChannel& channel = open_line_channel(handles);
    try {
        spawn_stdin_reader(channel);
    } catch (const std::system_error& error) {
        channel.close();
        throw std::runtime_error(std::string("cannot start reading standard input: ") +
                                 std::strerror(error.code().value()));
    }
    // Whatever ends the run, no line may reach the dialog after it: not even the rest of a slice.
    dialog.signal_response().connect([&channel](int) { channel.close(); });

    const int response = show_and_run(dialog, options);
    channel.close();
    handles.pulse_timer.disconnect();
    if (handles.failure)
        report_input_failure(handles.failure);

    const DialogResult result = progress_result(response);
    if (options.auto_kill && result.status == ExitStatus::Cancel)
        terminate_parent(startup_parent);
    return print_answer(result);
}

}  // namespace qor
