#pragma once

#include <cstdint>

typedef struct _GtkWindow GtkWindow;

namespace qor {

// From here on, the display tells this process of every key pressed on it, whichever window it goes to, so that a
// dialog can tell whether a person was typing into another window when it appeared. Call as soon as the toolkit has
// opened its display: only keys pressed after the call are known.
void watch_typing();

// Keys go on counting as typed for another window until the keyboard has been quiet for this long.
constexpr std::uint32_t typing_quiet_ms = 700;

// For one run of a dialog, from just before it is first shown until the run ends: when someone was typing as the
// dialog appeared, the keys go on being held back from it until the keyboard has been quiet for typing_quiet_ms,
// so that keys meant for another window neither answer the dialog nor press its buttons. Nobody typing, keys act
// at once.
class TypingGuard {
public:
    explicit TypingGuard(GtkWindow* dialog);
    ~TypingGuard();
    TypingGuard(const TypingGuard&) = delete;
    TypingGuard& operator=(const TypingGuard&) = delete;

private:
    GtkWindow* dialog_;
    unsigned long handlers_[3] = {0, 0, 0};
};

}  // namespace qor
