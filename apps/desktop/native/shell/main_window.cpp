/*
 * Builds the application window around a single web view and connects the page in it to the native
 * side. The constructor makes the channel and the web context first, because the view is created
 * with both, then the window, and last the menus, which need window, box and view. GTK and WebKit
 * signals arrive in static handlers that get the window object as their data. Those handlers serve
 * the app's own scheme from pictures and assets, keep the view on permitted documents and restart
 * a page whose process ended. Where an Automation is given, it stands in for the native dialogs
 * and receives the context menus.
 */
#include "apps/desktop/native/shell/main_window.h"

#include <libsoup/soup.h>

#include <array>
#include <cstdio>

#include "apps/desktop/native/shell/app.h"
#include "apps/desktop/native/shell/native_menus.h"
#include "apps/desktop/native/shell/navigation.h"
#include "apps/desktop/native/shell/page_first_window.h"
#include "apps/desktop/native/shell/page_memory.h"
#include "apps/desktop/native/shell/page_channel.h"
#include "apps/desktop/native/shell/preview_renderer.h"
#include "apps/desktop/native/shell/scheme.h"
#include "apps/desktop/native/shell/shell_operations.h"

namespace quorvane::shell {
namespace {

std::string origin_of(const std::string& url) {
    const auto scheme_end = url.find("://");
    if (scheme_end == std::string::npos) return {};
    const auto path = url.find('/', scheme_end + 3);
    return path == std::string::npos ? url : url.substr(0, path);
}

// Takes raw RGBA rows of a 32 by 32 picture, which is exactly 4096 bytes with 128 to a row. Any
// other size gives null, and the window is then left without this icon. The bytes are copied and
// the pixbuf keeps its own reference to the copy, so `rgba` need not outlive the call. The caller
// owns the result.
GdkPixbuf* icon_pixbuf(const std::string& rgba) {
    constexpr int kSide = 32;
    if (rgba.size() != kSide * kSide * 4) return nullptr;
    GBytes* bytes = g_bytes_new(rgba.data(), rgba.size());
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, kSide, kSide, kSide * 4);
    g_bytes_unref(bytes);
    return pixbuf;
}

// A picture the preview renderer drew, as the page's image; a picture no
// longer kept is not found.
void answer_picture(WebKitURISchemeRequest* request, GBytes* picture) {
    // Either branch yields a reference of our own, so the one unref at the end fits both and the
    // caller's `picture` is left as it was.
    GBytes* body = picture ? g_bytes_ref(picture) : g_bytes_new(nullptr, 0);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
    webkit_uri_scheme_response_set_status(response, picture ? 200 : 404, picture ? "OK" : "Not Found");
    webkit_uri_scheme_response_set_content_type(response, "image/bmp");
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(body);
}

// "0.2.12" as the three numbers a driver reports as the browser's version.
std::array<guint, 3> version_numbers(const std::string& version) {
    // Numbers that sscanf cannot read stay 0: "1.4" gives 1, 4, 0, and a text that does not start
    // with a number gives three zeros.
    std::array<guint, 3> parts{0, 0, 0};
    std::sscanf(version.c_str(), "%u.%u.%u", &parts[0], &parts[1], &parts[2]);
    return parts;
}

}  // namespace

// `automation` may be null, which means an ordinary run; code that calls into it must stay behind
// a test of automation_.
MainWindow::MainWindow(App& app, const Context& context, const WindowPaths& paths, CommandHandler handler,
                       Automation* automation)
    : app_(app), context_(context), automation_(automation) {
    const AppConfig& config = context.config;
    // A configured development URL replaces the built-in start page. Without one, dev_origin_ is
    // empty and the page comes from the app's own scheme.
    start_uri_ = config.dev_url.empty() ? std::string(kOrigin) + "/" : config.dev_url;
    dev_origin_ = origin_of(config.dev_url);

    channel_ = std::make_unique<PageChannel>(
        dev_origin_, PageChannel::Calls{
                         [this, handler = std::move(handler)](const CommandCall& call, Reply& reply) {
                             // An empty handler counts as one that did not take the call, instead
                             // of throwing when invoked.
                             return handler && handler(app_, call, reply);
                         },
                         [this](const CommandCall& call, Reply reply) {
                             // The reply is moved on only after the automation has declined the
                             // call. Without an automation, names with this prefix go to the shell
                             // operations like any other.
                             if (automation_ && call.name.starts_with("automation.")) {
                                 if (automation_->operation(*this, app_, call, reply)) return;
                             }
                             handle_shell_operation(*this, app_, call, std::move(reply));
                         },
                     });

    previews_ = std::make_unique<PreviewRenderer>();
    data_manager_ = webkit_website_data_manager_new("base-data-directory", paths.data.c_str(),
                                                    "base-cache-directory", paths.cache.c_str(), nullptr);
    web_context_ = new_page_web_context(data_manager_);
    // The scheme must be registered before the view loads its first address, since the start page
    // itself may come from it.
    webkit_web_context_register_uri_scheme(web_context_, std::string(kScheme).c_str(), on_scheme_request, this,
                                           nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
    webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kScheme).c_str());
    webkit_web_context_set_automation_allowed(web_context_, automation_ != nullptr);
    if (automation_) g_signal_connect(web_context_, "automation-started", G_CALLBACK(on_automation_started), this);

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    // Software rendering is all this machine class has; without compositing
    // the web process needs about 110 MB less and the first frame comes sooner.
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

    // The context, the content manager and the automation flag can be set only while the view is
    // being constructed, hence g_object_new with properties and the need to have the channel and
    // the context ready by now.
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager",
                                         channel_->content_manager(), "settings", settings,
                                         "is-controlled-by-automation", automation_ != nullptr, nullptr));
    g_object_unref(settings);
    channel_->attach(view_);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_process_terminated), this);
    g_signal_connect(view_, "context-menu", G_CALLBACK(on_context_menu), this);
    // A window.close() from the page takes the same way out as the user closing the window.
    g_signal_connect(view_, "close",
                     G_CALLBACK(+[](WebKitWebView*, gpointer self) { static_cast<MainWindow*>(self)->close(); }), this);
    // The page starts loading now rather than once the window is shown:
    // the engine's processes then start while the window around the view
    // is built, which takes the interface thread a while.
    webkit_web_view_load_uri(view_, start_uri_.c_str());
    window_ = new_page_first_window();
    gtk_window_set_title(window_, config.window.title.c_str());
    gtk_window_set_default_size(window_, config.window.width, config.window.height);
    GdkGeometry geometry{};
    geometry.min_width = config.window.min_width;
    geometry.min_height = config.window.min_height;
    gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    gtk_window_set_resizable(window_, TRUE);
    // Null when the configured bytes have the wrong size. The window holds its own reference, so
    // ours is dropped.
    if (GdkPixbuf* icon = icon_pixbuf(config.window.icon_rgba)) {
        gtk_window_set_icon(window_, icon);
        g_object_unref(icon);
    }
    box_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(window_), box_);
    // The view expands into whatever height the other children of the box leave free.
    gtk_box_pack_end(GTK_BOX(box_), GTK_WIDGET(view_), TRUE, TRUE, 0);
    g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);
    // Closing the window ends the main loop. The destructor takes this handler off again before it
    // destroys the window itself.
    g_signal_connect(window_, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    NativeMenus::Hooks hooks;
    hooks.chosen = [this](const std::string& owner, std::uint64_t id, bool keys_first) {
        channel_->menu_chosen(owner, id, keys_first);
    };
    hooks.predefined = [this](Predefined item) { run_predefined(item); };
    if (automation_) {
        // The menu itself is handed to the automation; the place where it would appear is not
        // used.
        hooks.show_context = [this](GtkMenu* menu, GdkWindow*, const GdkRectangle&) {
            automation_->context_menu(menu);
        };
    }
    menus_ = std::make_unique<NativeMenus>(window_, GTK_BOX(box_), GTK_WIDGET(view_), config.product_name,
                                           std::move(hooks));

    GtkSettings* gtk_settings = gtk_settings_get_default();
    // Read before set_theme() first writes the same property. Read later, it could return the
    // app's own choice, and a theme of "none" could no longer lead back to the system's
    // preference.
    g_object_get(gtk_settings, "gtk-application-prefer-dark-theme", &system_prefers_dark_, nullptr);
    set_theme(config.window.dark);
}

// The order matters. The mailbox is closed first, so that worker threads still holding it post
// into nothing. The menus go before the window they were built on and before the channel, which
// their `chosen` hook calls. The channel goes after the window, and the web context and its data
// manager are released last.
MainWindow::~MainWindow() {
    channel_->mailbox()->close();
    previews_.reset();
    menus_.reset();
    if (window_) {
        // Without this, destroying the window here would call gtk_main_quit, which is meant for a
        // window closed while the loop runs.
        g_signal_handlers_disconnect_by_func(window_, reinterpret_cast<gpointer>(gtk_main_quit), nullptr);
        gtk_widget_destroy(GTK_WIDGET(window_));
    }
    channel_.reset();
    g_object_unref(web_context_);
    g_object_unref(data_manager_);
}

const std::shared_ptr<Mailbox>& MainWindow::mailbox() const {
    return channel_->mailbox();
}

const std::optional<std::string>& MainWindow::page_token() const {
    return channel_->page_token();
}

void MainWindow::show() {
    gtk_widget_show_all(GTK_WIDGET(window_));
    gtk_window_present(window_);
}

// Asks for closing as the window's own close button does, rather than destroying the window on the
// spot. Unless something holds the request back, GTK then destroys the window and the "destroy"
// handler ends the main loop.
void MainWindow::close() {
    if (window_) gtk_window_close(window_);
}

void MainWindow::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    const AppConfig& config = self->context_.config;
    // The driver matches a session's browserName against this name.
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, config.product_name.c_str());
    const auto [major, minor, micro] = version_numbers(config.version);
    webkit_application_info_set_version(info, static_cast<guint64>(major), static_cast<guint64>(minor),
                                        static_cast<guint64>(micro));
    webkit_automation_session_set_application_info(session, info);
    // The session keeps its own reference to the info.
    webkit_application_info_unref(info);
    // One window: every browsing context the driver asks for is this view.
    g_signal_connect(session, "create-web-view",
                     G_CALLBACK(+[](WebKitAutomationSession*, gpointer window) -> WebKitWebView* {
                         return static_cast<MainWindow*>(window)->view_;
                     }),
                     self);
}

// Paths that start with kPicturePath are looked up among the pictures of the preview renderer, and
// a null from there becomes a 404. Everything else is answered from the assets, with a missing
// path taken as "/".
void MainWindow::on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    const char* path = webkit_uri_scheme_request_get_path(request);
    if (path && std::string_view(path).starts_with(kPicturePath)) {
        answer_picture(request, self->previews_->picture(path));
        return;
    }
    const SchemeResponse answer = answer_scheme_request(self->context_.assets, path ? path : "/",
                                                        self->context_.config.content_security_policy);
    // The bytes live in the asset store for the life of the process.
    GInputStream* stream =
        g_memory_input_stream_new_from_data(answer.body.data(), static_cast<gssize>(answer.body.size()), nullptr);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(answer.body.size()));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), "OK");
    webkit_uri_scheme_response_set_content_type(response, answer.content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : answer.headers) {
        // Appended rather than replaced, so a header name that occurs twice keeps both values.
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    // The response takes ownership of the headers, which is why they are not freed below, unlike
    // the response and the stream.
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

// TRUE tells WebKit that the decision was made here; FALSE leaves it to WebKit's default, which
// lets the load go on. A refused navigation therefore needs both the ignore call and TRUE. An
// action without an address is refused too.
gboolean MainWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                      gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
            WebKitNavigationAction* action =
                webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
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
    // Only at the commit does the view's address belong to the document that has taken the
    // window's place; the other load stages are of no interest here.
    if (event != WEBKIT_LOAD_COMMITTED) return;
    // Frames may show blobs; the window's own document may not. The
    // navigation policy cannot tell the top frame from the others, so a
    // document that took the window's place is replaced by the app again.
    const char* uri = webkit_web_view_get_uri(view);
    // start_uri_ must itself pass this check, or every commit would load it again without end.
    if (!uri || !main_document_allowed(uri, self->dev_origin_)) {
        webkit_web_view_load_uri(view, self->start_uri_.c_str());
    }
    // The previews of the page before belong to no one now.
    self->previews_->reset();
}

void MainWindow::on_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer data) {
    // A crashed page would leave an empty window; a new document starts
    // over, and tells the user what went with the old one.
    static_cast<MainWindow*>(data)->page_stopped_ = true;
    webkit_web_view_reload(view);
}

gboolean MainWindow::on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult* hit,
                                     gpointer) {
    // The page shows its own menus; the view's menu (back, reload) only
    // where text is edited or selected, for its clipboard entries.
    const bool editing =
        webkit_hit_test_result_context_is_editable(hit) || webkit_hit_test_result_context_is_selection(hit);
    // TRUE suppresses WebKit's menu and FALSE lets it appear.
    return editing ? FALSE : TRUE;
}

// maximized_ follows what the window system reports, not what toggle_maximize() asked for, so
// maximizing through the title bar or a shortcut is counted as well.
void MainWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    static_cast<MainWindow*>(data)->maximized_ = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
}

// An empty `dark` means the system's preference as read at start-up. If that was dark and the page
// had chosen light, an empty value finds true wanted and false current, and switches back to dark.
void MainWindow::set_theme(std::optional<bool> dark) {
    GtkSettings* settings = gtk_settings_get_default();
    const bool wanted = dark ? *dark : system_prefers_dark_ != FALSE;
    gboolean current = FALSE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &current, nullptr);
    // Setting the value GTK already holds still reloads and applies the
    // whole theme, tens of milliseconds of the interface thread; the page
    // sets its theme as it starts, most often the one the window has.
    if ((current != FALSE) == wanted) return;
    g_object_set(settings, "gtk-application-prefer-dark-theme", static_cast<gboolean>(wanted), nullptr);
}

// A menu belongs to the document that set it: after a reload, a choice in
// the menu of the page before must not run whatever entry of the new page
// happens to have the same id.
void MainWindow::set_app_menu(const std::vector<MenuEntry>& entries) {
    // While there is no page token the owner is an empty string, which app_menu_of_page() counts
    // as belonging to no page.
    menus_->set_app_menu(entries, page_token().value_or(std::string()));
}

void MainWindow::popup_menu(const std::vector<MenuEntry>& entries, std::optional<std::pair<double, double>> at) {
    menus_->popup(entries, at, page_token().value_or(std::string()));
}

// True only while the document that set the menu is still the current one. A new token after a
// reload no longer equals the stored owner, and the test for an empty owner keeps a menu set
// without a page from matching.
bool MainWindow::app_menu_of_page() const {
    const auto& token = page_token();
    return token && !menus_->app_owner().empty() && menus_->app_owner() == *token;
}

// Under automation no native box opens: the automation gets the callback and with it the duty to
// answer. The file pickers below work the same way.
void MainWindow::show_message(const MessageDialog& dialog, std::function<void(std::string)> done) {
    if (automation_) {
        automation_->message_dialog(dialog, std::move(done));
    } else {
        show_message_dialog(window_, dialog, std::move(done));
    }
}

void MainWindow::show_file_dialog(FileDialogKind kind, const FileDialog& dialog,
                                  std::function<void(std::optional<std::string>)> done) {
    if (automation_) {
        automation_->file_dialog(kind, dialog, std::move(done));
    } else if (kind == FileDialogKind::open) {
        show_open_dialog(window_, dialog, std::move(done));
    } else {
        show_save_dialog(window_, dialog, std::move(done));
    }
}

bool MainWindow::maximized() const {
    return maximized_;
}

// Decides by the last state reported to on_window_state(), so the flag changes when that event
// arrives and not within this call.
void MainWindow::toggle_maximize() {
    if (maximized_) {
        gtk_window_unmaximize(window_);
    } else {
        gtk_window_maximize(window_);
    }
}

// Lets the window manager move the window for a drag that began in the page. There is no GDK event
// to take the details from, so the pointer's position on the screen is read directly, button 1 is
// taken as the one held down, and the current time stands in for the event's. Without a pointer
// device nothing happens.
void MainWindow::start_dragging() {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    if (!pointer) return;
    int x = 0;
    int y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(window_, 1, x, y, GDK_CURRENT_TIME);
}

// The editing entries are passed to the web view as editing commands, so they act on the page's
// focus and selection; the others act on the window.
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
            // Null until the window is realized, which counts as not fullscreen. The state is
            // asked of GDK each time instead of being kept in a member as maximized_ is.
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
            // Goes through close(), so quitting from the menu ends the program the same way as
            // closing the window.
            close();
            break;
    }
}

}  // namespace quorvane::shell
