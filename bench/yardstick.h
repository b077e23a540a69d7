/* What the plain programs of bench/ share: the way they lay out, show and run a dialog, the progress dialog
 * that two of them show, and how they read standard input. Never part of the tests. */
#ifndef QOR_BENCH_YARDSTICK_H
#define QOR_BENCH_YARDSTICK_H

#include <gtk/gtk.h>

/* The dialog's content area, spaced and bordered as QOR-dialogs spaces its own. */
GtkWidget *yardstick_content(GtkDialog *shown);

/* Cancel and the accepting button, which is the default. */
void yardstick_add_buttons(GtkDialog *shown, const char *accept);

/* Shows the dialog, brings it to the front and runs it; returns the response. */
gint yardstick_run(GtkDialog *shown);

/* The dialog of `QOR-dialogs --progress --text Copying`: the label, the bar at "0%", Cancel and an OK that
 * cannot be pressed yet. */
GtkWidget *yardstick_progress_dialog(GtkWidget **label, GtkWidget **bar);

/* What a "#" line does to the label: markup where the text parses as markup, else the text as it is. */
void yardstick_set_label(GtkWidget *label, const char *text);

/* Reads standard input to its end, `chunk` bytes a read, and hands each line, without its newline, to
 * `line`; a last line without a newline too. */
void yardstick_read_lines(gsize chunk, void (*line)(const char *text, gsize length));

#endif
