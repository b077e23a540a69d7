#include "dialogs/list_dialog.h"

#include "dialogs/list_geometry.h"
#include "dialogs/window.h"
#include "screen/work_area.h"
#include "text/accessible_name.h"
#include "text/displayable.h"
#include "text/lines.h"
#include "text/marks.h"

#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treepath.h>
#include <gtkmm/treeselection.h>
#include <gtkmm/treeview.h>
#include <gtkmm/treeviewcolumn.h>

#include <algorithm>

namespace qor {
namespace {

// Byte for byte: Glib::ustring's own comparison collates, and case matters here.
bool is_active_value(const Glib::ustring& value)
{
    const std::string& bytes = value.raw();
    return bytes == "TRUE" || bytes == "true" || bytes == "1";
}

int column_count(const DialogOptions& options)
{
    return static_cast<int>(options.columns.size());
}

bool is_hidden(const DialogOptions& options, int column)
{
    return std::find(options.hide_columns.begin(), options.hide_columns.end(), column) != options.hide_columns.end();
}

bool shown_as_given(const Glib::ustring& value, int max_lines)
{
    return value.validate() && !has_excess_marks(value) && !exceeds_lines(value, max_lines);
}

bool column_shows_values_as_given(const DialogOptions& options, int column, std::size_t rows, HalfScreenLines& lines)
{
    const std::size_t count = options.columns.size();
    for (std::size_t row = 0; row < rows; ++row) {
        const Glib::ustring& value = options.rows[row * count + static_cast<std::size_t>(column - 1)];
        if (!value.validate() || has_excess_marks(value) || lines.exceeded_by(value))
            return false;
    }
    return true;
}

// Values that are not UTF-8, such as file names in another encoding, are shown with replacement characters,
// and a value of more lines than a row can show with the lines it can (text/lines.h); the store keeps their
// bytes, so the answer still carries them.
void show_values_as_they_can_be(Gtk::TreeViewColumn& view_column, const Gtk::TreeModelColumn<Glib::ustring>& column,
                                int max_lines)
{
    view_column.set_cell_data_func(*view_column.get_first_cell(),
                                   [&column, max_lines](Gtk::CellRenderer* cell, const Gtk::TreeModel::iterator& iter) {
                                       const Glib::ustring value = (*iter)[column];
                                       if (!shown_as_given(value, max_lines))
                                           cell->set_property("text",
                                                              first_lines(displayable_text(value.raw()), max_lines));
                                   });
}

// A column's title as its header can show it.
Gtk::TreeViewColumn* make_column(const Glib::ustring& title, HalfScreenLines& lines)
{
    return Gtk::manage(new Gtk::TreeViewColumn(lines.of(displayable_text(title.raw()))));
}

// A title cut to the lines its header can show is still read whole; the header exists once the column is in
// the view.
void name_header_after_title(Gtk::TreeViewColumn& column, const Glib::ustring& title, HalfScreenLines& lines)
{
    const Glib::ustring shown = displayable_text(title.raw());
    if (!lines.exceeded_by(shown))
        return;
    if (Gtk::Widget* header = column.get_button())
        set_accessible_name(*header, shown);
}

Gtk::TreeViewColumn* make_toggle_column(ListModel& model, const ListModelColumns& columns, const DialogOptions& options,
                                        HalfScreenLines& lines)
{
    auto* renderer = Gtk::manage(new Gtk::CellRendererToggle());
    renderer->set_radio(options.radiolist);
    renderer->property_activatable() = true;
    renderer->signal_toggled().connect([&model, &columns](const Glib::ustring& path) {
        on_row_toggled(model, columns, path);
        model.press_toggled_box = true;
    });
    Gtk::TreeViewColumn* column = make_column(options.columns.front(), lines);
    column->pack_start(*renderer, false);
    column->add_attribute(renderer->property_active(), columns.toggle_column);
    return column;
}

// Typing in the list looks for a row by the first text column a user can see.
int search_column_index(const ListModelColumns& columns, const DialogOptions& options)
{
    int first = -1;
    for (std::size_t i = 0; i < columns.text_columns.size(); ++i) {
        if (!columns.text_columns[i])
            continue;
        if (first < 0)
            first = columns.text_columns[i]->index();
        if (!is_hidden(options, static_cast<int>(i) + 1))
            return columns.text_columns[i]->index();
    }
    return first;
}

bool is_enter_key(guint keyval)
{
    return keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter || keyval == GDK_KEY_ISO_Enter;
}

// WORKAROUND: the tree view's own Enter binding first acts on the cursor row and only then activates it: it
// selects the cursor row, alone, and on a box it toggles the box and activates nothing. The cursor row need
// not be the one shown selected: the selection may hold other rows, or none after Ctrl+Space took the cursor
// row out of it. Enter is taken here, before that binding, so that it ends the dialog with the rows and ticks
// as they are shown, as OK does.
void accept_on_enter(Gtk::TreeView& view, Gtk::Dialog& dialog)
{
    view.signal_key_press_event().connect(
        [&dialog](GdkEventKey* event) {
            if (!is_enter_key(event->keyval))
                return false;
            dialog.response(Gtk::RESPONSE_OK);
            return true;
        },
        false);
}

GdkEventType current_event_type()
{
    GdkEvent* event = gtk_get_current_event();
    if (event == nullptr)
        return GDK_NOTHING;
    const GdkEventType type = event->type;
    gdk_event_free(event);
    return type;
}

// A toggle list answers what the person pointed at. The view activates a row on a double click, and on Space
// where the cursor is in a text column rather than on the box; it has toggled the box itself on each click of
// a double click on the box. So: Space ticks the cursor's row as it does on the box; a double click on a box
// was two clicks on it; a double click on a row's text chooses that row in a radio list and accepts, and in
// a check list accepts the boxes as they stand. An activation without an event (a screen reader's) is taken
// as the double click on the text.
void answer_toggle_row_activation(Gtk::TreeView& view, Gtk::Dialog& dialog, ListModel& model,
                                  const ListModelColumns& columns)
{
    view.signal_button_press_event().connect(
        [&model](GdkEventButton*) {
            model.press_toggled_box = false;
            return false;
        },
        false);
    view.signal_row_activated().connect(
        [&dialog, &model, &columns](const Gtk::TreeModel::Path& path, Gtk::TreeViewColumn*) {
            const GdkEventType type = current_event_type();
            if (type == GDK_KEY_PRESS) {
                on_row_toggled(model, columns, path.to_string());
                return;
            }
            if (type == GDK_BUTTON_PRESS && model.press_toggled_box)
                return;
            if (model.radio)
                on_row_toggled(model, columns, path.to_string());
            dialog.response(Gtk::RESPONSE_OK);
        });
}

bool extends_selection(GtkWidget* widget, guint state)
{
    const GdkModifierType extend = gtk_widget_get_modifier_mask(widget, GDK_MODIFIER_INTENT_EXTEND_SELECTION);
    return extend != 0 && (state & extend) == extend;
}

void start_range_at_cursor(GtkTreeView* view, guint state)
{
    if (!extends_selection(GTK_WIDGET(view), state) ||
        gtk_tree_selection_count_selected_rows(gtk_tree_view_get_selection(view)) > 0)
        return;
    gboolean handled = FALSE;
    g_signal_emit_by_name(view, "toggle-cursor-row", &handled);
}

// Connected swapped, so that it reads only the view, whatever else the signal carries.
gboolean on_move_cursor(GtkTreeView* view)
{
    GdkModifierType state{};
    if (gtk_get_current_event_state(&state))
        start_range_at_cursor(view, state);
    return FALSE;
}

// WORKAROUND: in a list of several rows the view puts its cursor on the first row, framed, without selecting
// it, and a range that Shift extends starts at the row last selected, which is no row yet: Home, then
// Shift+End selected the last row alone, and Shift+Page_Down the row it reached. While nothing is selected,
// the cursor row is taken into the selection first (the view's own Ctrl+Space), so that the range runs from
// the row the user sees framed to the one they move or click to.
void extend_from_the_cursor_row(Gtk::TreeView& view)
{
    g_signal_connect_swapped(view.gobj(), "move-cursor", G_CALLBACK(on_move_cursor), view.gobj());
    view.signal_button_press_event().connect(
        [&view](GdkEventButton* event) {
            GtkTreeView* tree = view.gobj();
            if (event->type == GDK_BUTTON_PRESS && event->button == GDK_BUTTON_PRIMARY &&
                event->window == gtk_tree_view_get_bin_window(tree) &&
                gtk_tree_view_get_path_at_pos(tree, static_cast<gint>(event->x), static_cast<gint>(event->y), nullptr,
                                              nullptr, nullptr, nullptr))
                start_range_at_cursor(tree, event->state);
            return false;
        },
        false);
}

}  // namespace

bool is_toggle_list(const DialogOptions& options)
{
    return options.checklist || options.radiolist;
}

std::optional<std::string> list_column_fault(const DialogOptions& options)
{
    if (options.columns.empty())
        return "--list requires --column";
    if (is_toggle_list(options) && options.columns.size() == 1)
        return "--checklist/--radiolist need a toggle column followed by at least one more";
    return std::nullopt;
}

int printed_column(const DialogOptions& options)
{
    if (is_toggle_list(options) && !options.print_column_given)
        return 2;
    return options.print_column;
}

ListModelColumns::ListModelColumns(const DialogOptions& options)
{
    const bool toggle = is_toggle_list(options);
    for (int column = 1; column <= column_count(options); ++column) {
        if (toggle && column == 1) {
            text_columns.emplace_back();
            continue;
        }
        text_columns.push_back(std::make_unique<Gtk::TreeModelColumn<Glib::ustring>>());
        record.add(*text_columns.back());
    }
    if (toggle)
        record.add(toggle_column);
}

namespace {

// NOTE: a plain GtkListStore rather than Gtk::ListStore::create: gtkmm's derived store type routes every model
// call through its own virtual-function trampolines, which a view of many rows pays for again and again.
Glib::RefPtr<Gtk::ListStore> make_plain_store(const ListModelColumns& columns)
{
    return Glib::wrap(
        gtk_list_store_newv(static_cast<gint>(columns.record.size()), const_cast<GType*>(columns.record.types())));
}

// The store's column of each list column, and a value of its type: what one insertion of a whole row takes.
struct RowSlots {
    RowSlots(const ListModelColumns& columns, const DialogOptions& options);
    RowSlots(const RowSlots&) = delete;
    RowSlots& operator=(const RowSlots&) = delete;
    ~RowSlots()
    {
        for (GValue& value : values)
            g_value_unset(&value);
    }

    std::vector<gint> indices{};
    std::vector<GValue> values{};  // zeroed, as G_VALUE_INIT leaves them
};

RowSlots::RowSlots(const ListModelColumns& columns, const DialogOptions& options)
    : indices(columns.record.size()), values(columns.record.size())
{
    const bool toggle = is_toggle_list(options);
    for (int column = 1; column <= column_count(options); ++column) {
        const std::size_t slot = static_cast<std::size_t>(column - 1);
        if (toggle && column == 1) {
            indices[slot] = columns.toggle_column.index();
            g_value_init(&values[slot], G_TYPE_BOOLEAN);
        } else {
            indices[slot] = columns.text_columns[slot]->index();
            g_value_init(&values[slot], G_TYPE_STRING);
        }
    }
}

// Whether a row's toggle starts active: of a radio list only the first row given as active is, which becomes
// active_row.
bool starts_active(const Glib::ustring& value, bool radio, int row, int& active_row)
{
    if (!is_active_value(value))
        return false;
    if (!radio)
        return true;
    if (active_row >= 0)
        return false;
    active_row = row;
    return true;
}

// Puts the first rows of values into the store; returns the active row of a radio list, -1 for none.
int fill_rows(Gtk::ListStore& store, RowSlots& slots, const DialogOptions& options, std::size_t rows, bool radio)
{
    const int count = column_count(options);
    const bool toggle = is_toggle_list(options);
    int active_row = -1;
    for (std::size_t row = 0; row < rows; ++row) {
        const Glib::ustring* value = &options.rows[row * static_cast<std::size_t>(count)];
        for (int column = 1; column <= count; ++column, ++value) {
            GValue& slot = slots.values[static_cast<std::size_t>(column - 1)];
            if (toggle && column == 1)
                g_value_set_boolean(&slot, starts_active(*value, radio, static_cast<int>(row), active_row));
            else
                g_value_set_static_string(&slot, value->c_str());  // the store copies the text; the value need not
        }
        // One insertion with all values, and no view attached yet: the fast way to fill a store.
        gtk_list_store_insert_with_valuesv(store.gobj(), nullptr, -1, slots.indices.data(), slots.values.data(),
                                           static_cast<gint>(slots.values.size()));
    }
    return active_row;
}

}  // namespace

ListModel build_list_model(const ListModelColumns& columns, const DialogOptions& options)
{
    ListModel model;
    model.radio = options.radiolist;
    model.store = make_plain_store(columns);
    RowSlots slots(columns, options);
    // Whole rows only: trailing values that do not fill a row are left out.
    const std::size_t rows = options.rows.size() / static_cast<std::size_t>(column_count(options));
    const int active_row = fill_rows(*model.store.get(), slots, options, rows, model.radio);
    model.row_count = static_cast<int>(rows);
    if (active_row >= 0) {
        Gtk::TreePath path;
        path.push_back(active_row);
        model.active_radio_row = model.store->get_iter(path);
    }
    return model;
}

void on_row_toggled(ListModel& model, const ListModelColumns& columns, const Glib::ustring& path)
{
    // A row of a list is a plain row number; GTK's own parser warns about, or bends, anything else.
    const std::string& digits = path.raw();
    if (digits.empty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return;
    const Gtk::TreeModel::iterator iter = model.store->get_iter(path);
    if (!iter)
        return;
    Gtk::TreeModel::Row row = *iter;
    const bool active = row[columns.toggle_column];
    if (!model.radio) {
        row[columns.toggle_column] = !active;
        return;
    }
    // At most one row is active, so resetting the remembered row resets every row.
    if (model.active_radio_row && model.active_radio_row != iter)
        (*model.active_radio_row)[columns.toggle_column] = false;
    if (!active)
        row[columns.toggle_column] = true;
    model.active_radio_row = iter;
}

std::string format_row_output(const Gtk::TreeModel::Row& row, const ListModelColumns& columns,
                              const DialogOptions& options)
{
    const int printed = printed_column(options);
    std::vector<std::string> taken;
    for (std::size_t i = 0; i < columns.text_columns.size(); ++i) {
        const auto& column = columns.text_columns[i];
        if (column && (printed == 0 || printed == static_cast<int>(i) + 1))
            taken.push_back(row.get_value(*column).raw());
    }
    return join_with_separator(taken, options.separator);
}

namespace {

// The model and the columns must outlive the dialog: the view and its handlers use them.
ListWidgets build_list_window(Gtk::Dialog& dialog, ListModel& model, const ListModelColumns& columns,
                              const DialogOptions& options)
{
    ListWidgets widgets{.model = &model, .columns = &columns, .options = &options};
    setup_window(dialog, options, DefaultTitle::SelectItems);
    if (options.width <= 0 && options.height <= 0)
        set_fallback_size(dialog, 400, 300);
    widgets.label = setup_content_area(dialog, options);

    auto* view = Gtk::manage(new Gtk::TreeView(model.store));
    widgets.view = view;
    name_after_label(*view, widgets.label);
    view->set_headers_visible(!options.hide_header);
    const bool toggle = is_toggle_list(options);
    HalfScreenLines lines(*view, dialog);
    for (int column = 1; column <= column_count(options); ++column) {
        Gtk::TreeViewColumn* view_column = nullptr;
        if (toggle && column == 1) {
            view_column = make_toggle_column(model, columns, options, lines);
        } else {
            const auto& model_column = *columns.text_columns[static_cast<std::size_t>(column - 1)];
            view_column = make_column(options.columns[static_cast<std::size_t>(column - 1)], lines);
            view_column->pack_start(model_column);
            view_column->set_resizable(true);
            if (!column_shows_values_as_given(options, column, static_cast<std::size_t>(model.row_count), lines))
                show_values_as_they_can_be(*view_column, model_column, lines.count());
        }
        view_column->set_visible(!is_hidden(options, column));
        view->append_column(*view_column);
        name_header_after_title(*view_column, options.columns[static_cast<std::size_t>(column - 1)], lines);
    }
    view->set_search_column(search_column_index(columns, options));
    const bool several = options.multiple && !toggle;
    view->get_selection()->set_mode(several ? Gtk::SELECTION_MULTIPLE : Gtk::SELECTION_SINGLE);
    if (toggle)
        answer_toggle_row_activation(*view, dialog, model, columns);
    else
        view->signal_row_activated().connect(
            [&dialog](const Gtk::TreeModel::Path&, Gtk::TreeViewColumn*) { dialog.response(Gtk::RESPONSE_OK); });
    accept_on_enter(*view, dialog);
    if (several)
        extend_from_the_cursor_row(*view);

    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    widgets.scroller = scroller;
    scroller->set_shadow_type(Gtk::SHADOW_IN);
    scroller->add(*view);
    dialog.get_content_area()->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET, 0);

    // Measured in place, so that the cells and headers have the style they are shown with.
    if (model.row_count > fixed_geometry_rows)
        fix_list_geometry(*view, ListValues{.values = &options.rows,
                                            .columns = column_count(options),
                                            .rows = model.row_count,
                                            .first_text_column = toggle ? 2 : 1});

    add_cancel_ok_buttons(dialog, options);
    return widgets;
}

}  // namespace

ListDialog::ListDialog(const DialogOptions& options)
    : options_(options), columns_(options), model_(build_list_model(columns_, options))
{
    widgets_ = build_list_window(dialog_, model_, columns_, options_);
}

DialogResult list_result(const ListWidgets& widgets, int response)
{
    const ExitStatus status = status_for_response(response);
    if (status != ExitStatus::Ok)
        return DialogResult{status};
    const ListModelColumns& columns = *widgets.columns;
    const DialogOptions& options = *widgets.options;
    const Glib::RefPtr<Gtk::ListStore>& store = widgets.model->store;
    std::vector<std::string> picked;
    if (is_toggle_list(options)) {
        for (const Gtk::TreeModel::Row& row : store->children()) {
            if (row.get_value(columns.toggle_column))
                picked.push_back(format_row_output(row, columns, options));
        }
    } else {
        for (const Gtk::TreeModel::Path& path : widgets.view->get_selection()->get_selected_rows())
            picked.push_back(format_row_output(*store->get_iter(path), columns, options));
    }
    return DialogResult{ExitStatus::Ok, join_with_separator(picked, options.separator)};
}

ExitStatus run_list_dialog(const DialogOptions& options)
{
    ListDialog list(options);
    return print_answer(list_result(list.widgets(), show_and_run(list.dialog(), options)));
}

}  // namespace qor
