#pragma once
// Native menus as the page describes them (after the bridge has replaced
// each entry's callback by a numeric id).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/desktop/native/shell/accelerator.h"
#include "core/base/result.h"

namespace quorvane::shell {

enum class Predefined {
    About,
    Undo,
    Redo,
    Cut,
    Copy,
    Paste,
    SelectAll,
    Minimize,
    Maximize,
    Fullscreen,
    BringAllToFront,
    Quit,
};

struct MenuEntry {
    enum class Type { Item, Check, Submenu, Separator, Predefined };
    Type type = Type::Item;
    std::string label;
    std::uint64_t id = 0;  // Item, Check: reported back to the page when chosen
    std::optional<Accelerator> accelerator;
    bool enabled = true;
    bool checked = false;
    Predefined predefined = Predefined::About;
    std::vector<MenuEntry> items;  // Submenu
};

struct MenuError {
    std::string message;
};

// Reads the JSON text {"items": [...]}. Fails with a text naming the
// offending entry: a missing label, an unknown type or standard entry, or an
// accelerator the shell cannot bind.
Result<std::vector<MenuEntry>, MenuError> parse_menu(std::string_view json_text);

// The label of a standard entry ("About Quorvane" for About).
std::string predefined_label(Predefined item, std::string_view product_name);

}  // namespace quorvane::shell
