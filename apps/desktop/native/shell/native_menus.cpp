/*
 * Builds GTK menus from MenuEntry trees and reports what the user chooses through the hooks.
 * set_app_menu keeps the menu bar's widgets and changes them in place while the new entries have
 * the same shape, and otherwise builds a new bar with a new accelerator group; popup builds its
 * context menu afresh at each call. Each widget carries its own facts as GObject data, which the
 * signal handlers and the in-place update read back. The page's own entries go through activated,
 * which adds the current owner of the menu, while standard entries go straight to the predefined
 * hook.
 */
#include "apps/desktop/native/shell/native_menus.h"

namespace quorvane::shell {
namespace {

// Names under which data hangs on the item widgets. Every item built here has a kind; only
// standard entries have the predefined value, and only plain and check entries have an EntryData.
constexpr const char* kMenuEntryKey = "quorvane-menu-entry";
constexpr const char* kPredefinedKey = "quorvane-predefined";
constexpr const char* kKindKey = "quorvane-menu-kind";

// What an entry of the page's carries: the id the page knows it by, which
// menu it is in, and the keys bound to it (the application menu's only).
struct EntryData {
    std::uint64_t id = 0;
    bool in_app = false;
    // Must match what is registered in the accelerator group, because update_item uses it to
    // remove the old keys.
    std::optional<Accelerator> bound;
};

// An entry's kind as it was built; standard entries count one kind each, so
// that About never turns into Quit in place.
int kind_of(const MenuEntry& entry) {
    // About gives 100 and Quit, the twelfth enumerator, 111. The other types give 1 (Item) to 4
    // (Separator), so no kind is 0, which is what a widget without this data reads as.
    if (entry.type == MenuEntry::Type::Predefined) return 100 + static_cast<int>(entry.predefined);
    return static_cast<int>(entry.type) + 1;
}

bool same_keys(const std::optional<Accelerator>& a, const std::optional<Accelerator>& b) {
    // Two entries without keys count as the same; one with keys and one without do not.
    if (!a || !b) return !a && !b;
    return a->key == b->key && a->control == b->control && a->shift == b->shift && a->alt == b->alt &&
           a->super == b->super;
}


GdkModifierType modifiers_of(const Accelerator& a) {
    int mods = 0;
    if (a.control) mods |= GDK_CONTROL_MASK;
    if (a.shift) mods |= GDK_SHIFT_MASK;
    // GDK reports the Alt key as the first modifier, MOD1.
    if (a.alt) mods |= GDK_MOD1_MASK;
    if (a.super) mods |= GDK_SUPER_MASK;
    return static_cast<GdkModifierType>(mods);
}

// Whether the entry is being chosen apart from the keys the page is handed:
// by a click, or by a key in its open menu (the menu is already closed when
// the entry hears of it). Its own shortcut comes to the menu only behind
// every key typed before it, and a choice with no event behind it (the
// automation's) has no keys before it.
bool chosen_apart_from_keys(const EntryData& entry) {
    // GTK hands out a copy of the event, or null when none is being handled, so it has to be freed
    // below.
    GdkEvent* event = gtk_get_current_event();
    if (!event) return false;
    bool shortcut = false;
    if (event->type == GDK_KEY_PRESS && entry.bound) {
        constexpr int kModifiers = GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK;
        // Both key values are lowered because Shift changes the reported one: Ctrl+Shift+Z arrives
        // as a capital Z. The mask drops states such as Caps Lock and Num Lock, which would
        // otherwise make a real shortcut look like a choice made in the menu.
        shortcut = gdk_keyval_to_lower(event->key.keyval) ==
                       gdk_keyval_to_lower(gdk_keyval_from_name(entry.bound->key.c_str())) &&
                   (static_cast<int>(event->key.state) & kModifiers) == modifiers_of(*entry.bound);
    }
    gdk_event_free(event);
    return !shortcut;
}

// The editing entries show their usual keys, but the keys stay with the
// page: the code editors keep their own undo history and clipboard handling.
std::optional<Accelerator> shown_keys(Predefined item) {
    switch (item) {
        case Predefined::Undo:
            return parse_accelerator("Ctrl+Z");
        case Predefined::Redo:
            return parse_accelerator("Ctrl+Shift+Z");
        case Predefined::Cut:
            return parse_accelerator("Ctrl+X");
        case Predefined::Copy:
            return parse_accelerator("Ctrl+C");
        case Predefined::Paste:
            return parse_accelerator("Ctrl+V");
        case Predefined::SelectAll:
            return parse_accelerator("Ctrl+A");
        default:
            return std::nullopt;
    }
}

// Only writes the keys into the item's label. Nothing is added to an accelerator group, so
// pressing them does not activate the item.
void show_keys(GtkWidget* item, const Accelerator& accel) {
    GtkWidget* label = gtk_bin_get_child(GTK_BIN(item));
    if (label && GTK_IS_ACCEL_LABEL(label)) {
        gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), gdk_keyval_from_name(accel.key.c_str()),
                                  modifiers_of(accel));
    }
}

}  // namespace

// Returns the entries in menu order. The pointers are borrowed from the shell: GTK allocates the
// list for the caller, who frees it but not the widgets in it.
std::vector<GtkWidget*> menu_items(GtkMenuShell* shell) {
    std::vector<GtkWidget*> out;
    GList* list = gtk_container_get_children(GTK_CONTAINER(shell));
    for (GList* l = list; l; l = l->next)
        out.push_back(GTK_WIDGET(l->data));
    g_list_free(list);
    return out;
}

NativeMenus::NativeMenus(GtkWindow* window, GtkBox* box, GtkWidget* anchor, std::string product_name,
                         Hooks hooks)
    : window_(window), box_(box), anchor_(anchor), product_name_(std::move(product_name)), hooks_(std::move(hooks)) {
    // A caller may supply its own way of showing context menus; by default the menu's top left
    // corner is placed on that of the rectangle.
    if (!hooks_.show_context) {
        hooks_.show_context = [](GtkMenu* menu, GdkWindow* target, const GdkRectangle& rect) {
            gtk_menu_popup_at_rect(menu, target, &rect, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
        };
    }
}

NativeMenus::~NativeMenus() {
    // A context menu stays alive after it closes, until the next popup or this point.
    if (context_menu_) gtk_widget_destroy(context_menu_);
    // Gives back the reference that came from gtk_accel_group_new.
    if (menubar_accels_) g_object_unref(menubar_accels_);
}

// Makes the widget for one entry, with any submenu below it, and leaves adding it to a menu to the
// caller. A null accels means that keys are shown but not bound, as in context menus; in_app later
// decides which owner a choice is reported for.
GtkWidget* NativeMenus::build_item(const MenuEntry& entry, GtkAccelGroup* accels, bool in_app) {
    GtkWidget* item = nullptr;
    switch (entry.type) {
        case MenuEntry::Type::Separator:
            item = gtk_separator_menu_item_new();
            g_object_set_data(G_OBJECT(item), kKindKey, GINT_TO_POINTER(kind_of(entry)));
            return item;
        case MenuEntry::Type::Submenu:
            item = gtk_menu_item_new_with_label(entry.label.c_str());
            // The same group and in_app are passed down, so nested entries bind their keys and
            // report their choices like the top level.
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), build_menu(entry.items, accels, in_app));
            gtk_widget_set_sensitive(item, entry.enabled);
            g_object_set_data(G_OBJECT(item), kKindKey, GINT_TO_POINTER(kind_of(entry)));
            return item;
        case MenuEntry::Type::Predefined: {
            const std::string label =
                entry.label.empty() ? predefined_label(entry.predefined, product_name_) : entry.label;
            item = gtk_menu_item_new_with_label(label.c_str());
            if (auto keys = shown_keys(entry.predefined)) show_keys(item, *keys);
            // Stored one higher because About is 0, and a zero pointer cannot be told from missing
            // data; Quit is stored as 12 and read back as 11.
            g_object_set_data(G_OBJECT(item), kPredefinedKey,
                              GINT_TO_POINTER(static_cast<int>(entry.predefined) + 1));
            g_object_set_data(G_OBJECT(item), kKindKey, GINT_TO_POINTER(kind_of(entry)));
            // The unary plus turns the lambda into the plain function pointer that G_CALLBACK
            // needs.
            g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem* menu_item, gpointer self) {
                                 const int value =
                                     GPOINTER_TO_INT(g_object_get_data(G_OBJECT(menu_item), kPredefinedKey));
                                 static_cast<NativeMenus*>(self)->hooks_.predefined(
                                     static_cast<Predefined>(value - 1));
                             }),
                             this);
            return item;
        }
        case MenuEntry::Type::Check:
            item = gtk_check_menu_item_new_with_label(entry.label.c_str());
            // Before "activate" is connected: setting the state activates the entry.
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), entry.checked);
            break;
        case MenuEntry::Type::Item:
            item = gtk_menu_item_new_with_label(entry.label.c_str());
            break;
    }
    gtk_widget_set_sensitive(item, entry.enabled);
    auto* data = new EntryData{entry.id, in_app, std::nullopt};
    if (entry.accelerator) {
        const guint key = gdk_keyval_from_name(entry.accelerator->key.c_str());
        // A key name GDK does not know leaves the entry usable by click, with no shortcut shown or
        // bound.
        if (key != GDK_KEY_VoidSymbol) {
            // With a group, GTK both binds the keys and shows them in the label. Without one,
            // bound stays empty, so chosen_apart_from_keys does not take any key press for this
            // entry's shortcut.
            if (accels) {
                gtk_widget_add_accelerator(item, "activate", accels, key, modifiers_of(*entry.accelerator),
                                           GTK_ACCEL_VISIBLE);
                data->bound = entry.accelerator;
            } else {
                show_keys(item, *entry.accelerator);
            }
        }
    }
    g_object_set_data(G_OBJECT(item), kKindKey, GINT_TO_POINTER(kind_of(entry)));
    // From here the widget owns the EntryData and deletes it when it is finalized, so the pointer
    // must not be kept elsewhere.
    g_object_set_data_full(G_OBJECT(item), kMenuEntryKey, data, [](gpointer p) { delete static_cast<EntryData*>(p); });
    g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem* menu_item, gpointer self) {
                         static_cast<NativeMenus*>(self)->activated(menu_item);
                     }),
                     this);
    return item;
}

void NativeMenus::activated(GtkMenuItem* item) {
    // Setting a check mark from code emits "activate" too; without this test an update from the
    // page would come back to it as a choice by the user.
    if (updating_) return;
    const auto* data = static_cast<EntryData*>(g_object_get_data(G_OBJECT(item), kMenuEntryKey));
    // The owner is looked up at the moment of the choice, not stored in the entry, so widgets kept
    // through an in-place update report for the page that set the menu last.
    if (data)
        hooks_.chosen(data->in_app ? app_owner_ : context_owner_, data->id, chosen_apart_from_keys(*data));
}

GtkWidget* NativeMenus::build_menu(const std::vector<MenuEntry>& entries, GtkAccelGroup* accels, bool in_app) {
    GtkWidget* menu = gtk_menu_new();
    if (accels) gtk_menu_set_accel_group(GTK_MENU(menu), accels);
    for (const MenuEntry& entry : entries)
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), build_item(entry, accels, in_app));
    return menu;
}

// Updates the entries in place if their number and kinds match, and returns false otherwise. Kinds
// are all compared before anything is changed, so false leaves this shell as it was. Swapping two
// plain items passes, as only labels, ids and keys move; going from two entries to three fails,
// and the caller rebuilds.
bool NativeMenus::update_shell(GtkMenuShell* shell, const std::vector<MenuEntry>& entries) {
    const std::vector<GtkWidget*> items = menu_items(shell);
    if (items.size() != entries.size()) return false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (GPOINTER_TO_INT(g_object_get_data(G_OBJECT(items[i]), kKindKey)) != kind_of(entries[i])) return false;
    }
    for (std::size_t i = 0; i < items.size(); ++i)
        update_item(items[i], entries[i]);
    return true;
}

// Brings one widget to the state of its entry. The caller has already checked that the kinds
// match, which the casts below rely on. It serves only the menu bar, since it binds keys in the
// menu bar's group.
void NativeMenus::update_item(GtkWidget* item, const MenuEntry& entry) {
    if (entry.type == MenuEntry::Type::Separator) return;
    GtkMenuItem* menu_item = GTK_MENU_ITEM(item);
    const std::string label = entry.type == MenuEntry::Type::Predefined && entry.label.empty()
                                  ? predefined_label(entry.predefined, product_name_)
                                  : entry.label;
    const char* shown = gtk_menu_item_get_label(menu_item);
    if (!shown || label != shown) gtk_menu_item_set_label(menu_item, label.c_str());
    // The kind includes which standard entry it is, so the stored value and the shown keys are
    // already right, and build_item does not apply enabled to these entries.
    if (entry.type == MenuEntry::Type::Predefined) return;
    if (static_cast<bool>(gtk_widget_get_sensitive(item)) != entry.enabled) gtk_widget_set_sensitive(item, entry.enabled);

    if (entry.type == MenuEntry::Type::Submenu) {
        GtkWidget* submenu = gtk_menu_item_get_submenu(menu_item);
        // When only the submenu's shape has changed, it alone is replaced and the rest of the bar
        // keeps its widgets.
        if (submenu && update_shell(GTK_MENU_SHELL(submenu), entry.items)) return;
        // Destroying the old submenu detaches it from the entry first.
        if (submenu) gtk_widget_destroy(submenu);
        gtk_menu_item_set_submenu(menu_item, build_menu(entry.items, menubar_accels_, true));
        // New widgets start hidden. On a menu this call shows the entries inside without opening
        // the menu itself.
        gtk_widget_show_all(gtk_menu_item_get_submenu(menu_item));
        return;
    }

    auto* data = static_cast<EntryData*>(g_object_get_data(G_OBJECT(item), kMenuEntryKey));
    if (!data) return;
    // The widget's handler reads the id from here, so the next choice reports the new one without
    // reconnecting the signal.
    data->id = entry.id;
    if (entry.type == MenuEntry::Type::Check) {
        GtkCheckMenuItem* check = GTK_CHECK_MENU_ITEM(item);
        // GTK flips the mark itself when the user clicks, so the widget may differ from the entry
        // even if the page's value has not changed.
        if (static_cast<bool>(gtk_check_menu_item_get_active(check)) != entry.checked) {
            updating_ = true;
            gtk_check_menu_item_set_active(check, entry.checked);
            updating_ = false;
        }
    }
    std::optional<Accelerator> wanted;
    // Keys unknown to GDK count as none, as in build_item; otherwise bound would claim keys that
    // were not registered.
    if (entry.accelerator && gdk_keyval_from_name(entry.accelerator->key.c_str()) != GDK_KEY_VoidSymbol)
        wanted = entry.accelerator;
    // Unchanged keys are left registered. On a change from Ctrl+S to Ctrl+Shift+S the old pair is
    // removed first, or both would activate the entry, and bound then records the new one.
    if (!same_keys(data->bound, wanted) && menubar_accels_) {
        if (data->bound) {
            gtk_widget_remove_accelerator(item, menubar_accels_, gdk_keyval_from_name(data->bound->key.c_str()),
                                          modifiers_of(*data->bound));
        }
        if (wanted) {
            gtk_widget_add_accelerator(item, "activate", menubar_accels_, gdk_keyval_from_name(wanted->key.c_str()),
                                       modifiers_of(*wanted), GTK_ACCEL_VISIBLE);
        }
        data->bound = wanted;
    }
}

void NativeMenus::set_app_menu(const std::vector<MenuEntry>& entries, std::string owner) {
    // Set before the update because widgets that are kept read it when chosen.
    app_owner_ = std::move(owner);
    if (menubar_ && update_shell(GTK_MENU_SHELL(menubar_), entries)) return;
    if (menubar_) {
        gtk_widget_destroy(menubar_);
        menubar_ = nullptr;
    }
    if (menubar_accels_) {
        // The window lets go of the group before this object's own reference is dropped. A new bar
        // starts with an empty group, so no shortcut of the old one is left.
        gtk_window_remove_accel_group(window_, menubar_accels_);
        g_object_unref(menubar_accels_);
        menubar_accels_ = nullptr;
    }
    menubar_accels_ = gtk_accel_group_new();
    // Attached to the window, the group makes the shortcuts work while the menus are closed.
    gtk_window_add_accel_group(window_, menubar_accels_);
    menubar_ = gtk_menu_bar_new();
    for (const MenuEntry& entry : entries) {
        gtk_menu_shell_append(GTK_MENU_SHELL(menubar_), build_item(entry, menubar_accels_, true));
    }
    gtk_box_pack_start(box_, menubar_, FALSE, FALSE, 0);
    gtk_widget_show_all(menubar_);
}

void NativeMenus::popup(const std::vector<MenuEntry>& entries, std::optional<std::pair<double, double>> at,
                        std::string owner) {
    // The previous menu is destroyed only now and not when it closes, because an entry hears of
    // its activation after the menu has closed.
    if (context_menu_) gtk_widget_destroy(context_menu_);
    context_owner_ = std::move(owner);
    // Without a group the shortcuts are only shown, and choices are reported for context_owner_.
    context_menu_ = build_menu(entries, nullptr, false);
    gtk_menu_attach_to_widget(GTK_MENU(context_menu_), anchor_, nullptr);
    gtk_widget_show_all(context_menu_);
    // Positions are in the page's logical pixels; the menu bar above the
    // view shifts them within the window.
    GdkWindow* target = gtk_widget_get_window(GTK_WIDGET(window_));
    // The GDK window exists only once the GTK window is realized; before that the menu is built
    // but not shown.
    if (!target) return;
    // A rectangle of one pixel stands for the point; the origin remains if no position can be
    // found below.
    GdkRectangle rect{0, 0, 1, 1};
    // Fractions are cut off: a point at (10.7, 20.2) in a view that starts 25 pixels below the
    // window's top becomes (10, 45). Without a point, the menu opens at the mouse pointer.
    if (at) {
        gtk_widget_translate_coordinates(anchor_, GTK_WIDGET(window_), static_cast<int>(at->first),
                                         static_cast<int>(at->second), &rect.x, &rect.y);
    } else {
        GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(target)));
        if (pointer) gdk_window_get_device_position(target, pointer, &rect.x, &rect.y, nullptr);
    }
    hooks_.show_context(GTK_MENU(context_menu_), target, rect);
}

}  // namespace quorvane::shell
