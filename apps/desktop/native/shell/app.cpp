#include "apps/desktop/native/shell/app.h"

#include <gtk/gtk.h>

#include <boost/asio/post.hpp>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

#include "apps/desktop/native/shell/data_dir.h"
#include "apps/desktop/native/shell/link_opener.h"
#include "apps/desktop/native/shell/main_window.h"

namespace quorvane::shell {

App::App(const AppConfig& config, std::size_t runtime_threads) : config_(config), runtime_(runtime_threads) {}

App::~App() {
    // Tasks may still hold the mailbox; they finish before the window goes.
    runtime_.stop();
    runtime_.join();
}

void App::emit(std::string_view event, std::string payload_json) {
    if (!mailbox_) return;
    Delivery d;
    d.kind = Delivery::Kind::Event;
    d.event = std::string(event);
    d.text = std::move(payload_json);
    mailbox_->post(std::move(d));
}

void App::spawn(std::function<void()> task) {
    boost::asio::post(runtime_, [task = std::move(task)] {
        // Exceptions stop at the task's edge: a failing task must not take
        // the runtime's thread (and with it the process) down.
        try {
            task();
        } catch (...) {
        }
    });
}

Status<ShellError> App::open_link(const std::string& url) {
    return shell::open_link(url);
}

GtkWindow* App::window() const {
    return window_ ? window_->window() : nullptr;
}
WebKitWebView* App::web_view() const {
    return window_ ? window_->view() : nullptr;
}

void App::close_window() {
    if (window_) window_->close();
}

Builder& Builder::setup(SetupHook hook) {
    setup_ = std::move(hook);
    return *this;
}

Builder& Builder::handler(CommandHandler handler) {
    handler_ = std::move(handler);
    return *this;
}

Builder& Builder::automation(std::shared_ptr<Automation> automation) {
    automation_ = std::move(automation);
    return *this;
}

std::string setup_failure_message(std::string_view error_text) {
    return "Failed to setup app: error encountered during setup hook: " + std::string(error_text);
}

Status<ShellError> Builder::run(Context context) {
    // No arguments: the program reads no command line of its own.
    if (!gtk_init_check(nullptr, nullptr)) {
        return fail(ShellError{"cannot open a display (is DISPLAY set?)"});
    }
    const AppConfig& config = context.config;
    g_set_prgname(config.identifier.c_str());
    g_set_application_name(config.product_name.c_str());

    auto data_dir = QV_TRY(app_data_dir(config.identifier));
    auto cache_dir = QV_TRY(app_cache_dir(config.identifier));
    const WindowPaths paths{data_dir / "webview", cache_dir / "webview"};

    App app(config, std::max(2u, std::thread::hardware_concurrency()));
    app.window_ = std::make_unique<MainWindow>(app, context, paths, handler_, automation_.get());
    app.mailbox_ = app.window_->mailbox();

    struct Start {
        App& app;
        Builder& builder;
        std::optional<ShellError> stop;
    } start{app, *this, std::nullopt};

    // The window first, then the setup hook, both once the loop runs. The
    // page's first calls are handled on this same thread, so none is served
    // before setup has returned.
    g_idle_add_full(
        G_PRIORITY_HIGH,
        [](gpointer data) -> gboolean {
            auto* s = static_cast<Start*>(data);
            s->app.window_->show();
            if (s->builder.setup_) {
                auto ok = s->builder.setup_(s->app);
                if (!ok) {
                    s->stop = ShellError{setup_failure_message(ok.error().message)};
                    gtk_main_quit();
                    return G_SOURCE_REMOVE;
                }
            }
            return G_SOURCE_REMOVE;
        },
        &start, nullptr);
    gtk_main();

    if (start.stop) {
        app.mailbox_->close();
        app.window_.reset();
        return fail(*start.stop);
    }
    // The window was closed. Every database write is committed when its
    // command answers and settings files are replaced whole, so the process
    // ends here without waiting for tasks still on the runtime.
    app.mailbox_->close();
    std::fflush(nullptr);
    std::_Exit(EXIT_SUCCESS);
}

}  // namespace quorvane::shell
