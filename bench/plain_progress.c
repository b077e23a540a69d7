/* The yardstick for the progress dialog under a flood: a plain GTK 3 program that shows the same dialog
 * (label, bar, Cancel and OK) and applies every standard-input line the same way (digits set the bar and
 * its "N%" text, "#" lines set the label through the markup test, the end of input closes it). A reader
 * thread fills a queue; the GUI is woken only when the queue was empty and applies lines in slices of a
 * few milliseconds at idle priority, so painting keeps its turn. Never part of the tests. */
#include "yardstick.h"

#include <stdlib.h>
#include <string.h>

static GMutex lock;
static GPtrArray *queue; /* char*, guarded by lock */
static gboolean input_ended, gui_awake;

static GPtrArray *taken; /* GUI thread only */
static guint taken_next;
static GtkWidget *dialog, *label, *bar;

static char *unescape(const char *text)
{
    GString *out = g_string_new(NULL);
    for (const char *p = text; *p; ++p) {
        if (*p == '\\' && p[1] == 'n') {
            g_string_append_c(out, '\n');
            ++p;
        } else if (*p == '\\' && p[1] == 't') {
            g_string_append_c(out, '\t');
            ++p;
        } else if (*p == '\\' && p[1] == '\\') {
            g_string_append_c(out, '\\');
            ++p;
        } else
            g_string_append_c(out, *p);
    }
    return g_string_free(out, FALSE);
}

static void apply_line(char *line)
{
    size_t n = strlen(line);
    while (n > 0 && (line[n - 1] == ' ' || line[n - 1] == '\r'))
        line[--n] = '\0';
    if (n == 0)
        return;
    if (line[0] == '#') {
        const char *rest = line + 1;
        while (*rest == ' ')
            ++rest;
        char *text = unescape(rest);
        yardstick_set_label(label, text);
        g_free(text);
        return;
    }
    for (size_t i = 0; i < n; ++i)
        if (line[i] < '0' || line[i] > '9')
            return;
    int value = n > 9 ? 100 : atoi(line);
    int clamped = value > 100 ? 100 : value;
    char text[8];
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(bar), clamped / 100.0);
    gtk_progress_bar_set_show_text(GTK_PROGRESS_BAR(bar), TRUE);
    g_snprintf(text, sizeof text, "%d%%", clamped);
    gtk_progress_bar_set_text(GTK_PROGRESS_BAR(bar), text);
    if (value >= 100)
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
}

static gboolean apply_slice(gpointer unused)
{
    (void)unused;
    gint64 deadline = g_get_monotonic_time() + 4000;
    for (int count = 1;; ++count) {
        if (taken == NULL || taken_next == taken->len) {
            if (taken != NULL)
                g_ptr_array_free(taken, TRUE);
            taken = NULL;
            taken_next = 0;
            g_mutex_lock(&lock);
            if (queue->len > 0) {
                taken = queue;
                queue = g_ptr_array_new_with_free_func(g_free);
                g_mutex_unlock(&lock);
            } else {
                gboolean ended = input_ended;
                gui_awake = FALSE;
                g_mutex_unlock(&lock);
                if (ended)
                    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
                return G_SOURCE_REMOVE;
            }
        }
        apply_line(g_ptr_array_index(taken, taken_next++));
        if (count % 32 == 0 && g_get_monotonic_time() >= deadline)
            return G_SOURCE_CONTINUE;
    }
}

static void queue_line(char *line)
{
    g_mutex_lock(&lock);
    if (line != NULL)
        g_ptr_array_add(queue, line);
    else
        input_ended = TRUE;
    gboolean wake = !gui_awake;
    gui_awake = TRUE;
    g_mutex_unlock(&lock);
    if (wake)
        g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, apply_slice, NULL, NULL);
}

static void queue_copy(const char *text, gsize length)
{
    queue_line(g_strndup(text, length));
}

static gpointer read_input(gpointer unused)
{
    (void)unused;
    yardstick_read_lines(4096, queue_copy);
    queue_line(NULL);
    return NULL;
}

int main(int argc, char **argv)
{
    gtk_init(&argc, &argv);
    queue = g_ptr_array_new_with_free_func(g_free);
    dialog = yardstick_progress_dialog(&label, &bar);
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(bar), 0.0);
    g_thread_unref(g_thread_new("reader", read_input, NULL));
    int response = yardstick_run(GTK_DIALOG(dialog));
    return response == GTK_RESPONSE_OK ? 0 : 1;
}
