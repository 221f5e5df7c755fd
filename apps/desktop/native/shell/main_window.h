#pragma once
// The one window: a GTK window holding the application menu bar and the
// web view that shows the embedded page. Main thread only.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/desktop/native/shell/channel.h"
#include "apps/desktop/native/shell/context.h"
#include "apps/desktop/native/shell/mailbox.h"
#include "apps/desktop/native/shell/menu_model.h"
#include "apps/desktop/native/shell/outbox.h"

namespace quorvane::shell {

class App;

struct WindowPaths {
    std::filesystem::path data;   // web view storage (local storage)
    std::filesystem::path cache;  // web view cache
};

class MainWindow {
  public:
    MainWindow(App& app, const Context& context, const WindowPaths& paths, CommandHandler handler);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Shows the window and starts loading the page.
    void show();
    void close();

    GtkWindow* window() const { return window_; }
    WebKitWebView* view() const { return view_; }
    const std::shared_ptr<Mailbox>& mailbox() const { return mailbox_; }

    // Shell operations the page may call (window, dialogs, menus).
    void set_theme(std::optional<bool> dark);
    void set_app_menu(std::vector<MenuEntry> entries);
    void popup_menu(const std::vector<MenuEntry>& entries, std::optional<std::pair<double, double>> at);
    void start_dragging();
    void toggle_maximize();
    bool maximized() const;
    const std::optional<std::string>& page_token() const { return outbox_.token(); }

  private:
    static void on_message(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer self);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType,
                                     gpointer);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer self);
    static void on_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
    static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                    gpointer);
    static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
    static void on_window_state(GtkWidget*, GdkEventWindowState*, gpointer self);

    void handle_message(const std::string& text);
    void deliver();
    void activate_menu(std::uint64_t id);
    GtkWidget* build_menu_item(const MenuEntry& entry, GtkAccelGroup* accels);
    GtkWidget* build_menu(const std::vector<MenuEntry>& entries, GtkAccelGroup* accels);
    void run_predefined(Predefined item);

    App& app_;
    const Context& context_;
    CommandHandler handler_;
    std::string start_uri_;
    std::string dev_origin_;

    WebKitWebsiteDataManager* data_manager_ = nullptr;
    WebKitWebContext* web_context_ = nullptr;
    WebKitUserContentManager* content_manager_ = nullptr;
    WebKitWebView* view_ = nullptr;
    GtkWindow* window_ = nullptr;
    GtkWidget* box_ = nullptr;
    GtkWidget* menubar_ = nullptr;
    GtkAccelGroup* menubar_accels_ = nullptr;
    GtkWidget* context_menu_ = nullptr;
    bool maximized_ = false;
    gboolean system_prefers_dark_ = FALSE;

    Outbox outbox_;
    std::shared_ptr<Mailbox> mailbox_;
    // Pending main-loop wake-ups hold this weakly; it dies with the window.
    std::shared_ptr<MainWindow*> alive_;
};

}  // namespace quorvane::shell
