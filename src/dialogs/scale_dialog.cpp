#include "dialogs/scale_dialog.h"

#include "dialogs/window.h"
#include "screen/work_area.h"
#include "text/accessible_name.h"

#include <gtkmm/box.h>
#include <gtkmm/dialog.h>
#include <gtkmm/scale.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>

namespace qor {
namespace {

// The arrow keys move by --step, but by at least one unit as shown, in the direction --step gives. The
// slider rounds every value it is moved to to the digits it shows, none: a smaller step would be rounded
// back to where it started, and the arrow keys would not move the slider at all.
double arrow_step(double step)
{
    return std::copysign(std::max(std::fabs(step), 1.0), step);
}

bool is_step_or_page(Gtk::ScrollType scroll)
{
    switch (scroll) {
    case Gtk::SCROLL_STEP_BACKWARD:
    case Gtk::SCROLL_STEP_FORWARD:
    case Gtk::SCROLL_PAGE_BACKWARD:
    case Gtk::SCROLL_PAGE_FORWARD:
        return true;
    default:
        return false;
    }
}

// The slider shows its number as the answer will be, truncated toward zero: the toolkit's own display
// rounds, so that 7.9 would show 8 and answer 7.
void show_the_answered_number(Gtk::Scale& scale)
{
    scale.signal_format_value().connect([](double value) { return Glib::ustring(format_scale_value(value)); });
}

// A key moves the slider by whole steps from the number it shows, not from the value behind it: from 2.7,
// shown as 2, the toolkit's step and rounding would reach 4 with one press to the right and stay at 2 with
// one to the left.
void step_from_the_shown_number(Gtk::Scale& scale)
{
    auto moving = std::make_shared<bool>(false);
    scale.signal_change_value().connect(
        [&scale, moving](Gtk::ScrollType scroll, double proposed) {
            const double value = scale.get_value();
            const double shown = std::trunc(value);
            if (*moving || !is_step_or_page(scroll) || shown == value)
                return false;
            *moving = true;
            gboolean handled = FALSE;
            g_signal_emit_by_name(scale.gobj(), "change-value", static_cast<GtkScrollType>(scroll),
                                  shown + (proposed - value), &handled);
            *moving = false;
            return true;
        },
        false);
}

}  // namespace

std::optional<std::string> scale_numbers_fault(const DialogOptions& options)
{
    // The toolkit refuses these with warnings of its own and leaves the slider without a range.
    const struct {
        const char* option;
        double number;
    } numbers[] = {{"--value", options.value},
                   {"--min-value", options.min_value},
                   {"--max-value", options.max_value},
                   {"--step", options.step}};
    for (const auto& entry : numbers)
        if (!std::isfinite(entry.number))
            return std::string(entry.option) + " must be a finite number";
    if (options.min_value > options.max_value)
        return std::string("--min-value must not be greater than --max-value");
    return std::nullopt;
}

std::string format_scale_value(double value)
{
    if (!std::isfinite(value))
        return "0";  // never reached through the dialog, whose numbers are all finite
    // Adding 0.0 turns a negative zero (from -0.7) into a plain 0.
    const double truncated = std::trunc(value) + 0.0;
    // An integral double has an exact decimal form; 309 digits and a sign hold the largest.
    char digits[std::numeric_limits<double>::max_exponent10 + 3];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, truncated, std::chars_format::fixed, 0);
    if (error != std::errc())
        return "0";
    return std::string(digits, end);
}

ScaleWidgets build_scale_dialog(Gtk::Dialog& dialog, const DialogOptions& options)
{
    setup_window(dialog, options, DefaultTitle::SelectValue);
    if (options.width <= 0)
        set_fallback_size(dialog, 350, -1);
    dialog.set_resizable(false);
    Gtk::Label* label = setup_content_area(dialog, options);

    auto* scale = Gtk::manage(new Gtk::Scale(Gtk::ORIENTATION_HORIZONTAL));
    scale->set_range(options.min_value, options.max_value);
    // Ten steps of a huge step would overflow to infinity, which the toolkit rejects.
    const double largest = std::numeric_limits<double>::max();
    scale->set_increments(arrow_step(options.step), std::clamp(options.step * 10, -largest, largest));
    scale->set_digits(0);
    show_the_answered_number(*scale);
    step_from_the_shown_number(*scale);
    name_after_label(*scale, label);
    scale->set_value(options.value);
    dialog.get_content_area()->pack_start(*scale, Gtk::PACK_SHRINK, 0);

    add_cancel_ok_buttons(dialog, options);
    return ScaleWidgets{scale};
}

DialogResult scale_result(const ScaleWidgets& widgets, int response)
{
    const ExitStatus status = status_for_response(response);
    if (status != ExitStatus::Ok)
        return DialogResult{status};
    return DialogResult{status, format_scale_value(widgets.scale->get_value())};
}

ExitStatus run_scale_dialog(const DialogOptions& options)
{
    Gtk::Dialog dialog;
    const ScaleWidgets widgets = build_scale_dialog(dialog, options);
    return print_answer(scale_result(widgets, show_and_run(dialog, options)));
}

}  // namespace qor
