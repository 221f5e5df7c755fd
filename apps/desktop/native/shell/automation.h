#pragma once
// What a driven session (WebDriver, through WebKit's automation) does in place
// of a person. Only the automation build of the program passes one to the
// shell: the shipped program refuses automation and shows every dialog.
//
// WebDriver cannot see GTK's own menus and dialogs, so the automation keeps
// them for a test instead: dialogs wait for a test's answer, and context
// menus are built but not popped up (a popped-up menu grabs pointer and
// keyboard). File fields of the page need nothing here: a driven view hands
// their chooser to the session, which fills them from WebDriver's own
// "send keys" to the field.

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>

#include "apps/desktop/native/shell/channel.h"
#include "apps/desktop/native/shell/dialogs.h"

namespace quorvane::shell {

class MainWindow;

enum class FileDialogKind { open, save };

class Automation {
  public:
    virtual ~Automation() = default;

    virtual void message_dialog(const MessageDialog& dialog, std::function<void(std::string)> done) = 0;
    virtual void file_dialog(FileDialogKind kind, const FileDialog& dialog,
                             std::function<void(std::optional<std::string>)> done) = 0;
    // A context menu the page asked for: built, attached, not shown.
    virtual void context_menu(GtkMenu* menu) = 0;
    // The shell operations only this build has ("automation.…"); false for
    // any other name.
    virtual bool operation(MainWindow& window, App& app, const CommandCall& call, Reply& reply) = 0;
};

}  // namespace quorvane::shell
