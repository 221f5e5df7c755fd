#pragma once
// A loopback HTTP server for tests: listens on an ephemeral port of
// 127.0.0.1, speaks HTTP/1.1 (and HTTP/2 over TLS when asked), records
// every request and answers through routes the test installs.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/text/percent_decode.h"

namespace quorvane::test_server {

using Fields = std::vector<std::pair<std::string, std::string>>;

struct TestRequest {
    std::string protocol;  // "HTTP/1.1" or "HTTP/2"
    std::string method;
    std::string target;  // path and query as sent
    Fields headers;      // names as sent, in order
    std::string body;    // without chunk framing
    std::string raw;     // the bytes received (HTTP/2: head rebuilt as text)

    std::string path() const;                                             // target without the query
    std::optional<std::string> query(std::string_view name) const;        // first value, percent-decoded
    std::vector<std::string> header_values(std::string_view name) const;  // any case
    std::optional<std::string> header(std::string_view name) const;
};

struct TestResponse {
    int status = 200;
    Fields headers;  // content-length is added unless a length or chunked coding is given
    std::string body;
    std::chrono::milliseconds head_delay{0};    // wait before anything is sent
    bool never_answer = false;                  // send nothing; hold the connection until the client closes it
    bool close_unanswered = false;              // close the connection at once, send nothing
    std::size_t chunk_size = 0;                 // > 0: send the body in pieces ...
    std::chrono::milliseconds chunk_delay{0};   // ... with this pause before each
    std::optional<std::size_t> truncate_after;  // close after this many body bytes
    bool close = false;                         // close the connection after answering
    std::string raw_head;  // when set, sent in place of the generated status line and headers
    // HTTP/1.1 without chunked coding: sent after the body this many times
    // over, so that a very long answer needs only a short text.
    std::string repeated;
    std::size_t repeats = 0;
};

using Handler = std::function<TestResponse(const TestRequest&)>;

struct TlsFiles {
    std::string certificate;  // PEM
    std::string key;          // PEM
};

struct ServerOptions {
    std::optional<TlsFiles> tls;
    bool http2 = false;  // offer h2 through ALPN (needs tls)
};

class TestServer {
  public:
    explicit TestServer(ServerOptions options = {});
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    // Routes match the path exactly; "*" answers every other path. Install
    // before the first request.
    void route(std::string path, Handler handler);

    std::uint16_t port() const;
    // "http://127.0.0.1:PORT" + path_and_query (https with TLS).
    std::string url(std::string_view path_and_query = "/") const;
    std::size_t connections() const;       // accepted so far
    std::size_t open_connections() const;  // accepted and not yet closed
    // Waits until at most `n` connections are open or `timeout` passes.
    bool wait_for_open_connections(std::size_t n, std::chrono::milliseconds timeout) const;
    std::vector<TestRequest> requests() const;
    // Waits until `n` requests have been received or `timeout` passes.
    bool wait_for_requests(std::size_t n, std::chrono::milliseconds timeout) const;

    struct State;

  private:
    std::shared_ptr<State> state_;
};

// The routes most tests need, installed on `server`:
//   /echo                 the raw request as the body (text/plain)
//   /status/N             status N, empty body
//   /redirect/N?status=S  a chain: Location /redirect/N-1 (status S, 302 by
//                         default) until /redirect/0 answers "done"
//   /redirect-to?url=U&status=S   one redirect to U
//   /gzip /deflate /br    the text "compressed body text" in that coding
//   /bad-gzip             a gzip-labelled body that is not gzip
//   /bytes/N              N bytes of 'x'
//   /slow-body?ms=T       the head at once, then 10 bytes one every T ms
//   /truncated            declares 100 bytes, sends 10, closes
//   /hang                 never answers
//   /set-cookie?c=V       one Set-Cookie: V per c parameter, body "ok"
//   /cookies              the request's Cookie header values, one a line
void install_standard_routes(TestServer& server);

// Percent-decodes a query component ("+" stays "+").
using text::percent_decode;

}  // namespace quorvane::test_server
