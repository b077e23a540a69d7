#pragma once

#include <cstdint>

#include <string>

typedef struct _GdkDisplay GdkDisplay;
typedef struct _GtkWidget GtkWidget;

namespace qor {

// A launcher's startup id whose time lies further back than this, in the display's time, is spent.
constexpr std::uint32_t startup_id_lifetime_ms = 1000;

// The launch time that a startup id carries after its "_TIME", or 0 for none. Read as the toolkit reads it, so that
// the two agree on which time the window was stamped with.
std::uint32_t startup_id_time(const char* startup_id);

// Whether a startup id launched at `launched` is spent at `now`, both in the display's time, which wraps around:
// launched longer ago than its lifetime, or dated ahead of the display.
bool startup_id_spent(std::uint32_t launched, std::uint32_t now);

// A launcher's spent startup id let go of before the dialog is first shown, so that the window manager treats the
// dialog as new, on the workspace the person is on now. A fresh one is left to the toolkit, which joins it.
void let_spent_startup_id_go(GtkWidget* dialog);

// A startup id that the toolkit cannot take (bytes that are not UTF-8: it would warn of it and keep it from the
// window), which this program took out of its environment before the toolkit's libraries started; empty where
// there is none such.
std::string unjoinable_startup_id();

// Once the display is open: the launcher is told that the start of such an id is complete, as for a spent one,
// and no window joins it.
void let_unjoinable_startup_id_go(GdkDisplay* display, const std::string& startup_id);

}  // namespace qor
