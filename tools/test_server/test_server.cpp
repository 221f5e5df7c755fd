/*
 * Runs a loopback HTTP server in which one thread accepts connections and each connection gets a
 * thread of its own, running serve. serve does the TLS handshake when there is a context, then
 * reads requests until the connection ends. dispatch records a request and runs its route's
 * handler, and over HTTP/1.1 send_response turns the answer into bytes. The threads share State,
 * whose mutex guards what changes and whose condition variable wakes waiting tests and paused
 * answers. The destructor joins these threads, so whatever blocks them must wake on stopping.
 */
#include "tools/test_server/test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "tools/test_server/connection.h"

namespace quorvane::test_server {
namespace {

// ASCII only and free of the locale, which is enough for header names: 'Q' becomes 'q' and '-'
// stays as it is.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

// The result points into the caller's text and must not outlive it. Text of nothing but blanks
// gives an empty view.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

std::string_view reason_for(int status) {
    switch (status) {
        case 100:
            return "Continue";
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 307:
            return "Temporary Redirect";
        case 308:
            return "Permanent Redirect";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Whatever";
    }
}

bool has_field(const Fields& fields, std::string_view name) {
    return std::any_of(fields.begin(), fields.end(), [&](const auto& f) { return iequals(f.first, name); });
}

}  // namespace

std::string TestRequest::path() const {
    return target.substr(0, target.find('?'));
}

// Names are compared as sent and only the value is decoded. With target "/p?x&y=a%20b", x gives an
// empty string, y gives "a b" and z gives nothing.
std::optional<std::string> TestRequest::query(std::string_view name) const {
    const auto q = target.find('?');
    if (q == std::string::npos) return std::nullopt;
    std::string_view rest = std::string_view(target).substr(q + 1);
    while (!rest.empty()) {
        const auto amp = rest.find('&');
        std::string_view pair = rest.substr(0, amp);
        const auto eq = pair.find('=');
        if (pair.substr(0, eq) == name)
            return eq == std::string_view::npos ? "" : percent_decode(pair.substr(eq + 1));
        if (amp == std::string_view::npos) break;
        rest.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

std::vector<std::string> TestRequest::header_values(std::string_view name) const {
    std::vector<std::string> out;
    for (const auto& [n, v] : headers) {
        if (iequals(n, name)) out.push_back(v);
    }
    return out;
}

std::optional<std::string> TestRequest::header(std::string_view name) const {
    auto values = header_values(name);
    if (values.empty()) return std::nullopt;
    return values.front();
}

namespace detail {

// Appends to what the buffer holds, since callers keep unfinished input there. End of stream and
// errors both give false, and serve_http1 then drops the connection.
bool Connection::read_some(std::string& buffer) {
    char chunk[16384];
    if (ssl_ != nullptr) {
        const int n = SSL_read(ssl_, chunk, sizeof chunk);
        if (n <= 0) return false;
        buffer.append(chunk, static_cast<std::size_t>(n));
        return true;
    }
    ssize_t n = 0;
    do {
        n = ::recv(fd_, chunk, sizeof chunk, 0);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(n));
    return true;
}

// Loops because one call may take only part of the bytes. Empty input succeeds without a call, so
// SSL_write is not given a zero length.
bool Connection::write_all(std::string_view bytes) {
    while (!bytes.empty()) {
        if (ssl_ != nullptr) {
            const int n = SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size()));
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        ssize_t n = 0;
        do {
            n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace detail

// What the server's threads share. options, listen_fd, port and ctx are set before the acceptor
// starts and stay as they are while it runs, so they are read without the lock. The members from
// routes to threads are touched under mutex.
struct TestServer::State {
    ServerOptions options;
    int listen_fd = -1;
    std::uint16_t port = 0;
    SSL_CTX* ctx = nullptr;
    mutable std::mutex mutex;
    // Signals new requests, opened and closed connections and stopping alike, so each waiter tests
    // its own predicate after a wake-up.
    mutable std::condition_variable changed;
    std::map<std::string, Handler> routes;
    std::vector<TestRequest> requests;
    std::size_t connections = 0;
    bool stopping = false;
    std::vector<int> open_fds;
    std::vector<std::thread> threads;
    std::thread acceptor;

    // Sleeps up to `d`; false when the server is stopping.
    bool pause(std::chrono::milliseconds d) {
        std::unique_lock lock(mutex);
        // wait_for returns the predicate's value: a full sleep gives true, and a stop ends the
        // sleep early with false.
        return !changed.wait_for(lock, d, [this] { return stopping; });
    }

    // Records the request before the handler runs, so wait_for_requests can return while the
    // answer is still being made.
    TestResponse dispatch(TestRequest request) {
        // The handler is copied out and called without the lock, so a slow one does not hold up
        // other connections and one that calls back into the server does not deadlock. Handlers
        // may therefore run on several threads at once.
        Handler handler;
        {
            std::lock_guard lock(mutex);
            auto it = routes.find(request.path());
            if (it == routes.end()) it = routes.find("*");
            if (it != routes.end()) handler = it->second;
            requests.push_back(request);
        }
        changed.notify_all();
        if (!handler) {
            TestResponse none;
            none.status = 404;
            none.body = "no route";
            return none;
        }
        return handler(request);
    }

    void serve(int fd);
    void serve_http1(detail::Connection& c);
    bool send_response(detail::Connection& c, const TestRequest& request, const TestResponse& response);
};

// True means the connection can take another request; false makes serve_http1 return, and serve
// then closes the socket. head_delay comes first, so it also holds back close_unanswered and
// never_answer.
bool TestServer::State::send_response(detail::Connection& c, const TestRequest& request,
                                      const TestResponse& r) {
    if (r.head_delay.count() > 0 && !pause(r.head_delay)) return false;
    if (r.close_unanswered) return false;
    if (r.never_answer) {
        // Held until the server stops or the client gives up on it.
        std::unique_lock lock(mutex);
        // The condition variable cannot see socket events, so after each 20 ms without a stop a
        // poll that does not wait looks for the client's hang-up.
        while (!changed.wait_for(lock, std::chrono::milliseconds(20), [this] { return stopping; })) {
            pollfd hangup{c.fd(), POLLRDHUP, 0};
            if (::poll(&hangup, 1, 0) > 0) return false;
        }
        return false;
    }
    const bool chunked = std::any_of(r.headers.begin(), r.headers.end(), [](const auto& f) {
        return iequals(f.first, "transfer-encoding") && f.second.find("chunked") != std::string::npos;
    });
    std::string head = r.raw_head;
    if (head.empty()) {
        head = "HTTP/1.1 " + std::to_string(r.status) + " " + std::string(reason_for(r.status)) + "\r\n";
        for (const auto& [n, v] : r.headers)
            head += n + ": " + v + "\r\n";
        // With a 5-byte body and 3 repeated bytes sent 4 times the length is 5 + 3 * 4 = 17.
        // truncate_after is left out of the sum, so the client can tell that the body was cut.
        if (!chunked && !has_field(r.headers, "content-length")) {
            head += "content-length: " + std::to_string(r.body.size() + r.repeated.size() * r.repeats) + "\r\n";
        }
        if (r.close) head += "connection: close\r\n";
        head += "\r\n";
    }
    if (!c.write_all(head)) return false;
    if (request.method == "HEAD") return !r.close;
    std::string_view body = r.body;
    if (r.truncate_after) body = body.substr(0, *r.truncate_after);
    // A 10-byte body with chunk_size 4 goes out as 4, 4 and 2 bytes; without chunk_size it is one
    // piece.
    const std::size_t piece = r.chunk_size > 0 ? r.chunk_size : std::max<std::size_t>(body.size(), 1);
    for (std::size_t at = 0; at < body.size(); at += piece) {
        if (r.chunk_delay.count() > 0 && !pause(r.chunk_delay)) return false;
        std::string_view part = body.substr(at, piece);
        std::string framed = chunked ? [&] {
            char size[32];
            // Chunk sizes are hexadecimal: a 26-byte piece starts with "1a".
            std::snprintf(size, sizeof size, "%zx\r\n", part.size());
            return std::string(size) + std::string(part) + "\r\n";
        }()
                                     : std::string(part);
        if (!c.write_all(framed)) return false;
    }
    // Leaving here skips the final chunk as well, so a chunked answer also ends short for the
    // client.
    if (r.truncate_after) return false;
    for (std::size_t i = 0; i < r.repeats; ++i) {
        if (!c.write_all(r.repeated)) return false;
    }
    if (chunked && !c.write_all("0\r\n\r\n")) return false;
    return !r.close;
}

// buffer outlives each request because one read may bring the start of the next. Positions in it
// are kept as offsets, which stay valid when read_some makes the string grow.
void TestServer::State::serve_http1(detail::Connection& c) {
    std::string buffer;
    for (;;) {
        std::size_t head_end;
        while ((head_end = buffer.find("\r\n\r\n")) == std::string::npos) {
            if (!c.read_some(buffer)) return;
        }
        TestRequest request;
        request.protocol = "HTTP/1.1";
        // These views point into buffer, so the fields are copied out before the next read_some
        // can move it.
        std::string_view head = std::string_view(buffer).substr(0, head_end);
        const auto line_end = head.find("\r\n");
        std::string_view line = head.substr(0, line_end);
        const auto sp1 = line.find(' ');
        // For "GET /a HTTP/1.1" sp1 is 3 and sp2 is 6, so the target is the 6 - 3 - 1 = 2
        // characters between them. A line with fewer than two spaces ends the connection.
        const auto sp2 = line.rfind(' ');
        if (sp1 == std::string_view::npos || sp2 == sp1) return;
        request.method = std::string(line.substr(0, sp1));
        request.target = std::string(line.substr(sp1 + 1, sp2 - sp1 - 1));
        std::string_view rest =
            line_end == std::string_view::npos ? std::string_view{} : head.substr(line_end + 2);
        while (!rest.empty()) {
            const auto end = rest.find("\r\n");
            std::string_view field = rest.substr(0, end);
            const auto colon = field.find(':');
            if (colon != std::string_view::npos) {
                request.headers.emplace_back(std::string(field.substr(0, colon)),
                                             std::string(trim(field.substr(colon + 1))));
            }
            if (end == std::string_view::npos) break;
            rest.remove_prefix(end + 2);
        }
        std::size_t consumed = head_end + 4;
        // Such a client may hold the body back until it gets this interim reply, so the reply must
        // go out before the body is read.
        if (auto expect = request.header("expect"); expect && iequals(*expect, "100-continue")) {
            if (!c.write_all("HTTP/1.1 100 Continue\r\n\r\n")) return;
        }
        const auto te = request.header("transfer-encoding");
        if (te && te->find("chunked") != std::string::npos) {
            for (;;) {
                std::size_t size_end;
                while ((size_end = buffer.find("\r\n", consumed)) == std::string::npos) {
                    if (!c.read_some(buffer)) return;
                }
                const std::size_t size =
                    std::stoul(buffer.substr(consumed, size_end - consumed), nullptr, 16);
                consumed = size_end + 2;
                if (size == 0) {
                    std::size_t trailer_end;
                    while ((trailer_end = buffer.find("\r\n", consumed)) == std::string::npos) {
                        if (!c.read_some(buffer)) return;
                    }
                    // Trailer lines, if any, until the empty one.
                    while (trailer_end != consumed) {
                        consumed = trailer_end + 2;
                        while ((trailer_end = buffer.find("\r\n", consumed)) == std::string::npos) {
                            if (!c.read_some(buffer)) return;
                        }
                    }
                    consumed += 2;
                    break;
                }
                // The data has a CRLF of its own: for a chunk of size 5, 7 bytes must follow the
                // size line, of which 5 go to the body.
                while (buffer.size() < consumed + size + 2) {
                    if (!c.read_some(buffer)) return;
                }
                request.body.append(buffer, consumed, size);
                consumed += size + 2;
            }
        } else if (auto length = request.header("content-length")) {
            const std::size_t n = std::stoul(*length);
            while (buffer.size() < consumed + n) {
                if (!c.read_some(buffer)) return;
            }
            request.body = buffer.substr(consumed, n);
            consumed += n;
        }
        // raw keeps the chunk framing that body lacks. What stays in buffer after the erase
        // belongs to the next request.
        request.raw = buffer.substr(0, consumed);
        buffer.erase(0, consumed);
        const bool client_closes = [&] {
            auto connection = request.header("connection");
            return connection && iequals(*connection, "close");
        }();
        TestResponse response = dispatch(request);
        if (!send_response(c, request, response) || client_closes) return;
    }
}

// Owns the socket and the SSL object for the length of the connection. A failed handshake skips
// the requests but still frees the one and closes the other.
void TestServer::State::serve(int fd) {
    // TLS writes to a client that has gone must fail, not raise SIGPIPE.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    SSL* ssl = nullptr;
    bool h2 = false;
    if (ctx != nullptr) {
        ssl = SSL_new(ctx);
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) == 1) {
            const unsigned char* alpn = nullptr;
            unsigned int alpn_length = 0;
            SSL_get0_alpn_selected(ssl, &alpn, &alpn_length);
            h2 = alpn_length == 2 && std::memcmp(alpn, "h2", 2) == 0;
            detail::Connection c(fd, ssl);
            if (h2) {
                detail::serve_http2(c, [this](TestRequest r) { return dispatch(std::move(r)); });
            } else {
                serve_http1(c);
            }
            SSL_shutdown(ssl);
        }
        SSL_free(ssl);
    } else {
        detail::Connection c(fd, nullptr);
        serve_http1(c);
    }
    {
        // Removing and closing under one lock keeps the destructor from shutting down a descriptor
        // number that the system has already given to another socket.
        std::lock_guard lock(mutex);
        open_fds.erase(std::remove(open_fds.begin(), open_fds.end(), fd), open_fds.end());
        ::close(fd);
    }
    changed.notify_all();
}

namespace {

// Tries h2 first and HTTP/1.1 next, so the server's order decides. arg is only a flag, non-null
// when h2 is on offer. Without a match NOACK lets the handshake go on with no protocol chosen, and
// serve then speaks HTTP/1.1.
int select_alpn(SSL*, const unsigned char** out, unsigned char* outlen, const unsigned char* in,
                unsigned int inlen, void* arg) {
    const bool offer_h2 = arg != nullptr;
    static const unsigned char kH2[] = {2, 'h', '2'};
    static const unsigned char kHttp11[] = {8, 'h', 't', 't', 'p', '/', '1', '.', '1'};
    unsigned char* selected = nullptr;
    if (offer_h2 &&
        SSL_select_next_proto(&selected, outlen, kH2, sizeof kH2, in, inlen) == OPENSSL_NPN_NEGOTIATED) {
        *out = selected;
        return SSL_TLSEXT_ERR_OK;
    }
    if (SSL_select_next_proto(&selected, outlen, kHttp11, sizeof kHttp11, in, inlen) ==
        OPENSSL_NPN_NEGOTIATED) {
        *out = selected;
        return SSL_TLSEXT_ERR_OK;
    }
    return SSL_TLSEXT_ERR_NOACK;
}

}  // namespace

TestServer::TestServer(ServerOptions options) : state_(std::make_shared<State>()) {
    State& s = *state_;
    s.options = std::move(options);
    if (s.options.tls) {
        s.ctx = SSL_CTX_new(TLS_server_method());
        if (s.ctx == nullptr ||
            SSL_CTX_use_certificate_chain_file(s.ctx, s.options.tls->certificate.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(s.ctx, s.options.tls->key.c_str(), SSL_FILETYPE_PEM) != 1) {
            throw std::runtime_error("test server: cannot load the TLS certificate");
        }
        SSL_CTX_set_alpn_select_cb(s.ctx, select_alpn, s.options.http2 ? s.ctx : nullptr);
    }
    s.listen_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname reads back below.
    address.sin_port = 0;
    int one = 1;
    ::setsockopt(s.listen_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(s.listen_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(s.listen_fd, 128) != 0) {
        throw std::runtime_error(std::string("test server: cannot listen: ") + std::strerror(errno));
    }
    socklen_t length = sizeof address;
    ::getsockname(s.listen_fd, reinterpret_cast<sockaddr*>(&address), &length);
    s.port = ntohs(address.sin_port);
    // A raw pointer is enough because the destructor joins the acceptor and the connection threads
    // before it lets go of state_.
    State* raw = state_.get();
    s.acceptor = std::thread([raw] {
        for (;;) {
            const int fd = ::accept4(raw->listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
            // stopping is tested and the socket listed under one lock, so the destructor either
            // finds the socket in open_fds or leaves this loop to close it.
            std::lock_guard lock(raw->mutex);
            if (raw->stopping) {
                if (fd >= 0) ::close(fd);
                return;
            }
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                return;
            }
            // With Nagle's algorithm off small pieces are sent at once, so the pauses between them
            // reach the client.
            int flag = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &flag, sizeof flag);
            ++raw->connections;
            raw->open_fds.push_back(fd);
            raw->threads.emplace_back([raw, fd] { raw->serve(fd); });
            raw->changed.notify_all();
        }
    });
}

// Shutting the sockets down wakes blocked reads and accept4, and the notification wakes pauses.
// The acceptor is joined first so that no thread is added after the swap below.
TestServer::~TestServer() {
    State& s = *state_;
    {
        std::lock_guard lock(s.mutex);
        s.stopping = true;
        for (int fd : s.open_fds)
            ::shutdown(fd, SHUT_RDWR);
    }
    s.changed.notify_all();
    ::shutdown(s.listen_fd, SHUT_RDWR);
    s.acceptor.join();
    // The threads are joined without the lock, since serve needs the mutex to finish.
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(s.mutex);
        threads.swap(s.threads);
    }
    for (auto& t : threads)
        t.join();
    ::close(s.listen_fd);
    if (s.ctx != nullptr) SSL_CTX_free(s.ctx);
}

void TestServer::route(std::string path, Handler handler) {
    std::lock_guard lock(state_->mutex);
    state_->routes[std::move(path)] = std::move(handler);
}

std::uint16_t TestServer::port() const {
    return state_->port;
}

std::string TestServer::url(std::string_view path_and_query) const {
    return std::string(state_->ctx != nullptr ? "https" : "http") +
           "://127.0.0.1:" + std::to_string(state_->port) + std::string(path_and_query);
}

std::size_t TestServer::connections() const {
    std::lock_guard lock(state_->mutex);
    return state_->connections;
}

std::size_t TestServer::open_connections() const {
    std::lock_guard lock(state_->mutex);
    return state_->open_fds.size();
}

// Gives false when the timeout passes first. A connection the acceptor has not picked up yet is
// not counted.
bool TestServer::wait_for_open_connections(std::size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, timeout, [&] { return state_->open_fds.size() <= n; });
}

std::vector<TestRequest> TestServer::requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}

// Counts from the server's start, not from this call, so a test that waits twice must pass the
// running total.
bool TestServer::wait_for_requests(std::size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, timeout, [&] { return state_->requests.size() >= n; });
}

}  // namespace quorvane::test_server
