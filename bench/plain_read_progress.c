/* The floor for the progress dialog under a flood: a plain GTK 3 program that shows the same dialog (label,
 * bar, Cancel and OK) and only reads its standard input. A reader thread cuts the input into lines and keeps
 * the last "#" line and the last line of digits; once the input has ended, the GUI shows that label (through
 * the markup test) and that percentage, once, and the program exits. What QOR-dialogs spends beyond this
 * is what applying the lines costs it. Never part of the tests. */
#include "yardstick.h"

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
        yardstick_set_label(label, text);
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

static void keep_line(const char *line, gsize n)
{
    if (n > 0 && line[0] == '#') {
        g_string_truncate(last_label, 0);
        g_string_append_len(last_label, line, (gssize)n);
        return;
    }
    int value = 0;
    for (gsize i = 0; i < n; ++i) {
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
    yardstick_read_lines(65536, keep_line);
    g_idle_add(show_the_end, NULL);
    return NULL;
}

int main(int argc, char **argv)
{
    gtk_init(&argc, &argv);
    last_label = g_string_new(NULL);
    dialog = yardstick_progress_dialog(&label, &bar);
    g_thread_unref(g_thread_new("reader", read_input, NULL));
    int response = yardstick_run(GTK_DIALOG(dialog));
    return response == GTK_RESPONSE_OK ? 0 : 1;
}
