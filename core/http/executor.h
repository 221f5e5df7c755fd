#pragma once
// The HTTP executor: sends one prepared request and captures the response.
// One is built at start-up and shared by every command, run and script.

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "core/base/result.h"
#include "core/base/version.h"
#include "core/http/executor_error.h"
#include "core/http/guarded_resolver.h"
#include "core/http/private_address.h"
#include "core/run/http_response.h"
#include "core/run/prepared_request.h"

namespace quorvane::http {

inline constexpr std::string_view kUserAgent = "Quorvane/" QUORVANE_VERSION;

// Seams for tests; the application leaves every one empty.
struct ExecutorTestHooks {
    std::string ca_file;    // a root trusted besides the system's
    NameResolver resolver;  // replaces the system resolver; names are pinned to its answers
    // Sees the address of every socket about to be opened; false refuses it
    // before any packet is sent.
    std::function<bool(const IpAddress&)> on_connect;
    // Addresses the guard lets through, so that guarded exchanges can reach
    // the loopback test server; every other private address stays refused.
    std::function<bool(const IpAddress&)> guard_exempt;
    // Sees the src of a form-data file before it is opened and before each
    // piece of it is read, on its exchange's file thread; holding it stands
    // for a file that does not answer.
    std::function<void(const std::string& src)> before_file_call;
};

struct ExecutorOptions {
    // A response body is cut after this many bytes, without an error.
    std::optional<std::uint64_t> max_body_bytes;
    // A response body larger than this, counted as received and as decoded,
    // fails the exchange (a Request error whose last cause is
    // body_limit_text) instead of being held; nothing of it is kept. Unlike
    // the cut, this bounds what a peer can make the process hold, however
    // far its body inflates.
    std::optional<std::uint64_t> body_limit_bytes;
    std::uint64_t timeout_ms = 30000;
    bool follow_redirects = true;
    bool verify_tls = true;
    bool block_private_addresses = false;
    bool refuse_local_files = false;
    // The settings below differ from these defaults only for the vendor
    // server's own client.
    bool send_user_agent = true;
    bool keep_cookies = true;
    // The limit for establishing a connection; none: the total time-out.
    std::optional<std::uint64_t> connect_timeout_ms;
    // A pooled connection unused for longer is closed rather than reused.
    std::uint64_t pool_idle_timeout_ms = 90000;
    // False: a 307 or 308 to another origin, which would repeat the method
    // and the body there, fails the exchange, but for an http to https move
    // of the same host made by a GET or HEAD without a body. The other
    // redirects to another origin already drop the body and the credentials.
    bool repeat_requests_across_origins = true;
    // True: every request but a GET or HEAD goes on a connection of its own,
    // closed after it. The engine resends a request whose reused connection
    // closed before any answer; on a fresh connection it cannot, so such a
    // request reaches the server at most once.
    bool fresh_connections_for_writes = false;
    // Runs blocking name lookups (under the guard, or with a test
    // resolver), normally the shared runtime's blocking pool; returns false
    // when it cannot. Empty: the executor keeps a small pool of its own.
    // Form-data files are never opened or read there, but on a thread of
    // their exchange's own.
    std::function<bool(std::function<void()>)> blocking_pool;
    ExecutorTestHooks testing;
};

using ExecuteResult = Result<run::HttpResponse, ExecutorError>;
// Runs on the executor's I/O thread, or on the calling thread for a request
// refused before any I/O (bad method or URL, a guarded literal, a refused or
// blank file field): it must hand its work on, never block.
using ExecuteCallback = std::function<void(ExecuteResult)>;

struct ClientCore;

// Exchanges that can be ended together before they end on their own (a
// script step's, when its time limit passes). Copies share one group.
class ExchangeGroup {
  public:
    struct State;
    ExchangeGroup();
    const std::shared_ptr<State>& state() const { return state_; }

  private:
    std::shared_ptr<State> state_;
};

// One configured client. Copies share its connection pool and the cookie
// store it shares with its sibling.
class HttpClient {
  public:
    HttpClient() = default;
    explicit HttpClient(std::shared_ptr<const ClientCore> core) : core_(std::move(core)) {}
    const std::shared_ptr<const ClientCore>& core() const { return core_; }

  private:
    std::shared_ptr<const ClientCore> core_;
};

struct HttpExecutor {
    std::optional<std::uint64_t> max_body_bytes;
    HttpClient client;           // verifies certificates (unless built with verify_tls off)
    HttpClient insecure_client;  // accepts any certificate
    bool block_private_addresses = false;
    bool refuse_local_files = false;

    // Sends `request` through `client` (verify_tls) or `insecure_client`.
    // Safe from any thread, any number at once; never blocks the caller.
    // With a group, the exchange is one of that group's.
    void execute(run::PreparedRequest request, bool verify_tls, ExecuteCallback done,
                 const ExchangeGroup* group = nullptr) const;
    std::future<ExecuteResult> execute(run::PreparedRequest request, bool verify_tls) const;

    // Ends every exchange of `group` still going, and every one started in
    // it later, at once: its connection is closed and it completes with a
    // Request error whose last cause is kCancelledCauseText. Safe from any
    // thread; never blocks.
    void cancel(const ExchangeGroup& group) const;
};

// A copy of `executor` whose exchanges end after `timeout_ms` (connecting
// included), over the same engine, connection pool and cookie store: a
// quick call beside the ordinary ones needs no I/O thread of its own.
HttpExecutor with_time_limit(const HttpExecutor& executor, std::uint64_t timeout_ms);

inline constexpr std::string_view kCancelledCauseText = "the exchange was cancelled";

// The last cause of the error of a body past `limit` bytes: "response body
// larger than the limit of 1 GiB" (a whole number of GiB or MiB is named so,
// any other limit in bytes).
std::string body_limit_text(std::uint64_t limit);

// Builds both clients over one engine and one empty cookie store.
Result<HttpExecutor, ExecutorError> build_http_clients(ExecutorOptions options);

}  // namespace quorvane::http
