#pragma once
// The command host of benchmarks that call commands in process: the real
// application state, a thread pool as the shared runtime, events dropped
// and links never opened.

#include <boost/asio/thread_pool.hpp>
#include <memory>
#include <string>
#include <string_view>

#include "apps/desktop/native/commands/command_host.h"

namespace quorvane::bench {

class BenchHost : public commands::CommandHost {
  public:
    explicit BenchHost(std::shared_ptr<commands::AppState> state, std::size_t threads = 1)
        : state_(std::move(state)), pool_(threads) {}
    // Joined, not stopped: a task that ended on another thread (the HTTP
    // engine's, after a small exchange) may still be letting go of its
    // hold on the pool when its answer is in, and join() waits for that.
    ~BenchHost() override { pool_.join(); }
    std::shared_ptr<commands::AppState> app_state() override { return state_; }
    void emit(std::string_view, std::string) override {}
    boost::asio::any_io_executor runtime() override { return pool_.get_executor(); }
    bool open_link(const std::string&) override { return true; }

  private:
    std::shared_ptr<commands::AppState> state_;
    boost::asio::thread_pool pool_;
};

}  // namespace quorvane::bench
