#include "apps/desktop/native/shell/main_window.h"

#include <libsoup/soup.h>

#include <nlohmann/json.hpp>

#include "apps/desktop/native/shell/app.h"
#include "apps/desktop/native/shell/bridge_script.h"
#include "apps/desktop/native/shell/navigation.h"
#include "apps/desktop/native/shell/scheme.h"
#include "apps/desktop/native/shell/shell_operations.h"
#include "core/json/text_reader.h"

namespace quorvane::shell {
namespace {

using nlohmann::json;

constexpr const char* kMessageHandler = "quorvane";
constexpr const char* kMenuEntryKey = "quorvane-menu-entry";
constexpr const char* kPredefinedKey = "quorvane-predefined";

std::string origin_of(const std::string& url) {
    const auto scheme_end = url.find("://");
    if (scheme_end == std::string::npos) return {};
    const auto path = url.find('/', scheme_end + 3);
    return path == std::string::npos ? url : url.substr(0, path);
}

GdkModifierType modifiers_of(const Accelerator& a) {
    int mods = 0;
    if (a.control) mods |= GDK_CONTROL_MASK;
    if (a.shift) mods |= GDK_SHIFT_MASK;
    if (a.alt) mods |= GDK_MOD1_MASK;
    if (a.super) mods |= GDK_SUPER_MASK;
    return static_cast<GdkModifierType>(mods);
}

// The editing entries show their usual keys, but the keys stay with the
// page: the code editors keep their own undo history and clipboard handling.
std::optional<Accelerator> shown_keys(Predefined item) {
    switch (item) {
        case Predefined::Undo:
            return parse_accelerator("Ctrl+Z");
        case Predefined::Redo:
            return parse_accelerator("Ctrl+Shift+Z");
        case Predefined::Cut:
            return parse_accelerator("Ctrl+X");
        case Predefined::Copy:
            return parse_accelerator("Ctrl+C");
        case Predefined::Paste:
            return parse_accelerator("Ctrl+V");
        case Predefined::SelectAll:
            return parse_accelerator("Ctrl+A");
        default:
            return std::nullopt;
    }
}

void show_keys(GtkWidget* item, const Accelerator& accel) {
    GtkWidget* label = gtk_bin_get_child(GTK_BIN(item));
    if (label && GTK_IS_ACCEL_LABEL(label)) {
        gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), gdk_keyval_from_name(accel.key.c_str()),
                                  modifiers_of(accel));
    }
}

GdkPixbuf* icon_pixbuf(const std::string& rgba) {
    constexpr int kSide = 32;
    if (rgba.size() != kSide * kSide * 4) return nullptr;
    GBytes* bytes = g_bytes_new(rgba.data(), rgba.size());
    GdkPixbuf* pixbuf =
        gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, kSide, kSide, kSide * 4);
    g_bytes_unref(bytes);
    return pixbuf;
}

}  // namespace

MainWindow::MainWindow(App& app, const Context& context, const WindowPaths& paths, CommandHandler handler)
    : app_(app), context_(context), handler_(std::move(handler)) {
    const AppConfig& config = context.config;
    start_uri_ = config.dev_url.empty() ? std::string(kOrigin) + "/" : config.dev_url;
    dev_origin_ = origin_of(config.dev_url);

    alive_ = std::make_shared<MainWindow*>(this);
    std::weak_ptr<MainWindow*> weak = alive_;
    mailbox_ = std::make_shared<Mailbox>([weak] {
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                if (auto self = static_cast<std::weak_ptr<MainWindow*>*>(data)->lock()) (*self)->deliver();
                return G_SOURCE_REMOVE;
            },
            new std::weak_ptr<MainWindow*>(weak),
            [](gpointer data) { delete static_cast<std::weak_ptr<MainWindow*>*>(data); });
    });

    data_manager_ = webkit_website_data_manager_new("base-data-directory", paths.data.c_str(),
                                                    "base-cache-directory", paths.cache.c_str(), nullptr);
    web_context_ = webkit_web_context_new_with_website_data_manager(data_manager_);
    webkit_web_context_register_uri_scheme(web_context_, std::string(kScheme).c_str(), on_scheme_request,
                                           this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
    webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kScheme).c_str());

    content_manager_ = webkit_user_content_manager_new();
    g_signal_connect(content_manager_, "script-message-received::quorvane", G_CALLBACK(on_message), this);
    webkit_user_content_manager_register_script_message_handler(content_manager_, kMessageHandler);
    WebKitUserScript* bridge =
        webkit_user_script_new(bridge_script().data(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content_manager_, bridge);
    webkit_user_script_unref(bridge);

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    // Software rendering is all this machine class has; without compositing
    // the web process needs about 110 MB less and the first frame comes sooner.
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_,
                                         "user-content-manager", content_manager_, "settings", settings,
                                         nullptr));
    g_object_unref(settings);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(
        view_, "load-failed",
        G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer self) -> gboolean {
            static_cast<MainWindow*>(self)->outbox_.page_load_failed();
            static_cast<MainWindow*>(self)->deliver();
            return FALSE;
        }),
        this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_process_terminated), this);
    g_signal_connect(view_, "context-menu", G_CALLBACK(on_context_menu), this);
    g_signal_connect(
        view_, "close",
        G_CALLBACK(+[](WebKitWebView*, gpointer self) { static_cast<MainWindow*>(self)->close(); }), this);

    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window_, config.window.title.c_str());
    gtk_window_set_default_size(window_, config.window.width, config.window.height);
    GdkGeometry geometry{};
    geometry.min_width = config.window.min_width;
    geometry.min_height = config.window.min_height;
    gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    gtk_window_set_resizable(window_, TRUE);
    if (GdkPixbuf* icon = icon_pixbuf(config.window.icon_rgba)) {
        gtk_window_set_icon(window_, icon);
        g_object_unref(icon);
    }
    box_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(window_), box_);
    gtk_box_pack_end(GTK_BOX(box_), GTK_WIDGET(view_), TRUE, TRUE, 0);
    g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    GtkSettings* gtk_settings = gtk_settings_get_default();
    g_object_get(gtk_settings, "gtk-application-prefer-dark-theme", &system_prefers_dark_, nullptr);
    set_theme(config.window.dark);
}

MainWindow::~MainWindow() {
    alive_.reset();
    mailbox_->close();
    if (context_menu_) gtk_widget_destroy(context_menu_);
    if (window_) {
        g_signal_handlers_disconnect_by_func(window_, reinterpret_cast<gpointer>(gtk_main_quit), nullptr);
        gtk_widget_destroy(GTK_WIDGET(window_));
    }
    if (menubar_accels_) g_object_unref(menubar_accels_);
    g_object_unref(content_manager_);
    g_object_unref(web_context_);
    g_object_unref(data_manager_);
}

void MainWindow::show() {
    gtk_widget_show_all(GTK_WIDGET(window_));
    gtk_window_present(window_);
    webkit_web_view_load_uri(view_, start_uri_.c_str());
}

void MainWindow::close() {
    if (window_) gtk_window_close(window_);
}

void MainWindow::on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    const char* path = webkit_uri_scheme_request_get_path(request);
    const SchemeResponse answer = answer_scheme_request(self->context_.assets, path ? path : "/",
                                                        self->context_.config.content_security_policy);
    // The bytes live in the asset store for the life of the process.
    GInputStream* stream = g_memory_input_stream_new_from_data(
        answer.body.data(), static_cast<gssize>(answer.body.size()), nullptr);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(answer.body.size()));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), "OK");
    webkit_uri_scheme_response_set_content_type(response, answer.content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : answer.headers) {
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

void MainWindow::on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) return;
    gchar* text = jsc_value_to_string(value);
    std::string message(text ? text : "");
    g_free(text);
    try {
        static_cast<MainWindow*>(self)->handle_message(message);
    } catch (...) {
        // A message that cannot even be read has no call to answer.
    }
}

void MainWindow::handle_message(const std::string& text) {
    // Read under the stored-text nesting limit: a message nested a million
    // levels deep is refused at its 128th level instead of being built into a
    // tree of a million nodes on the interface thread.
    auto parsed = quorvane::json::parse_value(text);
    if (!parsed.ok() || !parsed->is_object()) return;
    const json& message = *parsed;
    const auto str = [&](const char* key) {
        const auto found = message.find(key);
        return found != message.end() && found->is_string() ? found->get<std::string>() : std::string();
    };
    const std::string kind = str("t");
    const std::string token = str("token");
    if (token.empty()) return;
    if (kind == "ready") {
        if (main_document_allowed(str("href"), dev_origin_) && outbox_.page_ready(token)) deliver();
        return;
    }
    if (kind != "invoke" && kind != "shell") return;
    // Calls from an earlier document, or from anything but the top
    // document's bridge, are not answered.
    if (!outbox_.token() || *outbox_.token() != token) return;
    const auto id = message.find("id");
    if (id == message.end() || !id->is_number_unsigned()) return;
    const std::string name = str("name");
    Reply reply(mailbox_, token, id->get<std::uint64_t>(), name);

    CommandCall call;
    call.name = name;
    if (message.contains("bytes")) {
        call.bytes_payload = true;
        gsize size = 0;
        guchar* bytes = g_base64_decode(str("bytes").c_str(), &size);
        call.args.assign(reinterpret_cast<const char*>(bytes), size);
        g_free(bytes);
    } else {
        call.args = message.contains("args") ? str("args") : "{}";
    }

    // Nothing may unwind into the web view's C frames; a reply still held
    // here when something throws answers as abandoned.
    bool handled = false;
    try {
        if (kind == "shell") {
            handle_shell_operation(*this, app_, call, std::move(reply));
            return;
        }
        handled = handler_ && handler_(app_, call, reply);
    } catch (...) {
        handled = true;
    }
    if (!handled && !reply.answered()) reply.reject_text("Command " + name + " not found");
}

void MainWindow::deliver() {
    for (Delivery& d : mailbox_->take())
        outbox_.push(std::move(d));
    const std::string script = outbox_.take_script();
    if (script.empty()) return;
    webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
}

gboolean MainWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                      WebKitPolicyDecisionType type, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
            WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
                WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
            if (!uri || !navigation_allowed(uri, self->dev_origin_)) {
                webkit_policy_decision_ignore(decision);
                return TRUE;
            }
            return FALSE;
        }
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
            // One window only: window.open() gets null, target=_blank opens nothing.
            webkit_policy_decision_ignore(decision);
            return TRUE;
        default:
            return FALSE;
    }
}

void MainWindow::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    if (event == WEBKIT_LOAD_STARTED) self->outbox_.page_loading();
    if (event == WEBKIT_LOAD_COMMITTED) {
        self->outbox_.page_committed();
        // Frames may show blobs; the window's own document may not. The
        // navigation policy cannot tell the top frame from the others, so a
        // document that took the window's place is replaced by the app again.
        const char* uri = webkit_web_view_get_uri(view);
        if (!uri || !main_document_allowed(uri, self->dev_origin_)) {
            webkit_web_view_load_uri(view, self->start_uri_.c_str());
        }
    }
}

void MainWindow::on_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer) {
    // A crashed page would leave an empty window; a new document starts over.
    webkit_web_view_reload(view);
}

gboolean MainWindow::on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult* hit,
                                     gpointer) {
    // The page shows its own menus; the view's menu (back, reload) only
    // where text is edited or selected, for its clipboard entries.
    const bool editing =
        webkit_hit_test_result_context_is_editable(hit) || webkit_hit_test_result_context_is_selection(hit);
    return editing ? FALSE : TRUE;
}

void MainWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    static_cast<MainWindow*>(data)->maximized_ = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
}

void MainWindow::set_theme(std::optional<bool> dark) {
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                 dark ? static_cast<gboolean>(*dark) : system_prefers_dark_, nullptr);
}

bool MainWindow::maximized() const {
    return maximized_;
}

void MainWindow::toggle_maximize() {
    if (maximized_) {
        gtk_window_unmaximize(window_);
    } else {
        gtk_window_maximize(window_);
    }
}

void MainWindow::start_dragging() {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    if (!pointer) return;
    int x = 0;
    int y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(window_, 1, x, y, GDK_CURRENT_TIME);
}

void MainWindow::activate_menu(std::uint64_t id) {
    if (!outbox_.token()) return;
    Delivery d;
    d.kind = Delivery::Kind::Menu;
    d.token = *outbox_.token();
    d.id = id;
    mailbox_->post(std::move(d));
}

void MainWindow::run_predefined(Predefined item) {
    switch (item) {
        case Predefined::About:
            gtk_show_about_dialog(window_, "program-name", context_.config.product_name.c_str(), "version",
                                  context_.config.version.c_str(), nullptr);
            break;
        case Predefined::Undo:
            webkit_web_view_execute_editing_command(view_, WEBKIT_EDITING_COMMAND_UNDO);
            break;
        case Predefined::Redo:
            webkit_web_view_execute_editing_command(view_, WEBKIT_EDITING_COMMAND_REDO);
            break;
        case Predefined::Cut:
            webkit_web_view_execute_editing_command(view_, WEBKIT_EDITING_COMMAND_CUT);
            break;
        case Predefined::Copy:
            webkit_web_view_execute_editing_command(view_, WEBKIT_EDITING_COMMAND_COPY);
            break;
        case Predefined::Paste:
            webkit_web_view_execute_editing_command(view_, WEBKIT_EDITING_COMMAND_PASTE);
            break;
        case Predefined::SelectAll:
            webkit_web_view_execute_editing_command(view_, WEBKIT_EDITING_COMMAND_SELECT_ALL);
            break;
        case Predefined::Minimize:
            gtk_window_iconify(window_);
            break;
        case Predefined::Maximize:
            toggle_maximize();
            break;
        case Predefined::Fullscreen: {
            GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
            const bool full = gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN);
            if (full) {
                gtk_window_unfullscreen(window_);
            } else {
                gtk_window_fullscreen(window_);
            }
            break;
        }
        case Predefined::BringAllToFront:
            gtk_window_present(window_);
            break;
        case Predefined::Quit:
            close();
            break;
    }
}

GtkWidget* MainWindow::build_menu_item(const MenuEntry& entry, GtkAccelGroup* accels) {
    GtkWidget* item = nullptr;
    switch (entry.type) {
        case MenuEntry::Type::Separator:
            return gtk_separator_menu_item_new();
        case MenuEntry::Type::Submenu:
            item = gtk_menu_item_new_with_label(entry.label.c_str());
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), build_menu(entry.items, accels));
            gtk_widget_set_sensitive(item, entry.enabled);
            return item;
        case MenuEntry::Type::Predefined: {
            const std::string label = entry.label.empty()
                                          ? predefined_label(entry.predefined, context_.config.product_name)
                                          : entry.label;
            item = gtk_menu_item_new_with_label(label.c_str());
            if (auto keys = shown_keys(entry.predefined)) show_keys(item, *keys);
            g_object_set_data(G_OBJECT(item), kPredefinedKey,
                              GINT_TO_POINTER(static_cast<int>(entry.predefined) + 1));
            g_signal_connect(
                item, "activate", G_CALLBACK(+[](GtkMenuItem* menu_item, gpointer self) {
                    const int value = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(menu_item), kPredefinedKey));
                    static_cast<MainWindow*>(self)->run_predefined(static_cast<Predefined>(value - 1));
                }),
                this);
            return item;
        }
        case MenuEntry::Type::Check:
            item = gtk_check_menu_item_new_with_label(entry.label.c_str());
            // Before "activate" is connected: setting the state activates the entry.
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), entry.checked);
            break;
        case MenuEntry::Type::Item:
            item = gtk_menu_item_new_with_label(entry.label.c_str());
            break;
    }
    gtk_widget_set_sensitive(item, entry.enabled);
    if (entry.accelerator) {
        const guint key = gdk_keyval_from_name(entry.accelerator->key.c_str());
        if (key != GDK_KEY_VoidSymbol) {
            if (accels) {
                gtk_widget_add_accelerator(item, "activate", accels, key, modifiers_of(*entry.accelerator),
                                           GTK_ACCEL_VISIBLE);
            } else {
                show_keys(item, *entry.accelerator);
            }
        }
    }
    g_object_set_data_full(G_OBJECT(item), kMenuEntryKey, new std::uint64_t(entry.id),
                           [](gpointer p) { delete static_cast<std::uint64_t*>(p); });
    g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem* menu_item, gpointer self) {
                         const auto* id = static_cast<std::uint64_t*>(
                             g_object_get_data(G_OBJECT(menu_item), kMenuEntryKey));
                         if (id) static_cast<MainWindow*>(self)->activate_menu(*id);
                     }),
                     this);
    return item;
}

GtkWidget* MainWindow::build_menu(const std::vector<MenuEntry>& entries, GtkAccelGroup* accels) {
    GtkWidget* menu = gtk_menu_new();
    if (accels) gtk_menu_set_accel_group(GTK_MENU(menu), accels);
    for (const MenuEntry& entry : entries)
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), build_menu_item(entry, accels));
    return menu;
}

void MainWindow::set_app_menu(std::vector<MenuEntry> entries) {
    if (menubar_) {
        gtk_widget_destroy(menubar_);
        menubar_ = nullptr;
    }
    if (menubar_accels_) {
        gtk_window_remove_accel_group(window_, menubar_accels_);
        g_object_unref(menubar_accels_);
        menubar_accels_ = nullptr;
    }
    menubar_accels_ = gtk_accel_group_new();
    gtk_window_add_accel_group(window_, menubar_accels_);
    menubar_ = gtk_menu_bar_new();
    for (const MenuEntry& entry : entries) {
        gtk_menu_shell_append(GTK_MENU_SHELL(menubar_), build_menu_item(entry, menubar_accels_));
    }
    gtk_box_pack_start(GTK_BOX(box_), menubar_, FALSE, FALSE, 0);
    gtk_widget_show_all(menubar_);
}

void MainWindow::popup_menu(const std::vector<MenuEntry>& entries,
                            std::optional<std::pair<double, double>> at) {
    if (context_menu_) gtk_widget_destroy(context_menu_);
    context_menu_ = build_menu(entries, nullptr);
    gtk_menu_attach_to_widget(GTK_MENU(context_menu_), GTK_WIDGET(view_), nullptr);
    gtk_widget_show_all(context_menu_);
    // Positions are in the page's logical pixels; the menu bar above the
    // view shifts them within the window.
    GdkWindow* target = gtk_widget_get_window(GTK_WIDGET(window_));
    if (!target) return;
    GdkRectangle rect{0, 0, 1, 1};
    if (at) {
        gtk_widget_translate_coordinates(GTK_WIDGET(view_), GTK_WIDGET(window_), static_cast<int>(at->first),
                                         static_cast<int>(at->second), &rect.x, &rect.y);
    } else {
        GdkDevice* pointer =
            gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(target)));
        if (pointer) gdk_window_get_device_position(target, pointer, &rect.x, &rect.y, nullptr);
    }
    gtk_menu_popup_at_rect(GTK_MENU(context_menu_), target, &rect, GDK_GRAVITY_NORTH_WEST,
                           GDK_GRAVITY_NORTH_WEST, nullptr);
}

}  // namespace quorvane::shell
