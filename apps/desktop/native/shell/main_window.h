#pragma once
// The one window: a GTK window holding the application menu bar and the
// web view that shows the embedded page. Main thread only.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apps/desktop/native/shell/automation.h"
#include "apps/desktop/native/shell/channel.h"
#include "apps/desktop/native/shell/context.h"
#include "apps/desktop/native/shell/dialogs.h"
#include "apps/desktop/native/shell/mailbox.h"
#include "apps/desktop/native/shell/menu_model.h"

namespace quorvane::shell {

class App;
class NativeMenus;
class PageChannel;
class PreviewRenderer;

struct WindowPaths {
    std::filesystem::path data;   // web view storage (local storage)
    std::filesystem::path cache;  // web view cache
};

class MainWindow {
  public:
    // With an automation the window may be driven (WebDriver) and its
    // dialogs and context menus go to the automation; without one (the
    // shipped program) automation is refused.
    MainWindow(App& app, const Context& context, const WindowPaths& paths, CommandHandler handler,
               Automation* automation);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Shows the window; the page started loading when the window was built.
    void show();
    void close();

    GtkWindow* window() const { return window_; }
    WebKitWebView* view() const { return view_; }
    const std::shared_ptr<Mailbox>& mailbox() const;
    const std::optional<std::string>& page_token() const;
    NativeMenus& menus() { return *menus_; }
    // Where the page's documents are drawn apart from it: answers' pages and
    // SVG images, and descriptions' images by address.
    PreviewRenderer& previews() { return *previews_; }
    // Whether this page was loaded again because the page before it
    // stopped (its web process ended); true once, to the first who asks.
    bool take_page_stopped() { return std::exchange(page_stopped_, false); }

    // Shell operations the page may call (window, dialogs, menus).
    void set_theme(std::optional<bool> dark);
    void set_app_menu(const std::vector<MenuEntry>& entries);
    void popup_menu(const std::vector<MenuEntry>& entries, std::optional<std::pair<double, double>> at);
    // Whether the menu bar is the one the page now shown has set.
    bool app_menu_of_page() const;
    void show_message(const MessageDialog& dialog, std::function<void(std::string)> done);
    void show_file_dialog(FileDialogKind kind, const FileDialog& dialog,
                          std::function<void(std::optional<std::string>)> done);
    void start_dragging();
    void toggle_maximize();
    bool maximized() const;

  private:
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer self);
    static void on_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
    static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer);
    static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
    static void on_window_state(GtkWidget*, GdkEventWindowState*, gpointer self);
    static void on_automation_started(WebKitWebContext*, WebKitAutomationSession*, gpointer self);

    void run_predefined(Predefined item);

    App& app_;
    const Context& context_;
    Automation* automation_;
    std::string start_uri_;
    std::string dev_origin_;

    WebKitWebsiteDataManager* data_manager_ = nullptr;
    WebKitWebContext* web_context_ = nullptr;
    WebKitWebView* view_ = nullptr;
    GtkWindow* window_ = nullptr;
    GtkWidget* box_ = nullptr;
    bool maximized_ = false;
    bool page_stopped_ = false;
    gboolean system_prefers_dark_ = FALSE;

    std::unique_ptr<PageChannel> channel_;
    std::unique_ptr<NativeMenus> menus_;
    std::unique_ptr<PreviewRenderer> previews_;
};

}  // namespace quorvane::shell
