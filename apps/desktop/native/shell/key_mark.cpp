#include "apps/desktop/native/shell/key_mark.h"

namespace quorvane::shell {

// Given to the view itself, not to the window: the window's accelerators
// and the focus of other widgets play no part, and only a press is sent
// (the page takes the mark and nothing waits for its release).
bool put_key_mark(WebKitWebView* view) {
    GtkWidget* widget = GTK_WIDGET(view);
    GdkWindow* target = gtk_widget_get_window(widget);
    if (!target) return false;
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    event->key.window = GDK_WINDOW(g_object_ref(target));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.keyval = GDK_KEY_VoidSymbol;
    if (GdkDevice* keyboard = gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_window_get_display(target)))) {
        gdk_event_set_device(event, keyboard);
    }
    gtk_widget_event(widget, event);
    gdk_event_free(event);
    return true;
}

}  // namespace quorvane::shell
