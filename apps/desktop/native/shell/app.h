#pragma once
// The desktop application shell: one window showing the embedded page, the
// command channel, events to the page, managed state and the shared
// runtime. Built with a Builder; App is the handle that the setup hook and
// the commands receive.

#include <boost/asio/thread_pool.hpp>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "apps/desktop/native/shell/automation.h"
#include "apps/desktop/native/shell/channel.h"
#include "apps/desktop/native/shell/context.h"
#include "apps/desktop/native/shell/error.h"
#include "apps/desktop/native/shell/managed_state.h"
#include "core/base/result.h"

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace quorvane::shell {

class MainWindow;
class Mailbox;

struct SetupError {
    std::string message;
};

class App {
  public:
    App(const AppConfig& config, std::size_t runtime_threads);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    const AppConfig& config() const { return config_; }

    template <class T>
    bool manage(std::shared_ptr<T> value) {
        return state_.manage(std::move(value));
    }
    template <class T>
    std::shared_ptr<T> state() const {
        return state_.get<T>();
    }

    // Sends an event to the page; payload_json is the payload as JSON text
    // ("null" for none). Any thread. Events reach the page in the order
    // they were emitted, interleaved in order with the calls' answers.
    void emit(std::string_view event, std::string payload_json);

    // The shared multi-threaded runtime for tasks.
    boost::asio::thread_pool& runtime() { return runtime_; }
    void spawn(std::function<void()> task);

    // The link opener (system default handler; never a shell).
    Status<ShellError> open_link(const std::string& url);

    // Main thread only; null before the window exists.
    GtkWindow* window() const;
    WebKitWebView* web_view() const;
    void close_window();

  private:
    friend class Builder;
    AppConfig config_;
    ManagedState state_;
    boost::asio::thread_pool runtime_;
    std::shared_ptr<Mailbox> mailbox_;
    std::unique_ptr<MainWindow> window_;
};

using SetupHook = std::function<Status<SetupError>(App&)>;
// Takes the data directory for this process (its lock) before anything
// touches it; the error's text is why the start stops.
using DataDirHook = std::function<Status<SetupError>(const std::filesystem::path& data_dir)>;

class Builder {
  public:
    Builder& setup(SetupHook hook);
    Builder& handler(CommandHandler handler);
    // Lets WebDriver drive the window (the automation build only).
    Builder& automation(std::shared_ptr<Automation> automation);
    Builder& data_dir(DataDirHook hook);

    // Opens the display, then claims the data directory: the shipped
    // program hands over to one already running there (by the session bus)
    // and ends; every build then runs the data directory hook, and when
    // that fails ends with its text on standard error and in a message
    // box. Then creates the window, runs the setup hook and the event loop.
    // Returns only when the shell cannot start or setup fails; closing the
    // window ends the process.
    Status<ShellError> run(Context context);

  private:
    SetupHook setup_;
    DataDirHook data_dir_;
    CommandHandler handler_;
    std::shared_ptr<Automation> automation_;
};

// The message the shell stops with when the setup hook fails.
std::string setup_failure_message(std::string_view error_text);

}  // namespace quorvane::shell
