#pragma once
// The names of the shell's own operations, the one list the shell's table
// (shell_operations.cpp) follows and the page's ShellOperation is written
// from (contract/). Free of GTK, so the contract's generator can read it.

#include <array>
#include <string_view>

namespace quorvane::shell {

struct ShellOperationName {
    std::string_view name;
    // True for the operations the page calls by name through its port;
    // the menu operations are reached through the bridge's menu calls.
    bool by_name = true;
};

inline constexpr std::array kShellOperationNames{
    ShellOperationName{"window.close"},
    ShellOperationName{"window.minimize"},
    ShellOperationName{"window.toggleMaximize"},
    ShellOperationName{"window.startDragging"},
    ShellOperationName{"window.setTheme"},
    ShellOperationName{"window.theme"},
    ShellOperationName{"window.isMaximized"},
    ShellOperationName{"window.innerSize"},
    ShellOperationName{"window.title"},
    ShellOperationName{"window.markKeys"},
    ShellOperationName{"window.reloadedAfterStop"},
    ShellOperationName{"dialog.message"},
    ShellOperationName{"dialog.open"},
    ShellOperationName{"dialog.save"},
    ShellOperationName{"preview.open"},
    ShellOperationName{"preview.draw"},
    ShellOperationName{"preview.close"},
    ShellOperationName{"menu.setApp", false},
    ShellOperationName{"menu.popup", false},
};

}  // namespace quorvane::shell
