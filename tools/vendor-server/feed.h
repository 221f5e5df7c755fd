#pragma once
// The change feed: the websocket connections of signed-in clients, the
// messages they are sent, and the three ways a test ends them (a close
// frame, a close frame with the socket closed right after it, or a
// connection reset with no close at all).

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include "core/text/uuid.h"

namespace quorvane::vendor_server {

enum class DropMode { close, close_at_once, reset };

class Feed {
  public:
    using UpgradeRequest = boost::beast::http::request<boost::beast::http::string_body>;

    // Completes the opening handshake of `request` and holds the connection
    // for `user` until either side ends it. Messages from the client are
    // read and dropped.
    boost::asio::awaitable<void> serve(boost::beast::tcp_stream stream, UpgradeRequest request,
                                       text::Uuid user);

    // Queues a message on every connection, or on those of the given users;
    // the number of connections it went to.
    std::size_t send(const std::string& message, bool binary, const std::vector<text::Uuid>* users = nullptr);
    // Ends every connection; how many there were.
    std::size_t drop(DropMode mode);
    std::size_t connections() const { return sessions_.size(); }

  private:
    struct Session;
    static boost::asio::awaitable<void> write_queue(std::shared_ptr<Session> session);
    static void queue(const std::shared_ptr<Session>& session, std::string text, bool binary, bool close);
    static void queue_start(const std::shared_ptr<Session>& session);

    std::vector<std::shared_ptr<Session>> sessions_;
};

}  // namespace quorvane::vendor_server
