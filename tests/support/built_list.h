/*
 * Lets a test read the contents of a list dialog and act on it. The reference members are bound to
 * what the owned list hands out, so the helpers work on the live objects: rows and toggles read
 * the store, while click_box and select go through the view. The two functions at the end make the
 * options for a plain list and for a checklist.
 */
#pragma once

#include "cli/dialog_options.h"
#include "dialogs/list_dialog.h"

#include <glibmm/ustring.h>
#include <gtest/gtest.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/dialog.h>
#include <gtkmm/treeselection.h>
#include <gtkmm/treeview.h>
#include <gtkmm/treeviewcolumn.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace qor::test {

using Texts = std::vector<std::string>;

// A list dialog built as run_list_dialog builds it, without running it, with the options it reads.
struct BuiltList {
    explicit BuiltList(DialogOptions list_options)
        : options(std::move(list_options)), list(options), dialog(list.dialog()), columns(list.columns()),
          model(list.model()), widgets(list.widgets())
    {
    }

    // Members are initialised in declaration order, whatever order the constructor writes: options
    // first, then list from it, then the references from list. Reordering these lines would bind
    // members to something not yet built.
    DialogOptions options;
    ListDialog list;
    Gtk::Dialog& dialog;
    const ListModelColumns& columns;
    const ListModel& model;
    const ListWidgets& widgets;

    Gtk::TreeView& view() const { return *widgets.view; }

    // The text of every text column, row by row.
    std::vector<Texts> rows() const
    {
        std::vector<Texts> rows;
        for (const Gtk::TreeModel::Row& row : model.store->children()) {
            Texts texts;
            // A null entry gives no text, so a row can have fewer texts than text_columns has
            // entries.
            for (const auto& column : columns.text_columns)
                if (column)
                    texts.push_back(row.get_value(*column).raw());
            rows.push_back(texts);
        }
        return rows;
    }

    std::vector<bool> toggles() const
    {
        std::vector<bool> states;
        for (const Gtk::TreeModel::Row& row : model.store->children())
            states.push_back(row.get_value(columns.toggle_column));
        return states;
    }

    // What a click on the box of a row does: the renderer's own signal, with the path string GTK gives.
    void click_box(const Glib::ustring& path)
    {
        auto* renderer = dynamic_cast<Gtk::CellRendererToggle*>(view().get_column(0)->get_first_cell());
        // ASSERT_NE returns from click_box alone; the calling test goes on after the failure.
        ASSERT_NE(renderer, nullptr);
        g_signal_emit_by_name(renderer->gobj(), "toggled", path.c_str());
    }

    void select(std::initializer_list<int> rows)
    {
        for (const int row : rows)
            view().get_selection()->select(Gtk::TreePath(std::to_string(row)));
    }
};

inline DialogOptions list_of(std::vector<Glib::ustring> columns, std::vector<Glib::ustring> rows)
{
    return DialogOptions{.kind = DialogKind::List, .columns = std::move(columns), .rows = std::move(rows)};
}

inline DialogOptions check_list_of(std::vector<Glib::ustring> columns, std::vector<Glib::ustring> rows)
{
    DialogOptions options = list_of(std::move(columns), std::move(rows));
    options.checklist = true;
    return options;
}

}  // namespace qor::test
