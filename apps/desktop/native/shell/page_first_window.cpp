#include "apps/desktop/native/shell/page_first_window.h"

namespace quorvane::shell {
namespace {

// GTK's window does the same three steps, with the first two the other way
// round. A key the focused widget took is not offered to the accelerators:
// the page's own shortcuts act in order and a shortcut never acts twice.
// A key handed back by the web view comes here again; the view then passes
// it on untouched, and the menu takes it. With no widget focused, or one
// that leaves the key, the menu's keys work as before.
gboolean key_press(GtkWidget* widget, GdkEventKey* event) {
    GtkWindow* window = GTK_WINDOW(widget);
    if (gtk_window_propagate_key_event(window, event)) return TRUE;
    if (gtk_window_activate_key(window, event)) return TRUE;
    return gtk_bindings_activate_event(G_OBJECT(widget), event);
}

GType page_first_window_type() {
    static const GType type = g_type_register_static_simple(
        GTK_TYPE_WINDOW, "QuorvanePageFirstWindow", sizeof(GtkWindowClass),
        [](gpointer klass, gpointer) { GTK_WIDGET_CLASS(klass)->key_press_event = key_press; }, sizeof(GtkWindow),
        nullptr, static_cast<GTypeFlags>(0));
    return type;
}

}  // namespace

GtkWindow* new_page_first_window() {
    return GTK_WINDOW(g_object_new(page_first_window_type(), "type", GTK_WINDOW_TOPLEVEL, nullptr));
}

}  // namespace quorvane::shell
