#pragma once
// The shell's own operations that the page may call besides the core's
// commands: window control and queries, dialogs and menus. Nothing else is
// granted; any other name is refused.

#include "apps/desktop/native/shell/channel.h"

namespace quorvane::shell {

class App;
class MainWindow;

void handle_shell_operation(MainWindow& window, App& app, const CommandCall& call, Reply reply);

}  // namespace quorvane::shell
