#include "progress/progress_dialog.h"

#include "cli/report.h"
#include "dialogs/window.h"
#include "progress/line_channel.h"
#include "progress/stdin_reader.h"
#include "screen/work_area.h"
#include "text/accessible_name.h"
#include "text/displayable.h"
#include "text/escapes.h"
#include "text/label.h"
#include "text/markup.h"

#include <glibmm/error.h>
#include <glibmm/main.h>
#include <glibmm/ustring.h>
#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <array>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <signal.h>
#include <unistd.h>

namespace qor {
namespace {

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

// What the user is told when the input could not be taken. Running out of memory needs no memory to say.
std::string failure_message(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return "out of memory";
    } catch (const std::exception& error) {
        return error.what();
    } catch (const Glib::Error& error) {
        return error.what();
    } catch (...) {
        return "unexpected internal error";
    }
}

Glib::ustring label_text(std::string_view bytes)
{
    // Input lines are bytes; the label only takes UTF-8.
    return unescape_text(displayable_text(bytes));
}

// A label shows this much of a text at the most: what one --text can hold (the longest argument Linux passes),
// and far more than any screen shows at once. Beyond it, laying the text out would take ever more time and
// memory for nothing anyone could see.
constexpr std::size_t label_text_limit = std::size_t{128} << 10;
// And no paragraph of more characters than this, which is more than a screen holds: Pango lays out a paragraph
// in one piece, in time that grows faster than its length.
constexpr std::size_t paragraph_limit = std::size_t{16} << 10;

// The start of a text that is longer than a label shows, up to where it passes one of the limits, cut where a
// character ends; none for a text within them. Markup stays markup: a tag or an entity that the cut would
// split goes with the rest, and the elements still open are closed.
std::optional<std::string> start_of(const std::string& text, bool markup)
{
    std::vector<std::string> open;
    std::size_t run = 0;    // characters of the paragraph so far
    std::size_t whole = 0;  // where the last whole piece (a character, tag or entity) ends
    while (whole < text.size()) {
        const char c = text[whole];
        std::size_t next = whole + 1;
        if (markup && (c == '<' || c == '&')) {
            next = text.find(c == '<' ? '>' : ';', whole);
            if (next == std::string::npos)
                break;
            ++next;
        } else {
            while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
                ++next;
        }
        const bool tag = markup && c == '<';
        run = c == '\n' ? 0 : run + (tag ? 0 : 1);
        if (next > label_text_limit || run > paragraph_limit)
            break;
        if (tag) {
            const std::string_view inside(text.data() + whole + 1, next - whole - 2);
            if (!inside.empty() && inside.front() == '/') {
                if (!open.empty())
                    open.pop_back();
            } else if (!inside.empty() && inside.front() != '!' && inside.front() != '?' && inside.back() != '/') {
                open.emplace_back(inside.substr(0, inside.find_first_of(" \t\r\n")));
            }
        }
        whole = next;
    }
    if (whole == text.size())
        return std::nullopt;
    std::string start = text.substr(0, whole);
    for (auto element = open.rbegin(); element != open.rend(); ++element)
        start += "</" + *element + ">";
    return start;
}

// The text of markup that parses, without the markup.
Glib::ustring text_of_markup(const Glib::ustring& markup)
{
    char* text = nullptr;
    if (!pango_parse_markup(markup.c_str(), -1, 0, nullptr, &text, nullptr, nullptr))
        return markup;
    Glib::ustring plain(text);
    g_free(text);
    return plain;
}

// Below GTK's layout and paint, above the lines of a flood.
constexpr int show_priority = GDK_PRIORITY_REDRAW + 10;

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
    if (ended)
        return;
    pace->request(
        *bar,
        [this] {
            if (!ended)
                show_pending();
        },
        show_priority);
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

void ProgressHandles::show_pending()
{
    if (pending.percentage >= 0) {
        set_percentage(*bar, pending.percentage);
        pending.percentage = -1;
    }
    if (pending.has_label) {
        // The same text once more would change nothing but cost a new layout of it.
        if (pending.label != shown_label) {
            show_label(pending.label);
            shown_label.emplace().swap(pending.label);
        }
        pending.has_label = false;
    }
}

void ProgressHandles::show_label(std::string_view bytes)
{
    const Glib::ustring text = label_text(bytes);
    // No paragraph of a shorter text can be too long.
    const bool long_text = text.bytes() > paragraph_limit;
    const bool markup = long_text && shows_as_markup(text, no_markup);
    std::optional<std::string> start = long_text ? start_of(text.raw(), markup) : std::nullopt;
    if (!start) {
        set_label_text(*label, text, no_markup);
        name_after_label(*bar, label);
        if (names_label)
            set_accessible_name(*label, label->get_text());
        return;
    }
    // The label shows the start of the text; a screen reader gets all of it.
    set_label_text(*label, Glib::ustring(std::move(*start)), no_markup || !markup);
    name_after_label(*bar, label);
    const Glib::ustring whole = markup ? text_of_markup(text) : text;
    set_accessible_name(*bar, whole);
    set_accessible_name(*label, whole);
    names_label = true;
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

    setup_window(dialog, options, DefaultTitle::Progress);
    if (options.width <= 0)
        set_fallback_size(dialog, 400, -1);
    dialog.set_resizable(false);
    handles.label = setup_content_area(dialog, options);
    // Label lines come and go while the dialog is up; a long one must not widen it.
    if (handles.label != nullptr)
        keep_window_width(*handles.label);
    handles.bar = Gtk::manage(new PulseBar());
    name_after_label(*handles.bar, handles.label);
    dialog.get_content_area()->pack_start(*handles.bar, Gtk::PACK_SHRINK, 0);

    if (!options.no_cancel)
        handles.cancel_button =
            add_dialog_button(dialog, button_label(options.cancel_label, DefaultButton::Cancel), Gtk::RESPONSE_CANCEL);
    handles.ok_button = add_dialog_button(dialog, button_label(options.ok_label, DefaultButton::Ok), Gtk::RESPONSE_OK);
    handles.ok_button->set_sensitive(false);

    if (options.pulsate)
        handles.pulse_timer = Glib::signal_timeout().connect(sigc::mem_fun(*handles.bar, &PulseBar::pulse_once), 100);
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
    // A process that adopted us (a service manager, a subreaper) lives in a session of its own; the script
    // that started us shares ours.
    if (started_by <= 1 || getppid() != started_by || getsid(started_by) != getsid(0))
        return false;
    return kill(started_by, SIGTERM) == 0;
}

ExitStatus run_progress_dialog(const DialogOptions& options, pid_t started_by)
{
    Gtk::Dialog dialog;
    ProgressHandles handles = build_progress_dialog(dialog, options);

    LineChannel& channel = open_line_channel(handles);
    try {
        spawn_stdin_reader(channel);
    } catch (const std::system_error& error) {
        report_failure(std::string("cannot start reading standard input: ") + error_text(error.code().value()));
        channel.close();
        return ExitStatus::Error;
    }
    // Whatever ends the run, no line may reach the dialog after it: not even the rest of a slice.
    dialog.signal_response().connect([&channel](int) { channel.close(); });

    const int response = show_and_run(dialog, options);
    channel.close();
    handles.pulse_timer.disconnect();
    handles.pace->cancel();
    if (handles.failure) {
        report_failure(failure_message(handles.failure));
        return ExitStatus::Error;
    }

    const DialogResult result = progress_result(response);
    if (options.auto_kill && result.status == ExitStatus::Cancel)
        terminate_parent(started_by);
    return print_answer(result);
}

}  // namespace qor
