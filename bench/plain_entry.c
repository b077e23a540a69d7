/* The same entry dialog as `QOR-dialogs --entry --text ...`, in plain C with GTK 3 and nothing else: a label,
 * a field that Enter accepts, Cancel and OK. Prints the text on OK. Never part of the tests. */
#include "yardstick.h"

#include <stdio.h>

int main(int argc, char **argv)
{
    gtk_init(&argc, &argv);
    GtkWidget *dialog = gtk_dialog_new();
    gtk_window_set_title(GTK_WINDOW(dialog), "Add a new entry");
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    GtkWidget *content = yardstick_content(GTK_DIALOG(dialog));
    if (argc > 1) {
        GtkWidget *label = gtk_label_new(NULL);
        gtk_label_set_markup(GTK_LABEL(label), argv[1]);
        gtk_label_set_xalign(GTK_LABEL(label), 0.0);
        gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
        gtk_box_pack_start(GTK_BOX(content), label, FALSE, FALSE, 0);
    }
    GtkWidget *entry = gtk_entry_new();
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    gtk_box_pack_start(GTK_BOX(content), entry, FALSE, FALSE, 0);
    yardstick_add_buttons(GTK_DIALOG(dialog), "_OK");
    const int response = yardstick_run(GTK_DIALOG(dialog));
    if (response == GTK_RESPONSE_OK) {
        puts(gtk_entry_get_text(GTK_ENTRY(entry)));
        fflush(stdout);
    }
    gtk_widget_destroy(dialog);
    return response == GTK_RESPONSE_OK ? 0 : 1;
}
