#pragma once
// The host side of qor.sendRequest: reads the request a script built, sends
// it through the HTTP executor and settles the script's promise on the
// script thread.
//
// The executor never blocks its caller and completes on its own I/O thread,
// so every exchange runs there; its result is handed back to the script
// thread's io_context, where the promise is settled while the phase drives
// that context. A step has at most kScriptExchangesInFlight exchanges on
// the wire at once, and its other calls wait their turn in the order they
// were made. The step's deadline holds for all of them: a call still open
// then is rejected, and the exchanges still going are cancelled, so that
// none of the step's connections stays open after it.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include "core/http/executor.h"
#include "core/scripting/engine.h"

namespace quorvane::scripting {

// A step's calls go out a few at a time: enough for the parallel requests a
// script has use for, while no flood of calls holds more than this many of
// the shared executor's connections.
inline constexpr std::size_t kScriptExchangesInFlight = 16;

class SendHost {
  public:
    SendHost(JSContext* ctx, boost::asio::io_context& io, http::HttpExecutor executor,
             std::chrono::steady_clock::time_point deadline);
    ~SendHost();
    SendHost(const SendHost&) = delete;
    SendHost& operator=(const SendHost&) = delete;

    // The body of __qor_send: a promise of the response JSON text.
    JSValue send(std::string request_text);

    // Calls whose promise has not settled yet, and exchanges not yet ended
    // (cancelled ones end moments after their call was rejected).
    std::size_t pending() const { return calls_.size() + in_flight_; }

    // Exchanges started and not yet ended; never more than
    // kScriptExchangesInFlight.
    std::size_t in_flight() const { return in_flight_; }

    // Drops the promise functions of open calls and cancels the exchanges
    // still going; required before the context goes, as late results are
    // never delivered.
    void release();

    struct Mailbox;
    struct Exchange;

  private:
    struct Call {
        JsValue resolve;
        JsValue reject;
    };

    void start(std::uint64_t id, const std::string& request_text);
    void send_waiting();
    void launch(std::uint64_t id, run::PreparedRequest request);
    void arm_deadline();
    void expire();
    void resolve(std::uint64_t id, const std::string& response_json);
    void reject(std::uint64_t id, JSValue error);
    void finish(std::uint64_t id, http::ExecuteResult result);
    void interrupted(std::uint64_t id);
    bool expired() const;

    JSContext* ctx_;
    boost::asio::io_context& io_;
    http::HttpExecutor executor_;
    std::chrono::steady_clock::time_point deadline_;
    std::shared_ptr<Mailbox> mailbox_;
    std::map<std::uint64_t, Call> calls_;
    // Read and waiting for a free place, in the order of the calls.
    std::deque<std::pair<std::uint64_t, run::PreparedRequest>> waiting_;
    std::size_t in_flight_ = 0;
    http::ExchangeGroup exchanges_;
    std::optional<boost::asio::steady_timer> deadline_timer_;
    bool deadline_passed_ = false;
    std::uint64_t next_id_ = 0;
};

}  // namespace quorvane::scripting
