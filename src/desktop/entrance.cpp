#include "desktop/entrance.h"

#include "desktop/launcher_id.h"

#include <gtk/gtk.h>

namespace qor {

DialogEntrance::DialogEntrance(GtkWindow* dialog)
{
    // NOTE: GTK keeps message dialogs out of the task bar. A dialog with no parent window that ends up behind
    // another could then not be found.
    gtk_window_set_skip_taskbar_hint(dialog, FALSE);
    let_spent_startup_id_go(GTK_WIDGET(dialog));
    typing_.emplace(dialog);
}

}  // namespace qor
