#include "apps/desktop/native/shell/app.h"

#include <gtk/gtk.h>

#include <boost/asio/post.hpp>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

#include "apps/desktop/native/shell/data_dir.h"
#include "apps/desktop/native/shell/dialogs.h"
#include "apps/desktop/native/shell/link_opener.h"
#include "apps/desktop/native/shell/main_window.h"
#include "apps/desktop/native/shell/single_instance.h"

namespace quorvane::shell {
namespace {

// A windowed program has no console to say why it did not start: the text
// goes to standard error and into a message box, which ends the process
// once it is closed.
[[noreturn]] void stop_start(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    MessageDialog dialog;
    dialog.message = text;
    dialog.kind = MessageDialog::Kind::Warning;
    show_message_dialog(nullptr, dialog, [](std::string) { gtk_main_quit(); });
    gtk_main();
    std::_Exit(EXIT_FAILURE);
}

}  // namespace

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

Builder& Builder::data_dir(DataDirHook hook) {
    data_dir_ = std::move(hook);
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

    // Before anything opens the directory's files (the web view's storage,
    // the store). The automation build keeps off the bus: a start that
    // handed over to it would leave its driver without a session.
    std::optional<SingleInstance> instance;
    if (!automation_) {
        instance.emplace(instance_name(config.identifier, data_dir));
        if (instance->owned_elsewhere()) {
            instance->hand_over();
            std::fflush(nullptr);
            std::_Exit(EXIT_SUCCESS);
        }
    }
    if (data_dir_) {
        auto held = data_dir_(data_dir);
        if (!held) stop_start(held.error().message);
    }

    App app(config, std::max(2u, std::thread::hardware_concurrency()));
    app.window_ = std::make_unique<MainWindow>(app, context, paths, handler_, automation_.get());
    app.mailbox_ = app.window_->mailbox();
    if (instance) {
        instance->on_hand_over([&app](const std::string& startup_id) {
            GtkWindow* window = app.window();
            if (!window) return;
            // The later start's launch, not this one's last input, is what
            // the window comes up for; it also ends that launch's feedback.
            if (!startup_id.empty()) gtk_window_set_startup_id(window, startup_id.c_str());
            gtk_window_present(window);
        });
    }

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
