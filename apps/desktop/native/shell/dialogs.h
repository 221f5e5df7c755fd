#pragma once
// Native dialogs: message and confirmation boxes and the file pickers.
// Each shows modally over the window and answers through its callback,
// without a nested event loop: commands and events keep flowing meanwhile.

#include <functional>
#include <optional>
#include <string>
#include <vector>

typedef struct _GtkWindow GtkWindow;

namespace quorvane::shell {

struct MessageDialog {
    std::string title;
    std::string message;
    enum class Kind { Info, Warning, Error } kind = Kind::Info;
    std::string ok_label = "OK";
    std::optional<std::string> cancel_label;  // a confirmation when present
};

// Answers the label of the button pressed; closing the box counts as the
// cancel button (or OK where there is none).
void show_message_dialog(GtkWindow* parent, const MessageDialog& dialog,
                         std::function<void(std::string)> done);

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;  // without dots
};

struct FileDialog {
    std::string title;
    std::vector<FileFilter> filters;
    std::string default_path;
};

// Answers the chosen path, or none when the dialog was cancelled.
void show_open_dialog(GtkWindow* parent, const FileDialog& dialog,
                      std::function<void(std::optional<std::string>)> done);
void show_save_dialog(GtkWindow* parent, const FileDialog& dialog,
                      std::function<void(std::optional<std::string>)> done);

}  // namespace quorvane::shell
