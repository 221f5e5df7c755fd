/*
 * Accepts HTTP connections on the loopback address and answers each in its own coroutine. A
 * request is read, logged and offered to the scripts, which may hold, delay, drop or answer it. If
 * no scripted answer came of that, it goes to the websocket feed or to the handler its method and
 * path match. Handlers leave notices in the shared state, and these are passed to the feed before
 * the response is written. Control paths skip the log and the scripts, so a test can always steer
 * the server. The coroutines use the Server's members, so it must outlive them.
 */
#include "server.h"

#include <algorithm>
#include <chrono>
#include <sstream>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "core/text/utf8.h"
#include "route.h"

namespace quorvane::vendor_server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

namespace {

// With this token a failed operation returns its error code as the first tuple element instead of
// throwing.
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);
// 512 MiB. A larger body makes the read fail, and the connection then ends without an answer.
constexpr std::uint64_t max_body_bytes = 512ull << 20;
constexpr std::string_view feed_path = "/api/v1/ws";

using Request = http::request<http::string_body>;

LoggedRequest logged(const Request& req, std::string_view path, std::string_view query) {
    LoggedRequest entry{std::string(req.method_string()),
                        std::string(path),
                        std::string(query),
                        {},
                        text::utf8_lossy(req.body())};
    // Names are lowercased so that lookups in the log need one spelling. Repeated fields are
    // joined: "X-A: 1" and "x-a: 2" become "x-a" with "1, 2".
    for (const auto& field : req) {
        std::string name(field.name_string());
        for (char& c : name)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        auto [it, fresh] = entry.headers.emplace(name, std::string(field.value()));
        if (!fresh) it->second += ", " + std::string(field.value());
    }
    return entry;
}

// The script must have a status, as it is read without a check; serve() sees to that. A content
// type among the headers, in any case, replaces the script's own content_type.
Answer scripted(const Script& script) {
    Answer a{
        .status = *script.status, .content_type = script.content_type, .body = script.body, .headers = {}};
    for (const auto& [name, value] : script.headers) {
        if (beast::iequals(name, "content-type"))
            a.content_type = value;
        else
            a.headers.emplace_back(name, value);
    }
    return a;
}

// Gives an empty view unless the value starts with "Bearer " and its space. The view points into
// the request and must not outlive it.
std::string_view bearer_token(const Request& req) {
    const std::string_view value = req[http::field::authorization];
    constexpr std::string_view scheme = "Bearer ";
    return value.starts_with(scheme) ? value.substr(scheme.size()) : std::string_view();
}

Answer unauthorized() {
    return error_answer(401, "unauthorized", "The access token is missing or not valid.");
}

}  // namespace

// Each step runs only if the ones before it succeeded, so the message is that of the first
// failure. With port 0 the system picks a free port, which port() then reports.
Result<std::unique_ptr<Server>, std::string> Server::open(asio::io_context& io, std::uint16_t port) {
    tcp::acceptor acceptor(io);
    const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), port);
    beast::error_code ec;
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) return fail(ec.message());
    return std::unique_ptr<Server>(new Server(io, std::move(acceptor)));
}

Server::Server(asio::io_context& io, tcp::acceptor acceptor) : io_(io), acceptor_(std::move(acceptor)) {}

std::uint16_t Server::port() const {
    return acceptor_.local_endpoint().port();
}

void Server::start() {
    asio::co_spawn(io_, accept_loop(), asio::detached);
}

asio::awaitable<void> Server::accept_loop() {
    for (;;) {
        auto [ec, socket] = co_await acceptor_.async_accept(use_tuple);
        if (ec) continue;
        asio::co_spawn(io_, serve(std::move(socket)), asio::detached);
    }
}

asio::awaitable<void> Server::serve(tcp::socket socket) {
    beast::tcp_stream stream(std::move(socket));
    // The buffer lives as long as the connection, since a read may already take in bytes of the
    // next request. The parser is new for each message.
    beast::flat_buffer buffer;
    for (;;) {
        http::request_parser<http::string_body> parser;
        parser.body_limit(max_body_bytes);
        // The head is read by itself so that a client waiting for "100 Continue" gets it before
        // the body is awaited. The later read goes on with the same parser.
        auto [head_error, head_bytes] = co_await http::async_read_header(stream, buffer, parser, use_tuple);
        if (head_error) co_return;
        // curl and others wait a while for this before they send a large body.
        if (beast::iequals(parser.get()[http::field::expect], "100-continue")) {
            http::response<http::empty_body> go_on(http::status::continue_, parser.get().version());
            auto [continue_error, continue_bytes] = co_await http::async_write(stream, go_on, use_tuple);
            if (continue_error) co_return;
        }
        auto [read_error, n] = co_await http::async_read(stream, buffer, parser, use_tuple);
        if (read_error) co_return;
        Request req = parser.release();
        const std::string target(req.target());
        // "/a?x=1" gives the path "/a" and the query "x=1". Without a "?" the path is the whole
        // target.
        const std::size_t q = target.find('?');
        const std::string path = target.substr(0, q);
        const std::string query = q == std::string::npos ? std::string() : target.substr(q + 1);
        const std::string method(req.method_string());
        const bool control = path.starts_with("/_control/");

        std::optional<Answer> answer;
        std::optional<Script> script;
        if (!control) {
            log_.add(logged(req, path, query));
            // Taking a script uses up one of its times at once, even if the request is then held
            // or dropped.
            if ((script = scripts_.take(method, path))) {
                if (script->hold) co_await holds_.hold();
                if (script->delay.count() > 0) {
                    asio::steady_timer timer(co_await asio::this_coro::executor, script->delay);
                    co_await timer.async_wait(use_tuple);
                }
                if (script->drop) {
                    beast::error_code ignored;
                    stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
                    stream.socket().close(ignored);
                    co_return;
                }
                // A script without a status leaves the answer unset, so after its hold and delay
                // the request goes on to the real one.
                if (script->status) answer = scripted(*script);
            }
        }
        if (!answer && path == feed_path) {
            if (!beast::websocket::is_upgrade(req)) {
                answer = error_answer(426, "upgradeRequired", "The change feed is a websocket.");
            } else {
                const User* user = state_.bearer(query_value(query, "token").value_or(""));
                if (!user) {
                    answer = unauthorized();
                } else {
                    // The stream and the request are moved into the feed, so this coroutine can do
                    // nothing more with the connection and ends.
                    co_await feed_.serve(std::move(stream), std::move(req), user->id);
                    co_return;
                }
            }
        }
        if (!answer) {
            const RouteMatch match = match_route(method, path);
            const User* user = nullptr;
            // The token is looked up only for routes that need it. Handlers open to anyone get a
            // null user even when a token was sent.
            if (match.route && match.route->access == Access::signed_in)
                user = state_.bearer(bearer_token(req));
            if (!match.route) {
                answer = match.path_known
                             ? error_answer(405, "methodNotAllowed", "This path takes another method.")
                             : error_answer(404, "notFound", "No such path.");
            } else if (match.route->access == Access::signed_in && !user) {
                answer = unauthorized();
            } else {
                // The optional keeps a missing If-Match header apart from an empty one.
                std::optional<std::string_view> if_match;
                if (auto it = req.find(http::field::if_match); it != req.end()) if_match = it->value();
                const Call call{match.params, query, req.body(), if_match, user};
                Context ctx{state_, scripts_, log_, feed_, holds_};
                answer = match.route->handler(ctx, call);
            }
            // The notices are drained after every request that reaches this block, so none waits
            // for a later one. A scripted answer skips the handler and so changes no state.
            for (const Notice& notice : state_.take_notices())
                feed_.send(notice.text, false, &notice.recipients);
        }

        http::response<http::string_body> res;
        res.version(req.version());
        res.result(answer->status);
        if (!answer->content_type.empty()) res.set(http::field::content_type, answer->content_type);
        for (const auto& [name, value] : answer->headers)
            res.set(name, value);
        // How a connection is marked as kept open depends on the HTTP version, so the version must
        // be set before this.
        res.keep_alive(req.keep_alive());
        res.body() = std::move(answer->body);
        // Padding comes before prepare_payload() so that the content length counts it. A body of
        // 10 bytes with pad_to 16 gets six spaces; a longer body stays as it is.
        if (script && script->pad_to && res.body().size() < *script->pad_to)
            res.body().resize(*script->pad_to, ' ');
        res.prepare_payload();
        if (script && script->cut_after) {
            // The whole answer as it would go, sent only up to the cut.
            std::ostringstream whole;
            whole << res;
            const std::string wire = std::move(whole).str();
            // The body is written out as it is, so what precedes it is the head. With a body of
            // 100 bytes and cut_after 40, the head announces 100 but 40 follow; a cut past the end
            // sends the whole body.
            const std::size_t head = wire.size() - res.body().size();
            const std::size_t sent = head + std::min<std::uint64_t>(*script->cut_after, res.body().size());
            co_await asio::async_write(stream, asio::buffer(wire.data(), sent), use_tuple);
            beast::error_code ignored;
            stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
            stream.socket().close(ignored);
            co_return;
        }
        auto [write_error, written] = co_await http::async_write(stream, res, use_tuple);
        // Only the sending side is shut down, so the client sees the end after the full answer.
        // Otherwise the loop waits for the next request on this connection.
        if (write_error || !req.keep_alive()) {
            beast::error_code ignored;
            stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
            co_return;
        }
    }
}

}  // namespace quorvane::vendor_server
