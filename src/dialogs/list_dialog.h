#pragma once

#include "cli/dialog_options.h"
#include "dialogs/answer.h"

#include <glibmm/refptr.h>
#include <glibmm/ustring.h>
#include <gtkmm/dialog.h>
#include <gtkmm/liststore.h>
#include <gtkmm/treeiter.h>
#include <gtkmm/treemodelcolumn.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Label;
class ScrolledWindow;
class TreeView;
}  // namespace Gtk

namespace qor {

// Check and radio lists put a toggle into column 1; with both flags the list is a radio list.
bool is_toggle_list(const DialogOptions& options);

// The message, without the program prefix, when the columns cannot make a list; nothing when they can.
std::optional<std::string> list_column_fault(const DialogOptions& options);

// The column whose values a picked row prints, 0 meaning every text column. A toggle list prints its first
// text column unless the script named a column: column 1 is the toggle, which is never printed.
int printed_column(const DialogOptions& options);

// Model columns by column number: text_columns[k - 1] belongs to column k and is null for a toggle column.
// The text columns come first in the record, so the toggle's model index is the number of text columns.
struct ListModelColumns {
    explicit ListModelColumns(const DialogOptions& options);
    ListModelColumns(const ListModelColumns&) = delete;
    ListModelColumns& operator=(const ListModelColumns&) = delete;

    std::vector<std::unique_ptr<Gtk::TreeModelColumn<Glib::ustring>>> text_columns{};
    Gtk::TreeModelColumn<bool> toggle_column{};
    Gtk::TreeModelColumnRecord record{};
};

struct ListModel {
    Glib::RefPtr<Gtk::ListStore> store{};
    int row_count = 0;
    bool radio = false;
    // The one active row of a radio list, so that picking another row resets one row instead of all of them.
    Gtk::TreeIter active_radio_row{};
    // Whether the mouse button pressed last ticked or cleared a box: a double click that does so is two clicks
    // on the box, not a row activated.
    bool press_toggled_box = false;
};

// The store, filled a whole row of values at a time; values that do not make a whole row are left out.
ListModel build_list_model(const ListModelColumns& columns, const DialogOptions& options);

// The handler of the toggle renderer: a check box flips, a radio button becomes the only active one.
// A path that names no row changes nothing.
void on_row_toggled(ListModel& model, const ListModelColumns& columns, const Glib::ustring& path);

// The printed text of one picked row: the printed column, or every text column joined by the separator.
std::string format_row_output(const Gtk::TreeModel::Row& row, const ListModelColumns& columns,
                              const DialogOptions& options);

// Above this many rows the view gets one row height and column widths measured up front, so that it does not
// measure every row in the background once it is shown.
constexpr int fixed_geometry_rows = 2000;

struct ListWidgets {
    Gtk::Label* label = nullptr;
    Gtk::ScrolledWindow* scroller = nullptr;
    Gtk::TreeView* view = nullptr;
    const ListModel* model = nullptr;
    const ListModelColumns* columns = nullptr;
    const DialogOptions* options = nullptr;
};

// A list dialog with everything its view and handlers use, as members in the order they are built in: the
// model columns, the filled store, then the window. They die in the reverse order, the window first.
class ListDialog {
public:
    // The options must outlive the dialog: the view's handlers read them. The columns must be usable
    // (list_column_fault finds nothing).
    explicit ListDialog(const DialogOptions& options);
    ListDialog(const ListDialog&) = delete;
    ListDialog& operator=(const ListDialog&) = delete;

    Gtk::Dialog& dialog() { return dialog_; }
    const ListModelColumns& columns() const { return columns_; }
    const ListModel& model() const { return model_; }
    const ListWidgets& widgets() const { return widgets_; }

private:
    const DialogOptions& options_;
    ListModelColumns columns_;
    ListModel model_;
    Gtk::Dialog dialog_{};
    ListWidgets widgets_{};
};

DialogResult list_result(const ListWidgets& widgets, int response);

// The options must have passed list_column_fault, as the driver sees to.
ExitStatus run_list_dialog(const DialogOptions& options);

}  // namespace qor
