/*
 * Builds the shared pieces of the GTK dialogs and splits standard input into lines. A caller takes
 * the content area, packs its widgets, adds the buttons and only then runs the dialog, since the
 * run shows what has been packed so far. The progress dialog is built complete here, and its label
 * and bar come back through the two pointers for later updates. The line reader keeps no state
 * between calls and runs its callback on the thread that called it.
 */
#include "yardstick.h"

#include <string.h>
#include <unistd.h>

GtkWidget *yardstick_content(GtkDialog *shown)
{
    GtkWidget *content = gtk_dialog_get_content_area(shown);
    gtk_box_set_spacing(GTK_BOX(content), 12);
    gtk_container_set_border_width(GTK_CONTAINER(content), 12);
    return content;
}

void yardstick_add_buttons(GtkDialog *shown, const char *accept)
{
    gtk_dialog_add_button(shown, "_Cancel", GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(shown, accept, GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(shown, GTK_RESPONSE_OK);
}

gint yardstick_run(GtkDialog *shown)
{
    gtk_widget_show_all(GTK_WIDGET(shown));
    gtk_window_present(GTK_WINDOW(shown));
    return gtk_dialog_run(shown);
}

GtkWidget *yardstick_progress_dialog(GtkWidget **label, GtkWidget **bar)
{
    GtkWidget *dialog = gtk_dialog_new();
    gtk_window_set_title(GTK_WINDOW(dialog), "Progress");
    gtk_window_set_default_size(GTK_WINDOW(dialog), 400, -1);
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    GtkWidget *content = yardstick_content(GTK_DIALOG(dialog));
    *label = gtk_label_new(NULL);
    gtk_label_set_markup(GTK_LABEL(*label), "Copying");
    gtk_label_set_xalign(GTK_LABEL(*label), 0.0);
    gtk_label_set_line_wrap(GTK_LABEL(*label), TRUE);
    gtk_box_pack_start(GTK_BOX(content), *label, FALSE, FALSE, 0);
    *bar = gtk_progress_bar_new();
    gtk_box_pack_start(GTK_BOX(content), *bar, FALSE, FALSE, 0);
    gtk_dialog_add_button(GTK_DIALOG(dialog), "_Cancel", GTK_RESPONSE_CANCEL);
    GtkWidget *ok = gtk_dialog_add_button(GTK_DIALOG(dialog), "_OK", GTK_RESPONSE_OK);
    /* The program can still finish the dialog with gtk_dialog_response, which does not depend on
       the button being sensitive. */
    gtk_widget_set_sensitive(ok, FALSE);
    gtk_progress_bar_set_show_text(GTK_PROGRESS_BAR(*bar), TRUE);
    gtk_progress_bar_set_text(GTK_PROGRESS_BAR(*bar), "0%");
    return dialog;
}

void yardstick_set_label(GtkWidget *label, const char *text)
{
    if (pango_parse_markup(text, -1, 0, NULL, NULL, NULL, NULL))
        gtk_label_set_markup(GTK_LABEL(label), text);
    else
        gtk_label_set_text(GTK_LABEL(label), text);
}

void yardstick_read_lines(gsize chunk, void (*line)(const char *text, gsize length))
{
    GString *pending = g_string_new(NULL);
    char *buffer = g_malloc(chunk);
    for (;;) {
        ssize_t got = read(0, buffer, chunk);
        if (got <= 0)
            break;
        g_string_append_len(pending, buffer, got);
        gsize start = 0;
        /* One read may end inside a line: "ab\ncd" hands over "ab" with length 2, start becomes 3,
           and "cd" stays in pending for the next read. The text points into pending without a
           closing NUL, so the callback must use the length and copy what it keeps. */
        for (char *newline; (newline = memchr(pending->str + start, '\n', pending->len - start));) {
            gsize end = (gsize)(newline - pending->str);
            line(pending->str + start, end - start);
            start = end + 1;
        }
        g_string_erase(pending, 0, (gssize)start);
    }
    if (pending->len > 0)
        line(pending->str, pending->len);
    g_free(buffer);
    g_string_free(pending, TRUE);
}
