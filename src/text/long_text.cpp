#include "text/long_text.h"

#include "screen/once_per_frame.h"
#include "screen/work_area.h"
#include "text/button_labels.h"
#include "text/label_view.h"
#include "text/long_text_probe.h"
#include "text/long_words.h"
#include "text/text_label.h"

#include <gdk/gdk.h>
#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>
#include <pango/pango.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qor {
namespace {

// The first look at a text covers this many bytes, each further look twice as many as the one before.
constexpr std::size_t first_look_bytes = 1024;
// A label shows at most this many characters, however few lines they fill; a longer text is shown by the view.
// GTK lays a label's text out whole, several times over before its first frame, and each time takes as long as
// the text has characters, whatever it shows of them: a letter with 32 marks on it costs 33 letters. The view
// lays out only the paragraphs it shows.
constexpr std::size_t most_label_chars = 16384;
// A text this long is fitted to the work area it is shown on from the first: the least work area would rarely
// decide for it, and each look lays it out anew.
constexpr std::size_t longest_trial_bytes = 4096;
// The scrolled area keeps at least this much of each side when the rest of the dialog leaves it no room.
constexpr int smallest_view_side = 48;
// NOTE: a text view keeps a pixel beside its lines for the cursor, even an invisible one.
constexpr int view_cursor_space = 1;
// The scrolled area's height while the rest of the dialog is measured around it.
constexpr int probe_view_height = 100;
// Below GTK's layout and paint, so that fitting a changed text never holds a frame back, and above the lines of
// a flood, which would otherwise hold the fitting back for as long as they come.
constexpr int fit_priority = GDK_PRIORITY_REDRAW + 10;

// What a label that may outgrow the screen keeps beside it.
struct LongText {
    Gtk::ScrolledWindow* scroller = nullptr;  // made for the first text that needs it, owned by the label's parent
    Gtk::TextView* view = nullptr;
    sigc::connection refit{};  // a fit that waits for the main loop
    OncePerFrame pace{};
    unsigned fits = 0;
};

GQuark long_text_quark()
{
    static const GQuark quark = g_quark_from_static_string("qor-long-text");
    return quark;
}

LongText* long_text_of(GtkWidget* label)
{
    return static_cast<LongText*>(g_object_get_qdata(G_OBJECT(label), long_text_quark()));
}

void forget_long_text(gpointer data)
{
    auto* fit = static_cast<LongText*>(data);
    fit->refit.disconnect();
    delete fit;
}

void on_label_destroyed(GtkWidget* label, gpointer)
{
    if (LongText* fit = long_text_of(label)) {
        fit->refit.disconnect();
        fit->pace.cancel();
    }
}

struct Planned {
    int minimum_width = 0;
    int natural_width = 0;
    int width = 0;
    int height = 0;
    int natural_height = 0;  // for that width
};

// The size GTK gives the window when it shows it, or when it fits a shown window to new content: its natural
// width as far as the work area allows, never below its minimum; a default width replaces that in a window that
// can be resized and is the least width of one that cannot; a shown window never gets narrower. The height is
// found the same way for that width.
Planned planned_size(Gtk::Window& window, const Area& work_area)
{
    Planned planned;
    window.get_preferred_width(planned.minimum_width, planned.natural_width);
    int default_width = -1;
    int default_height = -1;
    window.get_default_size(default_width, default_height);
    planned.width = std::min(planned.natural_width, work_area.width);
    if (default_width > 0)
        planned.width = window.get_resizable() ? default_width : std::max(planned.width, default_width);
    planned.width = std::max(planned.width, planned.minimum_width);
    if (window.get_mapped())
        planned.width = std::max(planned.width, window.get_allocated_width());
    int minimum_height = 0;
    window.get_preferred_height_for_width(planned.width, minimum_height, planned.natural_height);
    planned.height = std::max(minimum_height, std::min(planned.natural_height, work_area.height));
    return planned;
}

// The text a label shows, without its markup, and the attributes that its markup gives it.
struct LabelContent {
    LabelContent() = default;
    LabelContent(const LabelContent&) = delete;
    LabelContent& operator=(const LabelContent&) = delete;
    ~LabelContent()
    {
        if (attributes != nullptr)
            pango_attr_list_unref(attributes);
    }

    std::string text{};
    PangoAttrList* attributes = nullptr;
};

void read_label_content(const Gtk::Label& label, LabelContent& shown)
{
    if (label.get_use_markup()) {
        char* text = nullptr;
        if (pango_parse_markup(label.get_label().c_str(), -1, 0, &shown.attributes, &text, nullptr, nullptr)) {
            shown.text = text;
            g_free(text);
            return;
        }
    }
    shown.text = label.get_text().raw();
}

struct Glance {
    bool exceeds = false;
    bool whole = false;  // the beginning looked at is the whole text
    // Of the beginning looked at, laid out as the label would lay it out at its widest.
    int width = 0;
    int height = 0;
    // Of the whole text, when the beginning is all that a label shows of its characters: as high as the beginning
    // is for each of its characters.
    int estimated_height = -1;
};

// Lays out ever longer beginnings of the label's text, as wide as the label could ever be, until one is too
// large for the limits, holds more characters than a label shows, or is the whole text. The one found too large
// holds about two screenfuls, or most_label_chars characters, at most, so the time this takes is bounded
// whatever the length of the text.
Glance glance_at(Gtk::Label& label, const Area& limits)
{
    LabelContent shown;
    read_label_content(label, shown);
    const std::string& text = shown.text;
    const Glib::RefPtr<Pango::Layout> layout = label.create_pango_layout("");
    PangoLayout* raw = layout->gobj();
    const bool wrap = label.get_line_wrap();
    if (wrap) {
        int widest = limits.width * PANGO_SCALE;
        if (label.get_max_width_chars() > 0)
            widest = std::min(widest, label.get_max_width_chars() * label_char_width(raw));
        pango_layout_set_wrap(raw, static_cast<PangoWrapMode>(label.get_line_wrap_mode()));
        pango_layout_set_width(raw, widest);
    }
    Glance glance;
    std::size_t counted = 0;
    std::size_t paragraphs = 1;
    std::size_t chars = 0;
    for (std::size_t look = first_look_bytes;; look *= 2) {
        std::size_t end = std::min(look, text.size());
        while (end > 0 && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
        paragraphs += static_cast<std::size_t>(std::count(text.begin() + static_cast<std::ptrdiff_t>(counted),
                                                          text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
        // However small its font, a paragraph takes a line: more of them than the limits have pixels do not fit.
        if (paragraphs > static_cast<std::size_t>(limits.height)) {
            glance = Glance{.exceeds = true, .width = limits.width, .height = limits.height};
            return glance;
        }
        chars += static_cast<std::size_t>(g_utf8_strlen(text.data() + counted, static_cast<gssize>(end - counted)));
        counted = end;
        const bool too_many = wrap && chars > most_label_chars;
        if (too_many)
            end = static_cast<std::size_t>(g_utf8_offset_to_pointer(text.data(), static_cast<glong>(most_label_chars)) -
                                           text.data());
        pango_layout_set_text(raw, text.data(), static_cast<int>(end));
        if (shown.attributes != nullptr)
            pango_layout_set_attributes(raw, shown.attributes);
        pango_layout_get_pixel_size(raw, &glance.width, &glance.height);
        glance.whole = end == text.size();
        const bool too_high = glance.height > limits.height;
        glance.exceeds = too_high || too_many || (!wrap && glance.width > limits.width);
        if (too_many && !too_high) {
            const auto all_chars = static_cast<double>(g_utf8_strlen(text.data(), static_cast<gssize>(text.size())));
            glance.estimated_height = static_cast<int>(
                std::min<double>(limits.height, glance.height * all_chars / static_cast<double>(most_label_chars)));
        }
        // Lines that do not wrap are looked at until the height is known too, which the view then takes.
        if (too_high || too_many || glance.whole)
            return glance;
    }
}

// Lines that do not wrap scroll sideways, and so does a glyph wider than any line can be.
bool scrolls_sideways(const Gtk::Label& label, const Glance& glance, const Area& limits)
{
    return !label.get_line_wrap() || glance.width > limits.width;
}

// Another widget beside the label that grows with the dialog (the list), if any: it needs the room as much as
// the text.
Gtk::Widget* sharing_height(Gtk::Label& label, const LongText& fit)
{
    auto* box = dynamic_cast<Gtk::Box*>(label.get_parent());
    if (box == nullptr)
        return nullptr;
    for (Gtk::Widget* child : box->get_children()) {
        if (child == &label || child == fit.scroller || !child->get_visible())
            continue;
        if (box->child_property_expand(*child).get_value())
            return child;
    }
    return nullptr;
}

// How high the rows of a list are, all of them, up to the most: the list may not know yet, since it measures
// its rows only once it is shown. They are as high as its first row, which is what it shows them at whenever
// they can share one height.
int rows_height(Gtk::TreeView& view, int most)
{
    const Glib::RefPtr<Gtk::TreeModel> model = view.get_model();
    if (!model || model->children().empty())
        return 0;
    const Gtk::TreeModel::iterator first = model->children().begin();
    int row = 0;
    for (Gtk::TreeViewColumn* column : view.get_columns()) {
        if (!column->get_visible())
            continue;
        column->cell_set_cell_data(model, first, false, false);
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        gtk_tree_view_column_cell_get_size(column->gobj(), nullptr, &x, &y, &width, &height);
        row = std::max(row, height);
    }
    int separator = 0;
    gtk_widget_style_get(GTK_WIDGET(view.gobj()), "vertical-separator", &separator, nullptr);
    const auto all = static_cast<long long>(model->children().size()) * (row + separator);
    return static_cast<int>(std::min<long long>(all, most));
}

// A list beside a long text keeps the room its rows take, up to half of what the dialog may have; the text
// then takes what is left.
void keep_room_for_rows(Gtk::Widget& sharing, const Area& limits)
{
    auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(&sharing);
    auto* view = scroller == nullptr ? nullptr : dynamic_cast<Gtk::TreeView*>(scroller->get_child());
    if (view == nullptr)
        return;
    int minimum = 0;
    int natural = 0;
    view->get_preferred_height(minimum, natural);  // which finds the height of the column titles, too
    int header_x = 0;
    int header = 0;
    view->convert_bin_window_to_widget_coords(0, 0, header_x, header);
    const int most = limits.height / 2;
    scroller->set_min_content_height(std::min(most, header + rows_height(*view, most)));
}

// The width of the text in the view, -1 for none of its own.
void request_view_width(LongText& fit, bool scrolls_sideways, int width)
{
    const int request = width < 0 ? -1 : width + view_cursor_space;
    // NOTE: a scrolled window that never scrolls sideways takes the width of its child and ignores its own
    // minimum content width.
    fit.view->set_size_request(scrolls_sideways ? -1 : request, -1);
    fit.scroller->set_min_content_width(scrolls_sideways ? request : -1);
}

bool keeps_window_width(const Gtk::Label& label, const Gtk::Window& window)
{
    const auto* text_label = dynamic_cast<const TextLabel*>(&label);
    return text_label != nullptr && text_label->keeps_window_width && window.get_mapped();
}

void size_view(Gtk::Label& label, LongText& fit, Gtk::Window& window, const Area& work_area, const Glance& glance)
{
    const Area limits = limits_within(work_area);
    Gtk::ScrolledWindow& scroller = *fit.scroller;
    int default_width = -1;
    int default_height = -1;
    window.get_default_size(default_width, default_height);
    const bool keep = keeps_window_width(label, window);
    // A dialog that takes its width from its content gets the width of the text's beginning; one with a width of
    // its own, and one that keeps the width it has, wraps or scrolls the text within that width.
    const bool wrap = label.get_line_wrap();
    const bool sideways = scrolls_sideways(label, glance, limits);
    scroller.set_policy(sideways ? Gtk::POLICY_AUTOMATIC : Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    const bool own_width = keep || (wrap && default_width > 0);
    int width = own_width ? -1 : std::max(smallest_view_side, glance.width);
    request_view_width(fit, sideways, width);
    scroller.set_min_content_height(probe_view_height);
    if (Gtk::Widget* sharing = sharing_height(label, fit))
        keep_room_for_rows(*sharing, limits);
    Planned planned = planned_size(window, work_area);
    const int widest = keep ? window.get_allocated_width() : limits.width;
    if (width > 0 && planned.width > widest) {
        width = std::max(smallest_view_side, width - (planned.width - widest));
        request_view_width(fit, sideways, width);
        planned = planned_size(window, work_area);
    }
    int height = std::max(smallest_view_side, probe_view_height + limits.height - planned.height);
    // A text that only has too many characters for a label may well be shorter than the room there is; should the
    // estimate fall short, the view scrolls.
    if (glance.estimated_height >= 0)
        height = std::min(height, std::max(smallest_view_side, glance.estimated_height));
    // Lines that do not wrap are as high at any width: a text that is only too wide needs no more height, nor
    // a vertical scroll bar, whose least length could be more than the text's height.
    if (!wrap && glance.whole && glance.height <= height) {
        height = glance.height;
        scroller.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_EXTERNAL);
    }
    scroller.set_min_content_height(height);
}

// A label that keeps its window's width asks for the width that the window leaves it and no more. Asking for
// less would not do either: GTK finds a window's height for its natural width, which would then be narrower
// than the window turns out, and the label taller.
void match_window_width(TextLabel& label, Gtk::Window& window, const Area& work_area)
{
    label.widest = -1;
    label.queue_resize();
    const int target = window.get_mapped() ? window.get_allocated_width() : planned_size(window, work_area).width;
    int minimum = 0;
    int natural = 0;
    label.get_preferred_width(minimum, natural);
    // Other widgets may be wider than the label at first: a few rounds reach the width where it decides.
    int widest = natural;
    for (int round = 0; round < 3; ++round) {
        int window_minimum = 0;
        int window_natural = 0;
        window.get_preferred_width(window_minimum, window_natural);
        if (window_natural >= target)
            return;
        widest += target - window_natural;
        label.widest = widest;
        label.queue_resize();
    }
}

void show_in_label(Gtk::Label& label, LongText& fit)
{
    label.set_no_show_all(false);
    label.show();
    if (fit.scroller != nullptr)
        fit.scroller->hide();
    if (auto* text_label = dynamic_cast<TextLabel*>(&label)) {
        text_label->widest = -1;
        text_label->queue_resize();
    }
}

void show_in_view(Gtk::Label& label, LongText& fit, Gtk::Window& window, const Area& work_area, const Glance& glance)
{
    if (fit.scroller == nullptr) {
        const std::optional<LabelView> made = make_view(label, window);
        if (!made)
            return;  // nowhere to put a view: the label stays as it is
        fit.scroller = made->scroller;
        fit.view = made->view;
    }
    fill_view(*fit.view, label);
    label.hide();
    label.set_no_show_all(true);
    fit.scroller->show_all();
    size_view(label, fit, window, work_area, glance);
}

// The label, or the view when the label would not fit. Returns whether the work area decided anything: whether
// the label was held narrower than it asks or gave way to the view, or the window is larger than the work area
// lets it be. When it did not, any larger work area gives the same. On trial, a text that needs the view is
// left in its label.
bool fit_in_place(Gtk::Label& label, LongText& fit, Gtk::Window& window, const Area& work_area, bool trial = false)
{
    const Area limits = limits_within(work_area);
    show_in_label(label, fit);
    const Glance glance = glance_at(label, limits);
    if (!glance.exceeds) {
        // The whole text has been laid out within a screenful, so the label can be measured in place.
        auto* text_label = dynamic_cast<TextLabel*>(&label);
        if (text_label != nullptr && text_label->keeps_window_width)
            match_window_width(*text_label, window, work_area);
        Planned planned = planned_size(window, work_area);
        bool held = false;
        if (text_label != nullptr && !text_label->keeps_window_width && label.get_line_wrap() &&
            planned.width > limits.width && planned.minimum_width <= limits.width) {
            // A wrapping label asks for the width of its longest line; within the limits it wraps instead.
            int minimum = 0;
            int natural = 0;
            label.get_preferred_width(minimum, natural);
            text_label->widest = std::max(minimum, natural - (planned.natural_width - limits.width));
            text_label->queue_resize();
            planned = planned_size(window, work_area);
            held = true;
        }
        const int widest = keeps_window_width(label, window) ? window.get_allocated_width() : limits.width;
        if (planned.minimum_width <= widest && planned.height <= limits.height)
            return held || planned.natural_width > limits.width || planned.natural_height > limits.height;
    }
    if (!trial)
        show_in_view(label, fit, window, work_area, glance);
    return true;
}

// GTK centres a window on the work area when it first shows it; a window that grows later grows from where it
// is, and goes back onto the work area when that takes it past an edge.
void keep_on_work_area(Gtk::Window& window, const Area& work_area)
{
    const Area limits = limits_within(work_area);
    const Planned planned = planned_size(window, work_area);
    const Placement& place = placement_of(window);
    // Where the window manager put the window's frame takes several round trips to the display server to find
    // out; where GTK last heard the window itself was needs none, and tells whether the window, frame and all,
    // is well inside the work area.
    if (place.placed && place.x - frame_width_allowance >= limits.x && place.y - frame_height_allowance >= limits.y &&
        place.x + planned.width + frame_width_allowance <= limits.x + limits.width &&
        place.y + planned.height + frame_height_allowance <= limits.y + limits.height)
        return;
    int x = 0;
    int y = 0;
    window.get_position(x, y);
    const int inside_x = std::max(limits.x, std::min(x, limits.x + limits.width - planned.width));
    const int inside_y = std::max(limits.y, std::min(y, limits.y + limits.height - planned.height));
    if (inside_x != x || inside_y != y)
        window.move(inside_x, inside_y);
}

void fit_now(Gtk::Label& label, LongText& fit, const Area& work_area)
{
    auto* window = dynamic_cast<Gtk::Window*>(label.get_toplevel());
    if (window == nullptr)
        return;
    ++fit.fits;
    if (auto* text_label = dynamic_cast<TextLabel*>(&label))
        text_label->release();
    if (label.get_line_wrap())
        choose_wrap_mode(label);
    fit_in_place(label, fit, *window, work_area);
    if (window->get_mapped())
        keep_on_work_area(*window, work_area);
}

void fit_now(Gtk::Label& label, LongText& fit)
{
    if (auto* window = dynamic_cast<Gtk::Window*>(label.get_toplevel()))
        fit_now(label, fit, work_area_of(*window));
}

// Whether the label shows its new text in the room it has now, so that the window keeps its size. A short text
// is laid out as the label lays it out, at the label's width, which the label then uses to measure and draw
// itself; a longer one is looked at only until it grows past the label, so that the look takes no longer for a
// long text than for one that fits.
bool fits_current_size(Gtk::Label& label)
{
    if (!label.get_mapped())
        return false;  // the text shows in the view, or the label is not on the screen yet
    const Room room = room_in(label);
    if (label.get_label().bytes() > first_look_bytes)
        return !glance_at(label, Area{0, 0, room.width, room.height}).exceeds;
    int width = 0;
    int height = 0;
    label.get_layout()->get_pixel_size(width, height);
    return width <= room.width && height <= room.height;
}

// The label is fitted to the text it has when its turn comes, once a frame at most, and not to every text it
// had in between.
void queue_fit(GtkWidget* label, LongText& fit)
{
    fit.refit = Glib::signal_idle().connect(
        [label, &fit]() {
            fit.pace.request(
                *Glib::wrap(label), [label, &fit] { fit_now(*Glib::wrap(GTK_LABEL(label)), fit); }, fit_priority);
            return false;
        },
        fit_priority);
}

void collect_fitted(GtkWidget* widget, gpointer found)
{
    if (GTK_IS_LABEL(widget) && long_text_of(widget) != nullptr)
        static_cast<std::vector<GtkWidget*>*>(found)->push_back(widget);
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), collect_fitted, found);
}

}  // namespace

void let_text_outgrow_screen(Gtk::Label& label)
{
    label.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    GtkWidget* widget = GTK_WIDGET(label.gobj());
    if (long_text_of(widget) != nullptr)
        return;
    g_object_set_qdata_full(G_OBJECT(widget), long_text_quark(), new LongText, forget_long_text);
    g_signal_connect(widget, "destroy", G_CALLBACK(on_label_destroyed), nullptr);
}

void fit_texts_to_screen(Gtk::Window& window)
{
    placement_of(window);  // so that it hears of the window from its first configure event on
    std::vector<GtkWidget*> labels;
    collect_fitted(GTK_WIDGET(window.gobj()), &labels);
    // Most dialogs are far smaller than any screen: the least work area decides for them as well as their own
    // would, and the display server need not be asked for the pointer and the work area at all.
    if (const std::optional<Area> least = least_work_area(window)) {
        const int half_width = limits_within(*least).width / 2;
        bool decided = widest_button_label(GTK_WIDGET(window.gobj())) > half_width;
        for (std::size_t i = 0; i < labels.size() && !decided; ++i) {
            LongText& fit = *long_text_of(labels[i]);
            Gtk::Label& label = *Glib::wrap(GTK_LABEL(labels[i]));
            if (label.get_label().bytes() > longest_trial_bytes) {
                decided = true;
                break;
            }
            if (label.get_line_wrap())
                choose_wrap_mode(label);
            decided = fit_in_place(label, fit, window, *least, true);
        }
        if (!decided)
            return;
    }
    const Area work_area = work_area_of(window);
    shorten_button_labels(GTK_WIDGET(window.gobj()), limits_within(work_area).width / 2);
    for (GtkWidget* label : labels)
        fit_now(*Glib::wrap(GTK_LABEL(label)), *long_text_of(label), work_area);
}

void refit_text_to_screen(Gtk::Label& label)
{
    GtkWidget* widget = GTK_WIDGET(label.gobj());
    LongText* fit = long_text_of(widget);
    if (fit == nullptr)
        return;
    GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
    if (!GTK_IS_WINDOW(toplevel) || !gtk_widget_get_visible(toplevel))
        return;
    // Before anything lays the new text out: a long word would take Pango time that grows with its square.
    if (label.get_line_wrap())
        choose_wrap_mode(label);
    if (fit->refit.connected() || fit->pace.waiting())
        return;  // a fit is on its way and will find the new text; the label is held until then
    if (fits_current_size(label))
        return;
    if (auto* text_label = dynamic_cast<TextLabel*>(&label); text_label != nullptr && label.get_mapped())
        text_label->hold();
    queue_fit(widget, *fit);
}

unsigned times_fitted(const Gtk::Label& label)
{
    const LongText* fit = long_text_of(GTK_WIDGET(label.gobj()));
    return fit == nullptr ? 0 : fit->fits;
}

}  // namespace qor
