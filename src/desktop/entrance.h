#pragma once

#include "desktop/typing_guard.h"

#include <optional>

typedef struct _GtkWindow GtkWindow;

namespace qor {

// How a dialog meets a desktop's window manager: it comes up where the person is, on top, and only their own keys
// answer it. For one run of a dialog, from just before it is first shown until the run ends: the dialog is listed
// in the task bar; a launcher's spent startup id is let go of (launcher_id.h); and keys typed for another window
// are held back from it (typing_guard.h).
class DialogEntrance {
public:
    explicit DialogEntrance(GtkWindow* dialog);

private:
    std::optional<TypingGuard> typing_{};
};

}  // namespace qor
