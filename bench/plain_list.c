/* The yardstick for the list dialog: a plain GTK 3 program that does the same visible work with nothing else.
 * It takes the same arguments (--column TITLE, --checklist, --radiolist, then the row values), fills a list
 * store the fast way before a view is attached, shows it in a dialog of the same build, and on OK prints the
 * ticked rows' first text column, or the selected rows' first column, joined by "|".
 */
#include "yardstick.h"

#include <stdio.h>
#include <string.h>

/* The ticked row of a radio list; its content counts only while has_active_row is TRUE. Keeping a
   copy of the iterator works because GtkListStore iterators stay valid as long as their row
   exists, and no row is removed here. */
static GtkTreeIter active_row;
static gboolean has_active_row = FALSE;
static gboolean radio = FALSE;

/* Handles a click on a box; path names the row as text. The box sits in the last store column,
   whatever its place on screen. A check list flips the one row, a radio list moves the tick from
   active_row to the clicked row. */
static void toggled(GtkCellRendererToggle *renderer, gchar *path, gpointer data)
{
    GtkListStore *store = data;
    GtkTreeIter iter;
    gboolean active = FALSE;
    gint toggle = gtk_tree_model_get_n_columns(GTK_TREE_MODEL(store)) - 1;
    (void)renderer;
    if (!gtk_tree_model_get_iter_from_string(GTK_TREE_MODEL(store), &iter, path))
        return;
    gtk_tree_model_get(GTK_TREE_MODEL(store), &iter, toggle, &active, -1);
    if (!radio) {
        gtk_list_store_set(store, &iter, toggle, !active, -1);
        return;
    }
    /* Clear first, then set: a click on the row that is ticked already clears it and ticks it
       again. In the other order that click would leave the list with no tick while has_active_row
       still said TRUE. */
    if (has_active_row)
        gtk_list_store_set(store, &active_row, toggle, FALSE, -1);
    gtk_list_store_set(store, &iter, toggle, TRUE, -1);
    active_row = iter;
    has_active_row = TRUE;
}

/* A double click or Return on a row ends the dialog run with the same response as the OK button. */
static void row_activated(GtkTreeView *view, GtkTreePath *path, GtkTreeViewColumn *column, gpointer dialog)
{
    (void)view;
    (void)path;
    (void)column;
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
}

static void free_path(gpointer path)
{
    gtk_tree_path_free(path);
}

/* Collects column 0 of each picked row. That is the first text column in both kinds of list, as
   main stores the box last. With nothing picked the answer is an empty line. */
static void print_answer(GtkTreeView *view, GtkListStore *store, gboolean toggle)
{
    GString *answer = g_string_new(NULL);
    GtkTreeModel *model = GTK_TREE_MODEL(store);
    gboolean first = TRUE;
    if (toggle) {
        gint toggle_column = gtk_tree_model_get_n_columns(model) - 1;
        GtkTreeIter iter;
        gboolean more = gtk_tree_model_get_iter_first(model, &iter);
        for (; more; more = gtk_tree_model_iter_next(model, &iter)) {
            gboolean active = FALSE;
            gchar *text = NULL;
            /* The text comes back as a copy, so it is freed for unticked rows as well. */
            gtk_tree_model_get(model, &iter, toggle_column, &active, 0, &text, -1);
            if (active) {
                if (!first)
                    g_string_append_c(answer, '|');
                g_string_append(answer, text);
                first = FALSE;
            }
            g_free(text);
        }
    } else {
        GList *rows = gtk_tree_selection_get_selected_rows(gtk_tree_view_get_selection(view), NULL);
        for (GList *l = rows; l != NULL; l = l->next) {
            GtkTreeIter iter;
            gchar *text = NULL;
            gtk_tree_model_get_iter(model, &iter, l->data);
            gtk_tree_model_get(model, &iter, 0, &text, -1);
            if (!first)
                g_string_append_c(answer, '|');
            g_string_append(answer, text);
            first = FALSE;
            g_free(text);
        }
        g_list_free_full(rows, free_path);
    }
    puts(answer->str);
    fflush(stdout);
    g_string_free(answer, TRUE);
}

int main(int argc, char **argv)
{
    GPtrArray *titles = g_ptr_array_new();
    GPtrArray *values = g_ptr_array_new();
    gboolean toggle = FALSE;
    for (int i = 1; i < argc; ++i) {
        /* A --column without a title after it falls through to the last test and is ignored, like
           an unknown word that begins with two dashes. */
        if (strcmp(argv[i], "--column") == 0 && i + 1 < argc)
            g_ptr_array_add(titles, argv[++i]);
        else if (strcmp(argv[i], "--checklist") == 0)
            toggle = TRUE;
        else if (strcmp(argv[i], "--radiolist") == 0)
            toggle = radio = TRUE;
        else if (strncmp(argv[i], "--", 2) != 0)
            g_ptr_array_add(values, argv[i]);
    }
    gtk_init(&argc, &argv);

    const guint columns = titles->len;
    /* The upper limit is the size of the arrays below; a toggle list needs a second column because
       the first one is the box and has no text to print. */
    if (columns == 0 || columns > 64 || (toggle && columns < 2)) {
        fputs("plain-list: give 1 to 64 --column options, 2 or more for a toggle list\n", stderr);
        return 2;
    }
    const guint texts = toggle ? columns - 1 : columns;
    GType types[64];
    gint indices[64];
    GValue cells[64];
    /* g_value_init accepts only a GValue that is all zero. */
    memset(cells, 0, sizeof cells);
    for (guint t = 0; t < texts; ++t)
        types[t] = G_TYPE_STRING;
    if (toggle)
        types[texts] = G_TYPE_BOOLEAN;
    GtkListStore *store = gtk_list_store_newv((gint)columns, types);
    for (guint c = 0; c < columns; ++c) {
        gboolean is_toggle = toggle && c == 0;
        /* Maps the command line's column order to the store's: in a check list of 3 columns texts
           is 2, so columns 0, 1, 2 go to store columns 2, 0, 1. */
        indices[c] = is_toggle ? (gint)texts : (gint)(toggle ? c - 1 : c);
        g_value_init(&cells[c], is_toggle ? G_TYPE_BOOLEAN : G_TYPE_STRING);
    }
    /* Integer division drops an unfinished last row: 5 values in 2 columns give 2 rows. */
    const guint rows = values->len / columns;
    for (guint r = 0; r < rows; ++r) {
        GtkTreeIter iter;
        for (guint c = 0; c < columns; ++c) {
            const char *value = g_ptr_array_index(values, r * columns + c);
            if (toggle && c == 0) {
                gboolean active = strcmp(value, "TRUE") == 0 || strcmp(value, "true") == 0 || strcmp(value, "1") == 0;
                /* In a radio list only the first TRUE keeps its tick. */
                if (radio && has_active_row)
                    active = FALSE;
                g_value_set_boolean(&cells[c], active);
            } else {
                /* argv outlives the loop, so the cell can borrow the string. */
                g_value_set_static_string(&cells[c], value);
            }
        }
        gtk_list_store_insert_with_valuesv(store, &iter, -1, indices, cells, (gint)columns);
        if (radio && !has_active_row && g_value_get_boolean(&cells[0])) {
            active_row = iter;
            has_active_row = TRUE;
        }
    }

    GtkWidget *dialog = gtk_dialog_new();
    gtk_window_set_title(GTK_WINDOW(dialog), "Select items from the list");
    gtk_window_set_default_size(GTK_WINDOW(dialog), 400, 300);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    GtkWidget *content = yardstick_content(GTK_DIALOG(dialog));

    GtkWidget *view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
    for (guint c = 0; c < columns; ++c) {
        GtkTreeViewColumn *column;
        if (toggle && c == 0) {
            GtkCellRenderer *renderer = gtk_cell_renderer_toggle_new();
            gtk_cell_renderer_toggle_set_radio(GTK_CELL_RENDERER_TOGGLE(renderer), radio);
            g_object_set(renderer, "activatable", TRUE, NULL);
            g_signal_connect(renderer, "toggled", G_CALLBACK(toggled), store);
            column = gtk_tree_view_column_new_with_attributes(g_ptr_array_index(titles, c), renderer, "active",
                                                              (gint)texts, NULL);
        } else {
            column = gtk_tree_view_column_new_with_attributes(g_ptr_array_index(titles, c),
                                                              gtk_cell_renderer_text_new(), "text", indices[c], NULL);
            gtk_tree_view_column_set_resizable(column, TRUE);
        }
        gtk_tree_view_append_column(GTK_TREE_VIEW(view), column);
    }
    g_signal_connect(view, "row-activated", G_CALLBACK(row_activated), dialog);
    GtkWidget *scroller = gtk_scrolled_window_new(NULL, NULL);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroller), GTK_SHADOW_IN);
    gtk_container_add(GTK_CONTAINER(scroller), view);
    gtk_box_pack_start(GTK_BOX(content), scroller, TRUE, TRUE, 0);
    yardstick_add_buttons(GTK_DIALOG(dialog), "_OK");

    const gint response = yardstick_run(GTK_DIALOG(dialog));
    /* The selection lives in the view, so the answer must be read before the dialog is destroyed. */
    if (response == GTK_RESPONSE_OK)
        print_answer(GTK_TREE_VIEW(view), store, toggle);
    gtk_widget_destroy(dialog);
    /* The view held a reference of its own; this drops the one from creating the store. */
    g_object_unref(store);
    return response == GTK_RESPONSE_OK ? 0 : 1;
}
