// The headless command host: the real application state (store, HTTP
// executor, script sandbox), the server session and the command dispatcher,
// driven by JSON lines instead of a window. A test and benchmark tool; the
// desktop program itself reads no arguments.
//
//     core-host [--server URL] [--update-feed URL] [--refresh-token R] DATA_DIR
//
// --server stands for the base URL of "server.json" (the file is not
// written); --update-feed for the built-in downloads address; the
// credential store is held in memory, and --refresh-token puts R in it for
// the session's server, as if an earlier run had signed in; then
// synchronisation starts at once, as at a desktop start, and its events are
// output lines like every other event.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <boost/asio/defer.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include "apps/desktop/native/commands/dispatcher.h"
#include "apps/desktop/native/commands/open_app_state.h"
#include "apps/desktop/native/store/data_dir_lock.h"
#include "apps/desktop/native/sync/runtime/sync_handle.h"
#include "core/server/client/memory_token_store.h"
#include "core/server/session/session.h"
#include "core/server/session/settings_file.h"
#include "heap_pages.h"
#include "input_lines.h"
#include "line_protocol.h"

namespace quorvane::core_host {
namespace {

// One line at a time, whole, from any thread.
class Output {
  public:
    void line(std::string_view text) { pieces({text}); }

    // An answer written in its pieces, so that a large result is not
    // copied into a line first.
    void answer(std::string_view id_json, bool ok, std::string_view json) {
        pieces({answer_line_head(id_json, ok), json, "}"});
    }

  private:
    void pieces(std::initializer_list<std::string_view> parts) {
        std::lock_guard lock(mutex_);
        for (std::string_view part : parts)
            std::fwrite(part.data(), 1, part.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }

    std::mutex mutex_;
};

// A pipe of the host's input or output gets a buffer of a megabyte instead
// of 64 KiB: a line of tens of megabytes then crosses in a few dozen steps,
// each side going on while the other drains or fills the buffer, instead of
// waking the other for every 64 KiB. Not a pipe, or a system that allows
// less: it stays as it is.
void widen_pipe(int fd) {
#ifdef F_SETPIPE_SZ
    (void)::fcntl(fd, F_SETPIPE_SZ, 1 << 20);
#else
    (void)fd;
#endif
}

struct Options {
    std::string data_dir;
    std::optional<std::string> server;
    std::optional<std::string> update_feed;
    std::optional<std::string> refresh_token;
};

class HeadlessHost : public commands::CommandHost {
  public:
    HeadlessHost(std::shared_ptr<commands::AppState> state,
                 std::shared_ptr<server::session::ServerSession> session,
                 std::optional<std::string> update_feed, Output& out, std::size_t threads)
        : state_(std::move(state)),
          session_(std::move(session)),
          update_feed_(std::move(update_feed)),
          out_(out),
          pool_(threads) {}

    std::shared_ptr<commands::AppState> app_state() override { return state_; }
    void emit(std::string_view event, std::string payload_json) override {
        out_.line(event_line(event, payload_json));
    }
    boost::asio::any_io_executor runtime() override { return pool_.get_executor(); }
    // Nothing is opened here: the link is reported instead.
    bool open_link(const std::string& url) override {
        out_.line(opened_line(url));
        return true;
    }
    std::shared_ptr<server::session::ServerSession> server_session() override { return session_; }
    std::shared_ptr<sync::runtime::SyncHandle> sync_handle() override { return sync_; }
    std::string update_feed_url() override {
        return update_feed_ ? *update_feed_ : commands::CommandHost::update_feed_url();
    }

    void join() { pool_.join(); }

  private:
    std::shared_ptr<commands::AppState> state_;
    std::shared_ptr<server::session::ServerSession> session_;
    std::shared_ptr<sync::runtime::SyncHandle> sync_ = sync::runtime::new_sync_handle();
    std::optional<std::string> update_feed_;
    Output& out_;
    boost::asio::thread_pool pool_;
};

// Calls still waiting for their answer; end of input waits for none.
class Outstanding {
  public:
    void add() {
        std::lock_guard lock(mutex_);
        ++count_;
    }
    void done() {
        std::lock_guard lock(mutex_);
        if (--count_ == 0) idle_.notify_all();
    }
    void wait_idle() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return count_ == 0; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable idle_;
    std::size_t count_ = 0;
};

// The input, read on a thread of the host's runtime one line at a time, so
// that a task command starts on the thread that read its line and runs there
// as far as its first wait, instead of first waking another thread for it.
// The next line is read once this one has been dispatched: an interface-
// thread command has run (such commands still run one at a time, in input
// order, as they do on the desktop's interface thread), a task has come to
// its first wait or its end. Outstanding itself until the end of input.
class LineReader {
  public:
    LineReader(std::shared_ptr<HeadlessHost> host, Output& out, Outstanding& outstanding)
        : host_(std::move(host)), out_(out), outstanding_(outstanding) {}

    void start() {
        outstanding_.add();
        boost::asio::post(host_->runtime(), [this] { read_line(); });
    }

  private:
    void read_line() {
        // Lines are read in bulk, not byte by byte through C's stdio: a line
        // may be tens of megabytes long. Output goes through C's stdio alone.
        std::optional<std::string> line = input_.next();
        if (!line) return outstanding_.done();
        take(std::move(*line));
        // Deferred, not posted: the same thread reads on once it is free, and
        // no other thread is woken for it.
        boost::asio::defer(host_->runtime(), [this] { read_line(); });
    }

    // The line is the call's: its argument text is cut out of it.
    void take(std::string line) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) return;
        std::string id_json, problem;
        auto request = parse_request_line(std::move(line), id_json, problem);
        if (!request) {
            out_.line(answer_line(id_json, false, commands::Rejection::text(problem).json));
            return;
        }
        outstanding_.add();
        commands::Responder responder(request->cmd, [this, id = request->id_json](bool ok, std::string json) {
            out_.answer(id, ok, json);
            outstanding_.done();
        });
        if (!commands::dispatch(host_, std::move(request->call), responder))
            responder.answer(fail(commands::Rejection::text(commands::command_not_found_text(request->cmd))));
    }

    std::shared_ptr<HeadlessHost> host_;
    Output& out_;
    Outstanding& outstanding_;
    InputLines input_{STDIN_FILENO};
};

// The session as the desktop loads it, but with the server the test chose
// and the credential store in memory.
std::shared_ptr<server::session::ServerSession> load_session(const Options& options) {
    namespace session = server::session;
    const std::filesystem::path path = std::filesystem::path(options.data_dir) / session::kSettingsFile;
    session::ServerSettings settings = session::load_server_settings(path);
    if (options.server) settings.base_url = session::parse_base_url(*options.server).value();
    auto stores = std::make_shared<server::client::MemoryTokenStores>();
    if (options.refresh_token && settings.base_url) stores->put(*settings.base_url, *options.refresh_token);
    return std::make_shared<session::ServerSession>(path, std::move(stores), std::move(settings));
}

int run(const Options& options) {
    // Held until the host ends: a desktop program, or another host, on the
    // same directory would undo this one's saves.
    auto lock = store::lock_data_dir(options.data_dir);
    if (!lock) {
        std::fprintf(stderr, "core-host: %s\n", lock.error().message.c_str());
        return 1;
    }
    auto state = commands::open_app_state(options.data_dir, commands::app_executor_options());
    if (!state) {
        std::fprintf(stderr, "core-host: %s\n", state.error().c_str());
        return 1;
    }
    widen_pipe(STDIN_FILENO);
    widen_pipe(STDOUT_FILENO);
    Output out;
    Outstanding outstanding;
    // One thread more than the tasks have: the line reader's.
    const auto host = std::make_shared<HeadlessHost>(*state, load_session(options), options.update_feed, out,
                                                     std::max(2u, std::thread::hardware_concurrency()) + 1);

    // As the desktop's start-up task does: synchronisation resumes for a
    // session that is signed in (a --refresh-token was given). Here before
    // the first line is read, so that the end of input always finds the
    // tasks it has to stop.
    sync::runtime::start_sync_runtime(*host->server_session(), host, *host->sync_handle());

    LineReader reader(host, out, outstanding);
    reader.start();
    // The end of input, and the answer to every call before it.
    outstanding.wait_idle();
    // The sync tasks would run for ever: the end of input stops them.
    if (sync::runtime::sync_running(*host->sync_handle()))
        sync::runtime::stop_sync(*host->sync_handle(), sync::SyncEventSink(host));
    host->join();
    return 0;
}

}  // namespace
}  // namespace quorvane::core_host

namespace quorvane::core_host {
namespace {

std::optional<Options> parse_options(const std::vector<std::string>& args, std::string& problem) {
    Options options;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::optional<std::string>* target = arg == "--server"          ? &options.server
                                             : arg == "--update-feed"   ? &options.update_feed
                                             : arg == "--refresh-token" ? &options.refresh_token
                                                                        : nullptr;
        if (!target) {
            if (arg.rfind("--", 0) == 0) {
                problem = "unknown option " + arg;
                return std::nullopt;
            }
            positional.push_back(arg);
            continue;
        }
        if (i + 1 == args.size()) {
            problem = arg + " needs a value";
            return std::nullopt;
        }
        *target = args[++i];
    }
    if (positional.size() != 1) {
        problem = "one data directory expected";
        return std::nullopt;
    }
    options.data_dir = positional.front();
    if (options.server && !server::session::parse_base_url(*options.server).ok()) {
        problem = std::string(server::session::kInvalidServerUrl);
        return std::nullopt;
    }
    return options;
}

}  // namespace
}  // namespace quorvane::core_host

int main(int argc, char** argv) {
    quorvane::core_host::restart_with_large_heap_pages(argv);
    std::string problem;
    const auto options =
        quorvane::core_host::parse_options(std::vector<std::string>(argv + 1, argv + argc), problem);
    if (!options) {
        std::fprintf(stderr,
                     "core-host: %s\nusage: core-host [--server URL] [--update-feed URL] [--refresh-token R] "
                     "<data directory>\n",
                     problem.c_str());
        return 2;
    }
    return quorvane::core_host::run(*options);
}
