#pragma once
// The window's native menus, built from the page's descriptions: the
// application menu bar at the top of the window and one context menu at a
// time. Main thread only.

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apps/desktop/native/shell/menu_model.h"

namespace quorvane::shell {

class NativeMenus {
  public:
    struct Hooks {
        // An entry of the page's was chosen: its id goes back to the page.
        std::function<void(std::uint64_t)> chosen;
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

    // Replaces the menu bar and its accelerators.
    void set_app_menu(const std::vector<MenuEntry>& entries);
    // Releases the context menu shown before, then shows this one at a point
    // of the page in logical pixels, or at the pointer.
    void popup(const std::vector<MenuEntry>& entries, std::optional<std::pair<double, double>> at);

    GtkWidget* menubar() const { return menubar_; }
    GtkWidget* context_menu() const { return context_menu_; }

  private:
    GtkWidget* build_item(const MenuEntry& entry, GtkAccelGroup* accels);
    GtkWidget* build_menu(const std::vector<MenuEntry>& entries, GtkAccelGroup* accels);

    GtkWindow* window_;
    GtkBox* box_;
    GtkWidget* anchor_;
    std::string product_name_;
    Hooks hooks_;
    GtkWidget* menubar_ = nullptr;
    GtkAccelGroup* menubar_accels_ = nullptr;
    GtkWidget* context_menu_ = nullptr;
};

}  // namespace quorvane::shell
