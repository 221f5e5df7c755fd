#include "apps/desktop/native/shell/shell_operations.h"

#include <gtk/gtk.h>

#include <nlohmann/json.hpp>

#include "apps/desktop/native/shell/app.h"
#include "apps/desktop/native/shell/dialogs.h"
#include "apps/desktop/native/shell/main_window.h"
#include "apps/desktop/native/shell/menu_model.h"
#include "core/json/text_reader.h"

namespace quorvane::shell {
namespace {

using nlohmann::json;

std::string text_member(const json& args, const char* key, std::string fallback = {}) {
    const auto found = args.find(key);
    return found != args.end() && found->is_string() ? found->get<std::string>() : fallback;
}

std::string json_text(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

FileDialog file_dialog_from(const json& args) {
    FileDialog dialog;
    dialog.title = text_member(args, "title");
    dialog.default_path = text_member(args, "defaultPath");
    const auto filters = args.find("filters");
    if (filters != args.end() && filters->is_array()) {
        for (const json& f : *filters) {
            if (!f.is_object()) continue;
            FileFilter filter{text_member(f, "name"), {}};
            const auto exts = f.find("extensions");
            if (exts != f.end() && exts->is_array()) {
                for (const json& e : *exts) {
                    if (e.is_string()) filter.extensions.push_back(e.get<std::string>());
                }
            }
            if (!filter.extensions.empty()) dialog.filters.push_back(std::move(filter));
        }
    }
    return dialog;
}

std::function<void(std::optional<std::string>)> answer_path(Reply reply) {
    auto shared = std::make_shared<Reply>(std::move(reply));
    return [shared](std::optional<std::string> path) {
        shared->resolve(path ? json_text(json(*path)) : "null");
    };
}

}  // namespace

void handle_shell_operation(MainWindow& window, App&, const CommandCall& call, Reply reply) {
    const std::string& op = call.name;
    json args;
    if (!call.bytes_payload) {
        if (auto parsed = quorvane::json::parse_value(call.args); parsed.ok()) args = std::move(parsed).value();
    }
    if (!args.is_object()) {
        reply.reject_text("invalid args for shell operation `" + op + "`: expected an object");
        return;
    }
    GtkWindow* gtk_window = window.window();

    if (op == "window.close") {
        reply.resolve("null");
        window.close();
    } else if (op == "window.minimize") {
        gtk_window_iconify(gtk_window);
        reply.resolve("null");
    } else if (op == "window.toggleMaximize") {
        window.toggle_maximize();
        reply.resolve("null");
    } else if (op == "window.startDragging") {
        window.start_dragging();
        reply.resolve("null");
    } else if (op == "window.setTheme") {
        const auto theme = args.find("theme");
        if (theme == args.end() || theme->is_null()) {
            window.set_theme(std::nullopt);
        } else if (theme->is_string() && (*theme == "light" || *theme == "dark")) {
            window.set_theme(*theme == "dark");
        } else {
            reply.reject_text(
                "invalid args for shell operation `window.setTheme`: theme must be \"light\", \"dark\" or "
                "null");
            return;
        }
        reply.resolve("null");
    } else if (op == "window.theme") {
        gboolean dark = FALSE;
        g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
        reply.resolve(dark ? "\"dark\"" : "\"light\"");
    } else if (op == "window.isMaximized") {
        reply.resolve(window.maximized() ? "true" : "false");
    } else if (op == "window.innerSize") {
        int width = 0;
        int height = 0;
        gtk_window_get_size(gtk_window, &width, &height);
        reply.resolve(json_text(json{{"width", width}, {"height", height}}));
    } else if (op == "window.title") {
        reply.resolve(
            json_text(json(gtk_window_get_title(gtk_window) ? gtk_window_get_title(gtk_window) : "")));
    } else if (op == "dialog.message") {
        MessageDialog dialog;
        dialog.title = text_member(args, "title");
        dialog.message = text_member(args, "message");
        const std::string kind = text_member(args, "kind", "info");
        dialog.kind = kind == "warning" ? MessageDialog::Kind::Warning
                      : kind == "error" ? MessageDialog::Kind::Error
                                        : MessageDialog::Kind::Info;
        dialog.ok_label = text_member(args, "okLabel", "OK");
        if (args.contains("cancelLabel") && args["cancelLabel"].is_string()) {
            dialog.cancel_label = args["cancelLabel"].get<std::string>();
        }
        auto shared = std::make_shared<Reply>(std::move(reply));
        window.show_message(dialog, [shared](std::string label) { shared->resolve(json_text(json(label))); });
    } else if (op == "dialog.open") {
        window.show_file_dialog(FileDialogKind::open, file_dialog_from(args), answer_path(std::move(reply)));
    } else if (op == "dialog.save") {
        window.show_file_dialog(FileDialogKind::save, file_dialog_from(args), answer_path(std::move(reply)));
    } else if (op == "menu.setApp" || op == "menu.popup") {
        auto menu = parse_menu(call.args);
        if (!menu) {
            reply.reject_text(menu.error().message);
            return;
        }
        if (op == "menu.setApp") {
            window.set_app_menu(*menu);
        } else {
            std::optional<std::pair<double, double>> at;
            const auto position = args.find("position");
            if (position != args.end() && position->is_object() && position->contains("x") &&
                position->contains("y") && position->at("x").is_number() && position->at("y").is_number()) {
                at.emplace(position->at("x").get<double>(), position->at("y").get<double>());
            }
            window.popup_menu(*menu, at);
        }
        reply.resolve("null");
    } else {
        reply.reject_text("shell operation `" + op + "` is not allowed");
    }
}

}  // namespace quorvane::shell
