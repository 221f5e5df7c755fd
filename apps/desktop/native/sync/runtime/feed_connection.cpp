/*
 * Carries one websocket connection from URL to end and reduces whatever happens to a FeedOutcome;
 * retrying is left to the caller. feed_target splits the URL, run_feed_connection resolves,
 * connects and, for wss, completes TLS, and speak then does the upgrade and the read loop on
 * either kind of stream. Failures before the upgrade request count as Unreachable, apart from a
 * URL or server name that cannot be used, which is Failed. The handlers are awaited in between
 * reads, and a false from either ends the connection as LoopGone.
 */
#include "apps/desktop/native/sync/runtime/feed_connection.h"

#include <openssl/ssl.h>

#include <optional>
#include <variant>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "core/url/url.h"

namespace quorvane::sync::runtime {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;
using boost::system::error_code;

// Makes an awaited operation return its error code as the first tuple element instead of throwing,
// which is why the calls below unpack their results.
constexpr auto checked = asio::as_tuple(asio::use_awaitable);

struct Target {
    bool tls = false;
    std::string host;         // for resolving: an IPv6 address without brackets
    std::string port;         // explicit, or 80 / 443
    std::string host_header;  // "host" or "host:port"
    std::string server_name;  // for SNI and the certificate check; empty for an IP address
    std::string path_and_query;
};

std::optional<Target> feed_target(std::string_view text) {
    auto url = url::parse_url(text);
    if (!url || (url->scheme != "ws" && url->scheme != "wss")) return std::nullopt;
    if (url->host_kind != url::HostKind::Domain && url->host_kind != url::HostKind::Ipv4 &&
        url->host_kind != url::HostKind::Ipv6)
        return std::nullopt;
    Target target;
    target.tls = url->scheme == "wss";
    target.host = url->host;
    // Strips the brackets that the resolver does not take: "[::1]" has five characters, and
    // substr(1, 3) leaves "::1".
    if (url->host_kind == url::HostKind::Ipv6) target.host = target.host.substr(1, target.host.size() - 2);
    target.port = std::to_string(url->port_or_default());
    target.host_header = url->host_and_port();
    if (url->host_kind == url::HostKind::Domain) target.server_name = url->host;
    // The request line of the upgrade needs a target, so an empty path is sent as "/".
    target.path_and_query = url->path.empty() ? "/" : url->path;
    if (url->query) target.path_and_query += "?" + *url->query;
    return target;
}

// The handshake failed: below the websocket protocol the feed is
// unreachable; an answer that is no upgrade, or one that breaks the
// protocol, is a failure of its own.
FeedOutcome handshake_outcome(const error_code& ec, const websocket::response_type& response) {
    // The server did answer with HTTP here, so the response holds its status. A 404 is kept apart
    // because next_feed_delay goes straight to the longest wait for it.
    if (ec == websocket::error::upgrade_declined)
        return response.result_int() == 404 ? FeedOutcome::NoFeedEndpoint : FeedOutcome::Failed;
    // These cover a refused or reset connection, a TLS error and a peer that closes before
    // answering.
    if (ec == beast::http::error::end_of_stream || ec.category() == asio::error::get_system_category() ||
        ec.category() == asio::error::get_misc_category() ||
        ec.category() == asio::error::get_ssl_category() ||
        ec.category() == asio::ssl::error::get_stream_category())
        return FeedOutcome::Unreachable;
    return FeedOutcome::Failed;
}

// Endings that count as the server finishing: a completed close, end of file, or a TLS stream
// closed without its shutdown alert. Other read errors, such as a reset, become Broken unless a
// close frame came first.
bool stream_ended(const error_code& ec) {
    return ec == websocket::error::closed || ec == asio::error::eof ||
           ec == beast::http::error::end_of_stream || ec == asio::ssl::error::stream_truncated;
}

// The protocol's own headers and nothing more.
void decorate(websocket::request_type& request) {
    request.set(beast::http::field::connection, "Upgrade");
    request.erase(beast::http::field::user_agent);
}

// Expects a stream whose transport is connected, TLS included. The references stay valid because
// run_feed_connection owns what they refer to and awaits this coroutine to its end.
template <class Stream>
asio::awaitable<FeedOutcome> speak(websocket::stream<Stream, false>& ws, const Target& target,
                                   OpenHandler& on_open, MessageHandler& on_message) {
    // No handshake limit, no idle limit and no pings from this side, so a feed without news is not
    // closed by us. Like the decorator, it is set before the handshake so that it applies to it.
    ws.set_option(websocket::stream_base::timeout{websocket::stream_base::none(),
                                                  websocket::stream_base::none(), false});
    ws.set_option(websocket::stream_base::decorator(decorate));
    websocket::response_type response;
    auto [handshake_ec] =
        co_await ws.async_handshake(response, target.host_header, target.path_and_query, checked);
    if (handshake_ec) co_return handshake_outcome(handshake_ec, response);

    // Runs before the first read, so what the handler queues comes ahead of any notice from this
    // connection.
    if (!co_await on_open()) co_return FeedOutcome::LoopGone;
    // The server's close frame ends the feed however the reply to it fares:
    // a server that closes its socket right after the frame makes the reply
    // (or the teardown after it) fail, and that is no broken connection.
    bool close_received = false;
    // Called from within async_read, which is awaited in this same coroutine, so the captured
    // local is alive whenever it runs.
    ws.control_callback([&close_received](websocket::frame_type kind, beast::string_view) {
        if (kind == websocket::frame_type::close) close_received = true;
    });
    beast::flat_buffer buffer;
    for (;;) {
        // Completes with one whole message, its fragments already joined.
        auto [read_ec, size] = co_await ws.async_read(buffer, checked);
        (void)size;
        // With a close frame seen, even a connection reset gives Ended and a 1 s wait; without it
        // the same error gives Broken and a doubled wait.
        if (read_ec)
            co_return close_received || stream_ended(read_ec) ? FeedOutcome::Ended : FeedOutcome::Broken;
        if (ws.got_text()) {
            // The text is copied out before the buffer is emptied; left in place, it would stand
            // in front of the next message.
            std::string text = beast::buffers_to_string(buffer.data());
            buffer.consume(buffer.size());
            // The next read starts only after the handler is done, which keeps notices in order.
            if (!co_await on_message(std::move(text))) co_return FeedOutcome::LoopGone;
        } else {
            buffer.consume(buffer.size());  // binary messages carry nothing for us
        }
    }
}

}  // namespace

asio::awaitable<FeedOutcome> run_feed_connection(std::string url, OpenHandler on_open,
                                                 MessageHandler on_message) {
    const std::optional<Target> target = feed_target(url);
    if (!target) co_return FeedOutcome::Failed;
    const auto executor = co_await asio::this_coro::executor;

    tcp::resolver resolver(executor);
    auto [resolve_ec, endpoints] = co_await resolver.async_resolve(target->host, target->port, checked);
    if (resolve_ec) co_return FeedOutcome::Unreachable;

    if (!target->tls) {
        // The false template argument leaves out permessage-deflate, so compression is not
        // offered.
        websocket::stream<tcp::socket, false> ws(executor);
        auto [connect_ec, endpoint] = co_await asio::async_connect(ws.next_layer(), endpoints, checked);
        (void)endpoint;
        if (connect_ec) co_return FeedOutcome::Unreachable;
        co_return co_await speak(ws, *target, on_open, on_message);
    }

    // Declared before the stream that uses it, so it is destroyed after it.
    asio::ssl::context context(asio::ssl::context::tls_client);
    context.set_default_verify_paths();
    context.set_verify_mode(asio::ssl::verify_peer);
    websocket::stream<asio::ssl::stream<tcp::socket>, false> ws(executor, context);
    auto& tls = ws.next_layer();
    // SNI carries DNS names and not IP addresses, so it is skipped for those. It must be set
    // before the TLS handshake, whose first message contains it.
    if (!target->server_name.empty()) {
        if (SSL_set_tlsext_host_name(tls.native_handle(), target->server_name.c_str()) != 1)
            co_return FeedOutcome::Failed;
    }
    // The certificate must name the URL's host (an IP address included).
    tls.set_verify_callback(
        asio::ssl::host_name_verification(target->server_name.empty() ? target->host : target->server_name));
    // The stream is websocket over TLS over TCP; the connect goes to the TCP socket at the bottom
    // and tries the resolved endpoints in turn.
    auto [connect_ec, endpoint] =
        co_await asio::async_connect(beast::get_lowest_layer(ws), endpoints, checked);
    (void)endpoint;
    if (connect_ec) co_return FeedOutcome::Unreachable;
    auto [tls_ec] = co_await tls.async_handshake(asio::ssl::stream_base::client, checked);
    // A certificate that does not verify or names another host ends here too, and so shows as
    // Unreachable.
    if (tls_ec) co_return FeedOutcome::Unreachable;
    co_return co_await speak(ws, *target, on_open, on_message);
}

}  // namespace quorvane::sync::runtime
