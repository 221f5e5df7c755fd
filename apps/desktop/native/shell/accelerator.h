#pragma once
// Accelerators in the page's syntax ("CmdOrCtrl+Shift+N") as GTK key names.

#include <optional>
#include <string>
#include <string_view>

namespace quorvane::shell {

struct Accelerator {
    std::string key;  // a GDK key name: "n", "comma", "Return", "F5"
    bool control = false;
    bool shift = false;
    bool alt = false;
    bool super = false;
};

// None for an unknown modifier or key, an empty text or a key missing.
std::optional<Accelerator> parse_accelerator(std::string_view text);

}  // namespace quorvane::shell
