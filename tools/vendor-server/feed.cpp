#include "feed.h"

#include <algorithm>
#include <chrono>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>

namespace quorvane::vendor_server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;

namespace {
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);
}

struct Feed::Session {
    Session(beast::tcp_stream stream, text::Uuid owner) : ws(std::move(stream)), user(owner) {}

    struct Outgoing {
        std::string text;
        bool binary = false;
        bool close = false;
    };

    websocket::stream<beast::tcp_stream> ws;
    text::Uuid user;
    std::deque<Outgoing> outgoing;
    bool writing = false;
    bool ended = false;
};

asio::awaitable<void> Feed::serve(beast::tcp_stream stream, UpgradeRequest request, text::Uuid user) {
    // The feed's clients keep silent connections open for as long as they
    // like: no idle limit and no pings from this side either.
    stream.expires_never();
    auto session = std::make_shared<Session>(std::move(stream), user);
    session->ws.set_option(
        websocket::stream_base::timeout{std::chrono::seconds(30), websocket::stream_base::none(), false});
    // Counted from the start, so that a client that has seen its handshake
    // answered gets every message sent after that; they wait in its queue
    // until the handshake is written.
    session->writing = true;
    sessions_.push_back(session);
    auto [accept_error] = co_await session->ws.async_accept(request, use_tuple);
    if (accept_error) {
        session->ended = true;
        std::erase(sessions_, session);
        co_return;
    }
    session->writing = false;
    if (!session->outgoing.empty()) queue_start(session);
    beast::flat_buffer buffer;
    for (;;) {
        auto [read_error, n] = co_await session->ws.async_read(buffer, use_tuple);
        if (read_error) break;
        buffer.consume(n);
    }
    session->ended = true;
    std::erase(sessions_, session);
}

void Feed::queue(const std::shared_ptr<Session>& session, std::string text, bool binary, bool close) {
    session->outgoing.push_back(Session::Outgoing{std::move(text), binary, close});
    if (!session->writing) queue_start(session);
}

void Feed::queue_start(const std::shared_ptr<Session>& session) {
    session->writing = true;
    asio::co_spawn(session->ws.get_executor(), write_queue(session), asio::detached);
}

// One write at a time per connection, in the order queued.
asio::awaitable<void> Feed::write_queue(std::shared_ptr<Session> session) {
    while (!session->outgoing.empty() && !session->ended) {
        Session::Outgoing next = std::move(session->outgoing.front());
        session->outgoing.pop_front();
        if (next.close) {
            session->ended = true;
            co_await session->ws.async_close(websocket::close_code::normal, use_tuple);
            break;
        }
        session->ws.binary(next.binary);
        auto [error, n] = co_await session->ws.async_write(asio::buffer(next.text), use_tuple);
        if (error) session->ended = true;
    }
    session->writing = false;
}

std::size_t Feed::send(const std::string& message, bool binary, const std::vector<text::Uuid>* users) {
    std::size_t sent = 0;
    for (const auto& session : sessions_) {
        if (users && std::find(users->begin(), users->end(), session->user) == users->end()) continue;
        queue(session, message, binary, false);
        ++sent;
    }
    return sent;
}

std::size_t Feed::drop(DropMode mode) {
    const std::size_t count = sessions_.size();
    for (const auto& session : std::exchange(sessions_, {})) {
        if (mode == DropMode::close) {
            queue(session, {}, false, true);
            continue;
        }
        session->ended = true;
        beast::error_code ignored;
        auto& socket = beast::get_lowest_layer(session->ws).socket();
        if (mode == DropMode::close_at_once) {
            // A close frame with code 1000, and the socket gone before the
            // client can answer it: the client's reply meets a closed peer.
            static constexpr unsigned char kCloseFrame[] = {0x88, 0x02, 0x03, 0xE8};
            asio::write(socket, asio::buffer(kCloseFrame), ignored);
            socket.close(ignored);
            continue;
        }
        // A zero linger turns the close into a reset: the client's next
        // read fails without having seen a close frame.
        socket.set_option(asio::socket_base::linger(true, 0), ignored);
        socket.close(ignored);
    }
    return count;
}

}  // namespace quorvane::vendor_server
