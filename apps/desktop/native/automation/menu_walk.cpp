/*
 * Turns a GTK menu tree into JSON and finds an entry by its labels. describe_menu recurses through
 * the submenus, open or not; find_menu_item goes down one level per label and returns either the
 * entry or a text naming the point where it stopped. Both read live widgets and take no
 * references, so a found entry is good only while its menu exists.
 */
#include "apps/desktop/native/automation/menu_walk.h"

#include "apps/desktop/native/shell/native_menus.h"

namespace quorvane::automation {
namespace {

using nlohmann::json;
using shell::menu_items;

std::string label_of(GtkWidget* item) {
    const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(item));
    return label ? label : "";
}

// Names the path as far as a step, counting from 0: File, Export, PDF with upto 1 gives "File ›
// Export".
std::string joined(const std::vector<std::string>& path, std::size_t upto) {
    std::string out;
    for (std::size_t i = 0; i <= upto && i < path.size(); ++i) {
        if (i) out += " › ";
        out += path[i];
    }
    return out;
}

// Where a shown entry stands on the screen, for a test's real clicks.
json screen_rect(GtkWidget* item) {
    GdkWindow* window = gtk_widget_get_window(item);
    // An entry in a closed menu is not mapped and has no place on the screen, so its description
    // goes without "at".
    if (!window || !gtk_widget_get_mapped(item)) return nullptr;
    int x = 0;
    int y = 0;
    // The allocation is relative to the window: an entry at (4, 30) in a window at (100, 50)
    // stands at (104, 80).
    gdk_window_get_origin(window, &x, &y);
    GtkAllocation a;
    gtk_widget_get_allocation(item, &a);
    return {{"x", x + a.x}, {"y", y + a.y}, {"width", a.width}, {"height", a.height}};
}

}  // namespace

json describe_menu(GtkMenuShell* menu) {
    json out = json::array();
    GtkWidget* selected = gtk_menu_shell_get_selected_item(menu);
    for (GtkWidget* child : menu_items(menu)) {
        // A separator is a menu item too in GTK's type tree, so it has to be tested first.
        if (GTK_IS_SEPARATOR_MENU_ITEM(child)) {
            out.push_back({{"separator", true}});
            continue;
        }
        if (!GTK_IS_MENU_ITEM(child)) continue;
        json entry{{"label", label_of(child)}, {"enabled", static_cast<bool>(gtk_widget_get_sensitive(child))}};
        if (child == selected) entry["selected"] = true;
        if (json at = screen_rect(child); !at.is_null()) entry["at"] = std::move(at);
        if (GTK_IS_CHECK_MENU_ITEM(child)) {
            entry["checked"] = static_cast<bool>(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(child)));
        }
        GtkWidget* label = gtk_bin_get_child(GTK_BIN(child));
        if (label && GTK_IS_ACCEL_LABEL(label)) {
            guint key = 0;
            GdkModifierType mods{};
            gtk_accel_label_get_accel(GTK_ACCEL_LABEL(label), &key, &mods);
            // Key 0 means that the label has no accelerator set.
            if (key != 0) {
                gchar* name = gtk_accelerator_name(key, mods);
                entry["accelerator"] = name;
                // GTK allocates the name for the caller; the JSON value holds its own copy by now.
                g_free(name);
            }
        }
        if (GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(child))) {
            entry["items"] = describe_menu(GTK_MENU_SHELL(submenu));
        }
        out.push_back(std::move(entry));
    }
    return out;
}

std::variant<GtkMenuItem*, std::string> find_menu_item(GtkMenuShell* menu, const std::vector<std::string>& path) {
    if (path.empty()) return std::string("an empty menu path");
    GtkMenuShell* shell = menu;
    for (std::size_t i = 0; i < path.size(); ++i) {
        GtkWidget* found = nullptr;
        for (GtkWidget* child : menu_items(shell)) {
            // The first entry with the label wins if two share it.
            if (GTK_IS_MENU_ITEM(child) && !GTK_IS_SEPARATOR_MENU_ITEM(child) && label_of(child) == path[i]) {
                found = child;
                break;
            }
        }
        if (!found) return "no menu entry `" + joined(path, i) + "`";
        // Tested at each level, so a disabled submenu blocks the entries below it.
        if (!gtk_widget_get_sensitive(found)) return "the menu entry `" + joined(path, i) + "` is disabled";
        GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(found));
        // The last label has to name a plain entry, and the labels before it have to name
        // submenus.
        if (i + 1 == path.size()) {
            if (submenu) return "the menu entry `" + joined(path, i) + "` is a submenu";
            return GTK_MENU_ITEM(found);
        }
        if (!submenu) return "the menu entry `" + joined(path, i) + "` has no submenu";
        shell = GTK_MENU_SHELL(submenu);
    }
    return std::string("unreachable");
}

}  // namespace quorvane::automation
