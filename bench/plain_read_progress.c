/* The floor for the progress dialog under a flood: a plain GTK 3 program that shows the same dialog (label,
 * bar, Cancel and OK) and only reads its standard input. A reader thread cuts the input into lines and keeps
 * the last "#" line and the last line of digits; once the input has ended, the GUI shows that label (through
 * the markup test) and that percentage, once, and the program exits. What QOR-dialogs spends beyond this
 * is what applying the lines costs it. Never part of the tests. */
#include <gtk/gtk.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static GtkWidget *dialog, *label, *bar;
static GString *last_label;
static int last_percentage = -1;

static gboolean show_the_end(gpointer unused)
{
    (void)unused;
    if (last_label->len > 0) {
        const char *text = last_label->str + 1;
        while (*text == ' ')
            ++text;
        if (pango_parse_markup(text, -1, 0, NULL, NULL, NULL, NULL))
            gtk_label_set_markup(GTK_LABEL(label), text);
        else
            gtk_label_set_text(GTK_LABEL(label), text);
    }
    if (last_percentage >= 0) {
        char text[8];
        int clamped = last_percentage > 100 ? 100 : last_percentage;
        gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(bar), clamped / 100.0);
        g_snprintf(text, sizeof text, "%d%%", clamped);
        gtk_progress_bar_set_text(GTK_PROGRESS_BAR(bar), text);
    }
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    return G_SOURCE_REMOVE;
}

static void keep_line(const char *line, size_t n)
{
    if (n > 0 && line[0] == '#') {
        g_string_truncate(last_label, 0);
        g_string_append_len(last_label, line, (gssize)n);
        return;
    }
    int value = 0;
    for (size_t i = 0; i < n; ++i) {
        if (line[i] < '0' || line[i] > '9')
            return;
        value = value > 10000 ? value : value * 10 + (line[i] - '0');
    }
    if (n > 0)
        last_percentage = value;
}

static gpointer read_input(gpointer unused)
{
    (void)unused;
    GString *pending = g_string_new(NULL);
    static char buffer[65536];
    for (;;) {
        ssize_t got = read(0, buffer, sizeof buffer);
        if (got <= 0)
            break;
        g_string_append_len(pending, buffer, got);
        gsize start = 0;
        for (char *newline; (newline = memchr(pending->str + start, '\n', pending->len - start));) {
            gsize end = (gsize)(newline - pending->str);
            keep_line(pending->str + start, end - start);
            start = end + 1;
        }
        g_string_erase(pending, 0, (gssize)start);
    }
    if (pending->len > 0)
        keep_line(pending->str, pending->len);
    g_string_free(pending, TRUE);
    g_idle_add(show_the_end, NULL);
    return NULL;
}

int main(int argc, char **argv)
{
    gtk_init(&argc, &argv);
    last_label = g_string_new(NULL);
    dialog = gtk_dialog_new();
    gtk_window_set_title(GTK_WINDOW(dialog), "Progress");
    gtk_window_set_default_size(GTK_WINDOW(dialog), 400, -1);
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    GtkWidget *content = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
    gtk_box_set_spacing(GTK_BOX(content), 12);
    gtk_container_set_border_width(GTK_CONTAINER(content), 12);
    label = gtk_label_new(NULL);
    gtk_label_set_markup(GTK_LABEL(label), "Copying");
    gtk_label_set_xalign(GTK_LABEL(label), 0.0);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_box_pack_start(GTK_BOX(content), label, FALSE, FALSE, 0);
    bar = gtk_progress_bar_new();
    gtk_box_pack_start(GTK_BOX(content), bar, FALSE, FALSE, 0);
    gtk_dialog_add_button(GTK_DIALOG(dialog), "_Cancel", GTK_RESPONSE_CANCEL);
    GtkWidget *ok = gtk_dialog_add_button(GTK_DIALOG(dialog), "_OK", GTK_RESPONSE_OK);
    gtk_widget_set_sensitive(ok, FALSE);
    gtk_progress_bar_set_show_text(GTK_PROGRESS_BAR(bar), TRUE);
    gtk_progress_bar_set_text(GTK_PROGRESS_BAR(bar), "0%");
    g_thread_unref(g_thread_new("reader", read_input, NULL));
    gtk_widget_show_all(dialog);
    gtk_window_present(GTK_WINDOW(dialog));
    int response = gtk_dialog_run(GTK_DIALOG(dialog));
    return response == GTK_RESPONSE_OK ? 0 : 1;
}
