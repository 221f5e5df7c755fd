/*
 * Runs the shell operations that the page asks for by name. handle_shell_operation parses the
 * call's arguments into a JSON object, looks the name up in kOperations and hands that entry's
 * function the window, the call, the object and the reply. Operations that finish at once answer
 * before they return; the dialogs and the preview drawing move the reply into a callback and
 * answer when it runs. The table and kShellOperationNames are compared at compile time, so an
 * entry added to just one of them stops the build.
 */
#include "apps/desktop/native/shell/shell_operations.h"

#include <array>
#include <string_view>

#include <gtk/gtk.h>

#include <nlohmann/json.hpp>

#include "apps/desktop/native/shell/app.h"
#include "apps/desktop/native/shell/dialogs.h"
#include "apps/desktop/native/shell/key_mark.h"
#include "apps/desktop/native/shell/main_window.h"
#include "apps/desktop/native/shell/menu_model.h"
#include "apps/desktop/native/shell/preview_renderer.h"
#include "apps/desktop/native/shell/shell_operation_names.h"
#include "core/json/text_reader.h"

namespace quorvane::shell {
namespace {

using nlohmann::json;

// A member of the wrong type counts as absent: {"title": 5} gives the fallback, not an error.
std::string text_member(const json& args, const char* key, std::string fallback = {}) {
    const auto found = args.find(key);
    return found != args.end() && found->is_string() ? found->get<std::string>() : fallback;
}

// A file name may hold bytes that are not UTF-8; they become U+FFFD in the answer, where the
// default handler would throw.
std::string json_text(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Reads leniently: entries of the wrong type are passed over and the rest of the dialog is still
// built.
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
            // A filter left without extensions is dropped: "extensions": [1] adds nothing, while
            // [1, "png"] adds a filter for png alone.
            if (!filter.extensions.empty()) dialog.filters.push_back(std::move(filter));
        }
    }
    return dialog;
}

std::function<void(std::optional<std::string>)> answer_path(Reply reply) {
    // std::function needs a callable it can copy, and a Reply can only be moved, so the copies
    // share one. If the last copy goes without having been called, the Reply's destructor rejects
    // the call.
    auto shared = std::make_shared<Reply>(std::move(reply));
    return [shared](std::optional<std::string> path) {
        // No path is answered as JSON null, which the page can tell from any path, since those
        // come as strings.
        shared->resolve(path ? json_text(json(*path)) : "null");
    };
}

// One operation: what it does with the call's argument object (already
// known to be an object) and how it answers.
using Run = void (*)(MainWindow& window, const CommandCall& call, const json& args, Reply& reply);

// A plain function pointer keeps the table constexpr; named functions and lambdas without captures
// both convert to it.
struct Operation {
    std::string_view name;
    Run run;
};

void answer_null(Reply& reply) {
    reply.resolve("null");
}

void set_theme(MainWindow& window, const CommandCall&, const json& args, Reply& reply) {
    const auto theme = args.find("theme");
    // An absent theme and a null one mean the same: the window gets no explicit choice. Any other
    // value than the two names is rejected below before the window is touched.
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
    answer_null(reply);
}

void show_message(MainWindow& window, const CommandCall&, const json& args, Reply& reply) {
    MessageDialog dialog;
    dialog.title = text_member(args, "title");
    dialog.message = text_member(args, "message");
    // An absent or unknown kind falls back to Info rather than failing the call.
    const std::string kind = text_member(args, "kind", "info");
    dialog.kind = kind == "warning" ? MessageDialog::Kind::Warning
                  : kind == "error" ? MessageDialog::Kind::Error
                                    : MessageDialog::Kind::Info;
    dialog.ok_label = text_member(args, "okLabel", "OK");
    // cancel_label is set only for a string, so an absent label stays distinct from an empty one.
    if (args.contains("cancelLabel") && args["cancelLabel"].is_string()) {
        dialog.cancel_label = args["cancelLabel"].get<std::string>();
    }
    // The reply is shared for the same reason as in answer_path, and the label comes back as a
    // JSON string once the callback runs.
    auto shared = std::make_shared<Reply>(std::move(reply));
    window.show_message(dialog, [shared](std::string label) { shared->resolve(json_text(json(label))); });
}

// The kind is a template argument, not a parameter, so that each instance has the signature of Run
// and can stand in the table; menu does the same with Popup.
template <FileDialogKind Kind>
void show_file_dialog(MainWindow& window, const CommandCall&, const json& args, Reply& reply) {
    window.show_file_dialog(Kind, file_dialog_from(args), answer_path(std::move(reply)));
}

// The menu itself is read from the argument text by the menu model.
template <bool Popup>
void menu(MainWindow& window, const CommandCall& call, const json& args, Reply& reply) {
    // Parsing comes before any change to the window, so a menu that cannot be read is rejected and
    // the present one stays.
    auto menu = parse_menu(call.args);
    if (!menu) {
        reply.reject_text(menu.error().message);
        return;
    }
    if constexpr (!Popup) {
        window.set_app_menu(*menu);
    } else {
        // Stays empty unless both coordinates are numbers: {"x": 10} alone passes no position, and
        // {"x": 10, "y": 20.5} passes the pair.
        std::optional<std::pair<double, double>> at;
        const auto position = args.find("position");
        if (position != args.end() && position->is_object() && position->contains("x") && position->contains("y") &&
            position->at("x").is_number() && position->at("y").is_number()) {
            at.emplace(position->at("x").get<double>(), position->at("y").get<double>());
        }
        window.popup_menu(*menu, at);
    }
    answer_null(reply);
}

// Anything but an integer reads as 0, a fraction included: 640 gives 640, while 640.5 and "640"
// give 0.
int int_arg(const json& args, const char* key) {
    const auto found = args.find(key);
    return found != args.end() && found->is_number_integer() ? found->get<int>() : 0;
}

// Only a number held as unsigned is taken, so an absent id, -3 or 1.5 all give 0.
std::uint64_t preview_id(const json& args) {
    const auto found = args.find("id");
    return found != args.end() && found->is_number_unsigned() ? found->get<std::uint64_t>() : 0;
}

void open_preview(MainWindow& window, const CommandCall&, const json& args, Reply& reply) {
    const auto html = args.find("html");
    if (html == args.end() || !html->is_string()) {
        reply.reject_text("invalid args for shell operation `preview.open`: html must be a string");
        return;
    }
    const auto remote = args.find("remoteImages");
    // Remote images need an explicit true. The type is checked first because get<bool> throws on a
    // value that is not a boolean.
    const bool remote_images = remote != args.end() && remote->is_boolean() && remote->get<bool>();
    const auto lane = args.find("lane");
    // Any other lane, or none, means answers; comparing a JSON value of another type with the
    // string is simply false.
    const PreviewLane which = lane != args.end() && *lane == "descriptions" ? PreviewLane::descriptions
                                                                            : PreviewLane::answers;
    const std::uint64_t id = window.previews().open(html->get<std::string>(), remote_images, which);
    // The inner braces are a key and value pair, so an id of 7 is answered as {"id":7}.
    reply.resolve(json_text(json{{"id", id}}));
}

void draw_preview(MainWindow& window, const CommandCall&, const json& args, Reply& reply) {
    const PreviewViewport viewport{int_arg(args, "width"), int_arg(args, "height"), int_arg(args, "x"),
                                   int_arg(args, "y")};
    // Drawing answers through a callback, so the reply must outlive this function; the viewport is
    // passed along by value of its four integers, each 0 when not given.
    auto shared = std::make_shared<Reply>(std::move(reply));
    window.previews().draw(preview_id(args), viewport, [shared](Result<PreviewPicture, ShellError> drawn) {
        if (!drawn) {
            shared->reject_text(drawn.error().message);
            return;
        }
        json answer{{"picture", drawn->path},
                    {"x", drawn->drawn.x},
                    {"y", drawn->drawn.y},
                    {"width", drawn->drawn.width},
                    {"height", drawn->drawn.height},
                    {"documentWidth", drawn->document_width},
                    {"documentHeight", drawn->document_height},
                    {"imagesHeld", drawn->images_held},
                    {"image", nullptr}};
        // image stays null unless the picture carries one; its two values then go as an array in
        // their order, first and second.
        if (drawn->image) answer["image"] = json::array({drawn->image->first, drawn->image->second});
        shared->resolve(json_text(answer));
    });
}

// The table, in the order of kShellOperationNames.
constexpr std::array kOperations{
    Operation{"window.close",
              [](MainWindow& window, const CommandCall&, const json&, Reply& reply) {
                  // Answered before closing, so the reply has already gone to the mailbox whatever
                  // closing tears down.
                  answer_null(reply);
                  window.close();
              }},
    Operation{"window.minimize",
              [](MainWindow& window, const CommandCall&, const json&, Reply& reply) {
                  gtk_window_iconify(window.window());
                  answer_null(reply);
              }},
    Operation{"window.toggleMaximize",
              [](MainWindow& window, const CommandCall&, const json&, Reply& reply) {
                  window.toggle_maximize();
                  answer_null(reply);
              }},
    Operation{"window.startDragging",
              [](MainWindow& window, const CommandCall&, const json&, Reply& reply) {
                  window.start_dragging();
                  answer_null(reply);
              }},
    Operation{"window.setTheme", set_theme},
    Operation{"window.theme",
              [](MainWindow&, const CommandCall&, const json&, Reply& reply) {
                  gboolean dark = FALSE;
                  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
                  // The answer is read from GTK's setting at the time of the call. resolve takes
                  // JSON text, hence the quotes inside the literals.
                  reply.resolve(dark ? "\"dark\"" : "\"light\"");
              }},
    Operation{"window.isMaximized",
              [](MainWindow& window, const CommandCall&, const json&, Reply& reply) {
                  reply.resolve(window.maximized() ? "true" : "false");
              }},
    Operation{"window.innerSize",
              [](MainWindow& window, const CommandCall&, const json&, Reply& reply) {
                  int width = 0;
                  int height = 0;
                  gtk_window_get_size(window.window(), &width, &height);
                  reply.resolve(json_text(json{{"width", width}, {"height", height}}));
              }},
    Operation{"window.title",
              [](MainWindow& window, const CommandCall&, const json&, Reply& reply) {
                  const char* title = gtk_window_get_title(window.window());
                  // GTK returns null for a window that has no title; constructing a string from
                  // that would be undefined, so it is answered as "".
                  reply.resolve(json_text(json(title ? title : "")));
              }},
    Operation{"window.markKeys",
              [](MainWindow& window, const CommandCall&, const json&, Reply& reply) {
                  if (put_key_mark(window.view())) {
                      answer_null(reply);
                  } else {
                      reply.reject_text("the window has no keys to mark");
                  }
              }},
    Operation{"window.reloadedAfterStop",
              [](MainWindow& window, const CommandCall&, const json&, Reply& reply) {
                  reply.resolve(window.take_page_stopped() ? "true" : "false");
              }},
    Operation{"dialog.message", show_message},
    Operation{"dialog.open", show_file_dialog<FileDialogKind::open>},
    Operation{"dialog.save", show_file_dialog<FileDialogKind::save>},
    Operation{"preview.open", open_preview},
    Operation{"preview.draw", draw_preview},
    Operation{"preview.close",
              [](MainWindow& window, const CommandCall&, const json& args, Reply& reply) {
                  window.previews().close(preview_id(args));
                  answer_null(reply);
              }},
    Operation{"menu.setApp", menu<false>},
    Operation{"menu.popup", menu<true>},
};

// The sizes are compared first so that the loop cannot index past the shorter array. Order counts
// too: two swapped entries fail just as a missing one does.
constexpr bool follows_the_names() {
    if (kOperations.size() != kShellOperationNames.size()) return false;
    for (std::size_t i = 0; i < kOperations.size(); ++i)
        if (kOperations[i].name != kShellOperationNames[i].name) return false;
    return true;
}
static_assert(follows_the_names(), "one operation per declared name, in the same order");

}  // namespace

void handle_shell_operation(MainWindow& window, App&, const CommandCall& call, Reply reply) {
    const std::string& op = call.name;
    json args;
    if (!call.bytes_payload) {
        // A bytes payload or text that does not parse leaves args null, so both end at the object
        // check below. That check comes before the lookup, so an unknown name with bad arguments
        // gets the argument error.
        if (auto parsed = quorvane::json::parse_value(call.args); parsed.ok()) args = std::move(parsed).value();
    }
    if (!args.is_object()) {
        reply.reject_text("invalid args for shell operation `" + op + "`: expected an object");
        return;
    }
    for (const Operation& operation : kOperations) {
        if (operation.name == op) {
            // The reply goes by reference. An operation that answers later moves it out, which
            // leaves this one without a mailbox and its destructor silent; one that returned
            // without answering or moving it would be rejected here.
            operation.run(window, call, args, reply);
            return;
        }
    }
    reply.reject_text("shell operation `" + op + "` is not allowed");
}

}  // namespace quorvane::shell
