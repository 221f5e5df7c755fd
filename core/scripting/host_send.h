#pragma once
// The host side of qor.sendRequest: reads the request a script built, sends
// it through the HTTP executor and settles the script's promise on the
// script thread.
//
// The executor never blocks its caller and completes on its own I/O thread,
// so every exchange runs there; its result is handed back to the script
// thread's io_context, where the promise is settled while the phase drives
// that context. Each call also waits on a timer for the step's deadline: a
// call still open then is rejected, and its exchange runs on to its end with
// the result dropped.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include "core/http/executor.h"
#include "core/scripting/engine.h"

namespace quorvane::scripting {

class SendHost {
  public:
    SendHost(JSContext* ctx, boost::asio::io_context& io, http::HttpExecutor executor,
             std::chrono::steady_clock::time_point deadline);
    ~SendHost();
    SendHost(const SendHost&) = delete;
    SendHost& operator=(const SendHost&) = delete;

    // The body of __qor_send: a promise of the response JSON text.
    JSValue send(std::string request_text);

    // Calls whose promise has not settled yet.
    std::size_t pending() const { return calls_.size(); }

    // Drops the promise functions of open calls; required before the
    // context goes, as late results are never delivered.
    void release();

    struct Mailbox;
    struct Exchange;

  private:
    struct Call {
        JsValue resolve;
        JsValue reject;
        std::optional<boost::asio::steady_timer> timer;
    };

    void start(std::uint64_t id, const std::string& request_text);
    void arm_deadline(std::uint64_t id);
    void resolve(std::uint64_t id, const std::string& response_json);
    void reject(std::uint64_t id, JSValue error);
    void finish(std::uint64_t id, http::ExecuteResult result);

    JSContext* ctx_;
    boost::asio::io_context& io_;
    http::HttpExecutor executor_;
    std::chrono::steady_clock::time_point deadline_;
    std::shared_ptr<Mailbox> mailbox_;
    std::map<std::uint64_t, Call> calls_;
    std::uint64_t next_id_ = 0;
};

}  // namespace quorvane::scripting
