#pragma once
// Reads the window's real GTK menus the way a person sees them, and finds an
// entry by the labels on the way to it.

#include <gtk/gtk.h>

#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

namespace quorvane::automation {

// [{label, enabled, checked?, accelerator?, selected?, at?, items?}, ...]; a
// separator is {"separator": true}; "selected" marks the entry a person has
// highlighted (an open menu's title in the bar, say); "at" is a shown
// entry's place on the screen ({x, y, width, height}). Accelerators in
// GTK's own syntax ("<Primary>Return").
nlohmann::json describe_menu(GtkMenuShell* menu);

// The entry at the label path, or the text saying why there is none (no
// such label, a disabled entry on the way, a path that ends in a submenu).
std::variant<GtkMenuItem*, std::string> find_menu_item(GtkMenuShell* menu, const std::vector<std::string>& path);

}  // namespace quorvane::automation
