#pragma once
// The window's native menus, built from the page's descriptions: the
// application menu bar at the top of the window and one context menu at a
// time. Main thread only.
//
// The page sets its application menu again whenever what it shows changes.
// A menu of the same shape is updated in place, entry by entry, so that a
// menu the user has open stays open and the entry under the pointer is
// still the one that gets chosen; only a menu whose entries changed in kind
// or number is built anew.

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apps/desktop/native/shell/menu_model.h"

namespace quorvane::shell {

// The entries of a menu or menu bar, in order.
std::vector<GtkWidget*> menu_items(GtkMenuShell* shell);

class NativeMenus {
  public:
    struct Hooks {
        // An entry of the page's was chosen: its id goes back to the page
        // that set the menu (its owner), and to no other. `keys_first`
        // when it was chosen apart from the keys the page is handed (with
        // the pointer, in an open menu): keys typed before the choice may
        // still be on their way to the page. A shortcut reaches the menu
        // only after the page has had its key, and every key before it.
        std::function<void(const std::string& owner, std::uint64_t id, bool keys_first)> chosen;
        // A standard entry was chosen: the window carries it out.
        std::function<void(Predefined)> predefined;
        // Shows a built context menu; by default it pops up at `at`.
        std::function<void(GtkMenu*, GdkWindow*, const GdkRectangle&)> show_context;
    };

    // The menu bar goes at the top of `box`, above `anchor` (the web view),
    // which context menus are attached to.
    NativeMenus(GtkWindow* window, GtkBox* box, GtkWidget* anchor, std::string product_name, Hooks hooks);
    ~NativeMenus();
    NativeMenus(const NativeMenus&) = delete;
    NativeMenus& operator=(const NativeMenus&) = delete;

    // Sets the menu bar and its accelerators: in place where the shape
    // allows, else anew. `owner` names the page that set it.
    void set_app_menu(const std::vector<MenuEntry>& entries, std::string owner);
    // Releases the context menu shown before, then shows this one at a point
    // of the page in logical pixels, or at the pointer.
    void popup(const std::vector<MenuEntry>& entries, std::optional<std::pair<double, double>> at,
               std::string owner);

    GtkWidget* menubar() const { return menubar_; }
    GtkWidget* context_menu() const { return context_menu_; }
    // The page that set the menu bar, empty before any did.
    const std::string& app_owner() const { return app_owner_; }

  private:
    GtkWidget* build_item(const MenuEntry& entry, GtkAccelGroup* accels, bool in_app);
    GtkWidget* build_menu(const std::vector<MenuEntry>& entries, GtkAccelGroup* accels, bool in_app);
    // False, touching nothing, when the shell's entries differ from
    // `entries` in number or kind.
    bool update_shell(GtkMenuShell* shell, const std::vector<MenuEntry>& entries);
    void update_item(GtkWidget* item, const MenuEntry& entry);
    void activated(GtkMenuItem* item);

    GtkWindow* window_;
    GtkBox* box_;
    GtkWidget* anchor_;
    std::string product_name_;
    Hooks hooks_;
    GtkWidget* menubar_ = nullptr;
    GtkAccelGroup* menubar_accels_ = nullptr;
    GtkWidget* context_menu_ = nullptr;
    std::string app_owner_;
    std::string context_owner_;
    // Set while entries are brought up to date: a check entry set to its
    // new state activates itself, which is no choice of the user's.
    bool updating_ = false;
};

}  // namespace quorvane::shell
