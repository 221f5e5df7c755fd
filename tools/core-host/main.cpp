// The headless command host: the real application state (store, HTTP
// executor, script sandbox) and the command dispatcher, driven by JSON
// lines instead of a window. A test and benchmark tool; the desktop program
// itself reads no arguments.

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <boost/asio/thread_pool.hpp>

#include "apps/desktop/native/commands/dispatcher.h"
#include "apps/desktop/native/commands/open_app_state.h"
#include "line_protocol.h"

namespace quorvane::core_host {
namespace {

// One line at a time, whole, from any thread.
class Output {
  public:
    void line(const std::string& text) {
        std::lock_guard lock(mutex_);
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }

  private:
    std::mutex mutex_;
};

class HeadlessHost : public commands::CommandHost {
  public:
    HeadlessHost(std::shared_ptr<commands::AppState> state, Output& out, std::size_t threads)
        : state_(std::move(state)), out_(out), pool_(threads) {}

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

    void join() { pool_.join(); }

  private:
    std::shared_ptr<commands::AppState> state_;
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

int run(const std::string& data_dir) {
    auto state = commands::open_app_state(data_dir, commands::app_executor_options());
    if (!state) {
        std::fprintf(stderr, "core-host: %s\n", state.error().c_str());
        return 1;
    }
    Output out;
    Outstanding outstanding;
    const auto host =
        std::make_shared<HeadlessHost>(*state, out, std::max(2u, std::thread::hardware_concurrency()));

    // Lines are read in bulk, not byte by byte through C's stdio: a line may
    // be tens of megabytes long. Output goes through C's stdio alone.
    std::ios::sync_with_stdio(false);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        std::string id_json, problem;
        auto request = parse_request_line(line, id_json, problem);
        if (!request) {
            out.line(answer_line(id_json, false, commands::Rejection::text(problem).json));
            continue;
        }
        // Interface-thread commands run here, one at a time, in input order,
        // as they do on the desktop's interface thread.
        outstanding.add();
        commands::Responder responder(request->cmd,
                                      [&out, &outstanding, id = request->id_json](bool ok, std::string json) {
                                          out.line(answer_line(id, ok, json));
                                          outstanding.done();
                                      });
        if (!commands::dispatch(host, request->call, responder))
            responder.answer(fail(commands::Rejection::text(commands::command_not_found_text(request->cmd))));
    }
    outstanding.wait_idle();
    host->join();
    return 0;
}

}  // namespace
}  // namespace quorvane::core_host

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: core-host <data directory>\n");
        return 2;
    }
    return quorvane::core_host::run(argv[1]);
}
