#pragma once
// The libcurl engine under both clients of an executor: one multi handle
// driven by an I/O thread of its own, a small blocking pool for name
// lookups, and one transfer per HTTP exchange hop. Redirects,
// cookies and every policy live above it, in the executor.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/base/result.h"
#include "core/http/multipart.h"
#include "core/run/prepared_request.h"

struct sockaddr;

namespace quorvane::http::detail {

// One request on the wire: no redirect is followed and no cookie added here.
struct TransferRequest {
    std::string method;
    std::string url;  // without user information or fragment
    // Header lines in the engine's syntax: "name: value", "name;" for an
    // empty value, "name:" to suppress a header the engine would add.
    std::vector<std::string> header_lines;
    std::shared_ptr<const std::string> bytes;  // sent with its length
    std::shared_ptr<MultipartForm> form;       // streamed from disk, read on its file thread
    bool verify_tls = true;
    std::string ca_file;    // extra trusted roots (tests only)
    bool no_proxy = false;  // with the guard on, every connection goes direct
    // Pins the host to addresses already checked, so the engine never looks
    // the name up a second time ("host:port:addr,addr").
    std::vector<std::string> resolve;
    long timeout_ms = 30000;
    long connect_timeout_ms = 30000;
    // A pooled connection idle for longer is not reused.
    long max_idle_seconds = 90;
    // Sent on a connection of its own, closed after it: the engine resends a
    // request whose reused connection closed before any answer, and a
    // request that must not arrive twice can never meet such a connection.
    bool fresh_connection = false;
    // A kept body larger than this, as received or as decoded, ends the
    // transfer (body_over_limit) instead of being held.
    std::optional<std::uint64_t> body_limit;
    // Asked for every socket the engine opens; false refuses it.
    std::function<bool(const sockaddr*)> allow_socket;
    // Whose transfer this is, for cancel_transfers; compared, never read.
    const void* group = nullptr;
};

enum class BodyUse {
    Keep,     // collect the body (up to the cut)
    Discard,  // read and drop it, keeping the connection reusable
    Stop,     // read none of it
};

struct TransferResult {
    int code = 0;              // CURLcode
    std::string error_detail;  // the engine's error buffer
    bool socket_refused = false;
    bool head_done = false;  // the final response's head arrived
    long status = 0;
    run::HeaderList headers;  // lower-case names, raw value bytes
    std::string body;
    bool stopped = false;    // ended on purpose (head only, or the body's cut)
    std::string read_error;  // the request body could not be read
    // Memory ran out while the response was received or decoded; what had
    // arrived of it is gone.
    bool out_of_memory = false;
    // The body passed the request's body_limit; what had arrived is gone.
    bool body_over_limit = false;
    // The final head's Content-Length, when it declared one.
    std::optional<std::uint64_t> declared_length;
    // Ended by cancel_transfers.
    bool cancelled = false;
};

class CurlEngine {
  public:
    using BlockingRunner = std::function<bool(std::function<void()>)>;

    // `blocking` runs blocking jobs; when empty the engine keeps a pool of
    // its own.
    static Result<std::shared_ptr<CurlEngine>, std::string> start(BlockingRunner blocking);
    ~CurlEngine();
    CurlEngine(const CurlEngine&) = delete;
    CurlEngine& operator=(const CurlEngine&) = delete;

    // Runs `task` on the I/O thread.
    void post(std::function<void()> task);
    // Runs `job` on the blocking pool; false when it cannot be run at all.
    bool post_blocking(std::function<void()> job);

    // I/O thread only. A kept body is cut after `body_cut` bytes, without an
    // error. `on_head` decides what happens to the body once the final head
    // is in; `done` receives the outcome.
    void start_transfer(TransferRequest request, std::optional<std::uint64_t> body_cut,
                        std::function<BodyUse(const TransferResult&)> on_head,
                        std::function<void(TransferResult)> done);

    // I/O thread only. `ended` runs on the I/O thread once `deadline` has
    // passed (false), or when cancel_transfers ends `group` first (true),
    // unless end_wait withdraws it before: an exchange waiting for
    // something other than a transfer waits so.
    std::uint64_t start_wait(std::chrono::steady_clock::time_point deadline, const void* group,
                             std::function<void(bool cancelled)> ended);
    void end_wait(std::uint64_t id);

    // From any thread: every transfer of `group` still going ends on the
    // I/O thread, its connection closed, and completes with `cancelled` set;
    // so do its waits.
    void cancel_transfers(const void* group);

    struct Loop;

  private:
    CurlEngine() = default;
    std::shared_ptr<Loop> loop_;
    std::thread io_thread_;
    struct Pool;
    std::unique_ptr<Pool> pool_;
    BlockingRunner blocking_;
};

}  // namespace quorvane::http::detail
