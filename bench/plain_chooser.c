/* The same file chooser as `QOR-dialogs --file-selection`, in plain C with GTK 3 and nothing else: an open
 * dialog of 800 by 500 with Cancel and Open. Prints the chosen file on Open. Never part of the tests. */
#include "yardstick.h"

#include <stdio.h>

int main(int argc, char **argv)
{
    gtk_init(&argc, &argv);
    GtkWidget *dialog = gtk_file_chooser_dialog_new("Select a file", NULL, GTK_FILE_CHOOSER_ACTION_OPEN, NULL, NULL);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_window_set_default_size(GTK_WINDOW(dialog), 800, 500);
    yardstick_add_buttons(GTK_DIALOG(dialog), "_Open");
    const int response = yardstick_run(GTK_DIALOG(dialog));
    if (response == GTK_RESPONSE_OK) {
        char *name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
        if (name != NULL)
            puts(name);
        fflush(stdout);
        g_free(name);
    }
    gtk_widget_destroy(dialog);
    return response == GTK_RESPONSE_OK ? 0 : 1;
}
