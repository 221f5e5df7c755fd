/*
 * Takes the place of the person at the window, so that a test can answer dialogs, pick menu
 * entries and take pictures. message_dialog and file_dialog queue a description together with a
 * closure that checks an answer and calls the waiting callback; dialogs lists that queue and
 * answer_dialog works on its front, the oldest. operation parses the arguments and finds the
 * handler in a table by name. Names outside the table come back as false, for the caller to deal
 * with.
 */
#include "apps/desktop/native/automation/recorder.h"

#include <array>
#include <utility>
#include <variant>
#include <vector>

#include "apps/desktop/native/automation/menu_walk.h"
#include "apps/desktop/native/shell/app.h"
#include "apps/desktop/native/shell/main_window.h"
#include "apps/desktop/native/shell/native_menus.h"

namespace quorvane::automation {
namespace {

using nlohmann::json;

std::string dialog_type(shell::MessageDialog::Kind kind) {
    switch (kind) {
        case shell::MessageDialog::Kind::Warning:
            return "warning";
        case shell::MessageDialog::Kind::Error:
            return "error";
        case shell::MessageDialog::Kind::Info:
            break;
    }
    // Reached by Info, and also by a value that the switch does not name.
    return "info";
}

json filters_of(const shell::FileDialog& dialog) {
    json out = json::array();
    for (const auto& f : dialog.filters)
        out.push_back({{"name", f.name}, {"extensions", f.extensions}});
    return out;
}

// Invalid UTF-8 is replaced instead of making dump throw, so one bad byte in a title or label
// cannot cost the whole answer.
std::string json_text(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// A window of the program's own standing over the main window (a tooltip,
// an open menu): its origin and the part of it over the main window, in the
// main window's coordinates.
struct Popup {
    GdkWindow* window;
    int left;
    int top;
    GdkRectangle over;
};

// Works in screen coordinates, where the windows can be compared, and then subtracts the main
// window's origin. With the main window at (100, 50) and a 60 × 20 popup at (80, 60), left is -20,
// top is 10 and the shared part is 40 × 20 at (0, 10).
std::vector<Popup> popups_over(GtkWindow* main) {
    std::vector<Popup> popups;
    GdkWindow* shown = gtk_widget_get_window(GTK_WIDGET(main));
    // No GdkWindow before the main window is realized, hence no popups.
    if (!shown) return popups;
    GdkRectangle area{0, 0, gdk_window_get_width(shown), gdk_window_get_height(shown)};
    gdk_window_get_origin(shown, &area.x, &area.y);
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* at = toplevels; at; at = at->next) {
        GtkWidget* other = GTK_WIDGET(at->data);
        GdkWindow* window = gtk_widget_get_window(other);
        // The list of toplevels includes the main window itself, and windows that are hidden or
        // not yet realized.
        if (other == GTK_WIDGET(main) || !window || !gtk_widget_get_mapped(other) || !gdk_window_is_viewable(window))
            continue;
        GdkRectangle popup{0, 0, gdk_window_get_width(window), gdk_window_get_height(window)};
        gdk_window_get_origin(window, &popup.x, &popup.y);
        GdkRectangle over;
        if (!gdk_rectangle_intersect(&area, &popup, &over)) continue;
        popups.push_back({window, popup.x - area.x, popup.y - area.y,
                          {over.x - area.x, over.y - area.y, over.width, over.height}});
    }
    // Frees the list alone; the windows in it belong to GTK, and the GdkWindow pointers in the
    // result are borrowed.
    g_list_free(toplevels);
    return popups;
}

}  // namespace

Recorder::~Recorder() {
    // Whoever waits on a dialog still open hears it closed.
    while (!dialogs_.empty()) {
        // Taken out of the queue before its callback runs, so the callback finds the queue without
        // it. A dialog that the callback adds is closed by a later turn of the loop.
        auto pending = std::move(dialogs_.front());
        dialogs_.pop_front();
        pending.answer(json());
    }
}

void Recorder::message_dialog(const shell::MessageDialog& dialog, std::function<void(std::string)> done) {
    json buttons = json::array();
    if (dialog.cancel_label) buttons.push_back(*dialog.cancel_label);
    buttons.push_back(dialog.ok_label);
    // Without a cancel label, closing the box counts as the one button there is: a box with just
    // "OK" reports "OK". The closure below copies this and the buttons, because the dialog is only
    // borrowed for this call.
    const std::string cancel = dialog.cancel_label.value_or(dialog.ok_label);
    json shown{{"kind", "message"},     {"type", dialog_type(dialog.kind)}, {"title", dialog.title},
               {"message", dialog.message}, {"buttons", buttons}};
    // null is closing the box, which counts as its cancel button.
    dialogs_.push_back({std::move(shown), [buttons, cancel, done = std::move(done)](const json& answer) -> std::string {
                            if (answer.is_null()) {
                                done(cancel);
                                return {};
                            }
                            // The answer must equal a label exactly. Labels are strings, so an
                            // answer of another type matches none of them and never reaches the
                            // conversion.
                            for (const json& b : buttons) {
                                if (b == answer) {
                                    done(answer.get<std::string>());
                                    return {};
                                }
                            }
                            // A text returned here means that the callback has not run and the
                            // dialog is still waiting.
                            return "the dialog has no button " + json_text(answer);
                        }});
}

void Recorder::file_dialog(shell::FileDialogKind kind, const shell::FileDialog& dialog,
                           std::function<void(std::optional<std::string>)> done) {
    json shown{{"kind", kind == shell::FileDialogKind::open ? "open" : "save"},
               {"title", dialog.title},
               {"filters", filters_of(dialog)},
               {"defaultPath", dialog.default_path}};
    dialogs_.push_back({std::move(shown), [done = std::move(done)](const json& answer) -> std::string {
                            if (answer.is_null()) {
                                // Null is the dialog closed without a choice.
                                done(std::nullopt);
                            } else if (answer.is_string()) {
                                // The path goes on as given, with no check against the filters or
                                // the disk.
                                done(answer.get<std::string>());
                            } else {
                                return "a file dialog is answered with a path or null";
                            }
                            return {};
                        }});
}

void Recorder::context_menu(GtkMenu*) {
    // The count lets a test tell a newly shown menu from an earlier one. The menu itself is not
    // kept here; menus and pick_menu ask the window for it.
    ++context_menus_shown_;
}

// The automation build's own operations, tried before the shell's.
const std::array<Recorder::Operation, 6> Recorder::kOperations{{
    {"automation.menus", &Recorder::menus},
    {"automation.pickMenu", &Recorder::pick_menu},
    {"automation.dialogs", &Recorder::dialogs},
    {"automation.answerDialog", &Recorder::answer_dialog},
    {"automation.screenshot", &Recorder::screenshot},
    {"automation.emit", &Recorder::emit},
}};

bool Recorder::operation(shell::MainWindow& window, shell::App& app, const shell::CommandCall& call,
                         shell::Reply& reply) {
    // Parsing without exceptions: malformed text gives a discarded value, which fails the object
    // test below just as a byte payload does.
    const json args = call.bytes_payload ? json() : json::parse(call.args, nullptr, false);
    // The handlers read fields with value(), which throws on anything but an object. This runs
    // before the name lookup, so it applies to names outside the table as well.
    if (!args.is_object()) {
        reply.reject_text("invalid args for shell operation `" + call.name + "`: expected an object");
        return true;
    }
    for (const Operation& operation : kOperations) {
        if (operation.name == call.name) {
            (this->*operation.run)(window, app, args, reply);
            return true;
        }
    }
    return false;
}

void Recorder::menus(shell::MainWindow& window, shell::App&, const json&, shell::Reply& reply) {
    GtkWidget* context = window.menus().context_menu();
    GtkWidget* bar = window.menus().menubar();
    // A missing menu bar is reported as an empty list and a missing context menu as null.
    reply.resolve(json_text({{"app", bar ? describe_menu(GTK_MENU_SHELL(bar)) : json::array()},
                             {"installed", window.app_menu_of_page()},
                             {"context", context ? describe_menu(GTK_MENU_SHELL(context)) : json()},
                             {"contextMenusShown", context_menus_shown_}}));
}

void Recorder::pick_menu(shell::MainWindow& window, shell::App&, const json& args, shell::Reply& reply) {
    std::vector<std::string> path;
    // A path that is missing or no array leaves the list empty, and find_menu_item then answers
    // with its own message.
    if (const auto p = args.find("path"); p != args.end() && p->is_array()) {
        for (const json& label : *p) {
            if (label.is_string()) path.push_back(label.get<std::string>());
        }
    }
    // Anything other than "context", or no value at all, means the application menu.
    const bool from_context = args.value("menu", std::string("app")) == "context";
    GtkWidget* menu = from_context ? window.menus().context_menu() : window.menus().menubar();
    if (!menu) {
        reply.reject_text(from_context ? "no context menu was shown" : "no application menu is set");
        return;
    }
    auto found = find_menu_item(GTK_MENU_SHELL(menu), path);
    if (auto* why = std::get_if<std::string>(&found)) {
        reply.reject_text(*why);
        return;
    }
    // As a click would: the entry's own handler runs, so the page hears
    // of the choice before this answer.
    gtk_menu_item_activate(std::get<GtkMenuItem*>(found));
    reply.resolve("null");
}

void Recorder::dialogs(shell::MainWindow&, shell::App&, const json&, shell::Reply& reply) {
    json shown = json::array();
    // Listing leaves the queue as it is. The first description belongs to the dialog that
    // answer_dialog takes next.
    for (const Pending& p : dialogs_)
        shown.push_back(p.shown);
    reply.resolve(json_text(shown));
}

void Recorder::answer_dialog(shell::MainWindow&, shell::App&, const json& args, shell::Reply& reply) {
    if (dialogs_.empty()) {
        reply.reject_text("no dialog is open");
        return;
    }
    // Leaving out the answer is the same as null: it closes the dialog.
    const json answer = args.contains("answer") ? args["answer"] : json();
    // The dialog is still at the front while its callback runs. New dialogs join at the back, so
    // pop_front below still removes the one just answered.
    const std::string why = dialogs_.front().answer(answer);
    // A refused answer leaves the dialog open, so the test can try again with another.
    if (!why.empty()) {
        reply.reject_text(why);
        return;
    }
    dialogs_.pop_front();
    reply.resolve("null");
}

void Recorder::screenshot(shell::MainWindow& window, shell::App&, const json& args, shell::Reply& reply) {
    // The whole window as the screen shows it, menu bar included. Where a
    // window of the program's own stands over it (a tooltip), the X server
    // hands back whatever it kept of the window there, pixels from before
    // the page last changed beneath, not what the screen shows: rows of a
    // list drawn over other rows. Each such window is drawn in from its own
    // pixels, and the answer says where they stand.
    const std::string path = args.value("path", std::string());
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window.window()));
    // Stays null when the window is not realized or cannot be read; the request is then rejected
    // further down.
    GdkPixbuf* shot =
        gdk ? gdk_pixbuf_get_from_window(gdk, 0, 0, gdk_window_get_width(gdk), gdk_window_get_height(gdk)) : nullptr;
    json popups = json::array();
    if (shot) {
        for (const Popup& popup : popups_over(window.window())) {
            const GdkRectangle& at = popup.over;
            // From the main window's coordinates to the popup's own: with left -20 and a shared
            // part at x = 0, copying starts 20 pixels into the popup, past the strip that hangs
            // over the edge.
            GdkPixbuf* part = gdk_pixbuf_get_from_window(popup.window, at.x - popup.left, at.y - popup.top, at.width,
                                                         at.height);
            // Skipped in the answer too, so the list holds just the popups that were drawn in.
            if (!part) continue;
            gdk_pixbuf_copy_area(part, 0, 0, at.width, at.height, shot, at.x, at.y);
            g_object_unref(part);
            popups.push_back({{"x", at.x}, {"y", at.y}, {"width", at.width}, {"height", at.height}});
        }
    }
    GError* error = nullptr;
    // The order matters: without a picture or a path, nothing is passed to the save call and error
    // stays null.
    const bool saved = shot && !path.empty() && gdk_pixbuf_save(shot, path.c_str(), "png", &error, nullptr);
    if (shot) g_object_unref(shot);
    if (saved) {
        reply.resolve(json_text({{"popups", popups}}));
    } else {
        // A failed save brings GTK's own message; otherwise the text ends with the path as it was
        // given.
        reply.reject_text(std::string("could not save the screenshot: ") + (error ? error->message : path));
    }
    // Cleared only now, because the rejection above reads the message. It does nothing when error
    // is null.
    g_clear_error(&error);
}

void Recorder::emit(shell::MainWindow&, shell::App& app, const json& args, shell::Reply& reply) {
    const std::string event = args.value("event", std::string());
    if (event.empty()) {
        reply.reject_text("automation.emit needs an event name");
        return;
    }
    // A missing payload goes out as null, so the event carries valid JSON text either way.
    app.emit(event, json_text(args.contains("payload") ? args["payload"] : json()));
    reply.resolve("null");
}

}  // namespace quorvane::automation
