#pragma once
// A toplevel window that gives each key to the focused widget before its
// accelerators and mnemonics. GTK's own window tries the accelerators
// first: a shortcut of the menu then ran at once, while the keys typed just
// before it still waited for the page, which acted on a text without them.
// The web view takes every key in the order typed and hands one the page
// left unused back to the window, behind the keys before it; only then do
// the menu's accelerators see it.

#include <gtk/gtk.h>

namespace quorvane::shell {

// A new, unshown toplevel window (GTK_WINDOW_TOPLEVEL).
GtkWindow* new_page_first_window();

}  // namespace quorvane::shell
