/*
 * Walks a widget tree, handing every label that is a button's direct child to a callback with its
 * natural width. One caller sets an ellipsis, the other keeps the maximum.
 */
#include "text/button_labels.h"

#include <algorithm>
#include <functional>

namespace qor {
namespace {

using ButtonLabelAction = std::function<void(GtkLabel*, int natural_width)>;

// Each label of a button inside the widget, at any depth, with its natural width.
void for_each_button_label(GtkWidget* widget, gpointer act)
{
    if (GTK_IS_BUTTON(widget)) {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
        if (child != nullptr && GTK_IS_LABEL(child)) {
            int minimum = 0;
            int natural = 0;
            gtk_widget_get_preferred_width(child, &minimum, &natural);
            (*static_cast<const ButtonLabelAction*>(act))(GTK_LABEL(child), natural);
        }
    }
    // The walk passes itself on as the GtkCallback, so act reaches every depth unchanged.
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), for_each_button_label, act);
}

}  // namespace

void shorten_button_labels(GtkWidget* window, int limit)
{
    ButtonLabelAction shorten = [limit](GtkLabel* label, int natural) {
        // With a limit of 400, a label 400 wide is left alone and one of 401 is shortened.
        if (natural > limit)
            gtk_label_set_ellipsize(label, PANGO_ELLIPSIZE_END);
    };
    for_each_button_label(window, &shorten);
}

int widest_button_label(GtkWidget* window)
{
    // Stays 0 when no button label is found.
    int widest = 0;
    ButtonLabelAction measure = [&widest](GtkLabel*, int natural) { widest = std::max(widest, natural); };
    for_each_button_label(window, &measure);
    return widest;
}

}  // namespace qor
