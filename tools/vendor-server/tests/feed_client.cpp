#include "feed_client.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

namespace quorvane::vendor_server::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;

struct FeedClient::Impl {
    asio::io_context io;
    websocket::stream<tcp::socket> ws{io};
};

FeedClient::FeedClient(std::uint16_t port, const std::string& token) : impl_(std::make_unique<Impl>()) {
    auto& socket = impl_->ws.next_layer();
    socket.connect(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port));
    // A safety net for a test that waits for a message that never comes.
    const timeval limit{10, 0};
    setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    websocket::response_type res;
    beast::error_code ec;
    impl_->ws.handshake(res, "127.0.0.1:" + std::to_string(port), "/api/v1/ws?token=" + token, ec);
    status_ = res.result_int();
}

FeedClient::~FeedClient() = default;

FeedClient::Event FeedClient::next() {
    beast::flat_buffer buffer;
    beast::error_code ec;
    impl_->ws.read(buffer, ec);
    if (!ec) return Event{beast::buffers_to_string(buffer.data()), true, impl_->ws.got_binary()};
    // A close frame that came is the ending, also when the reply to it
    // failed because the server was gone by then.
    if (ec == websocket::error::closed || impl_->ws.reason().code != websocket::close_code::none)
        return Event{"close " + std::to_string(impl_->ws.reason().code), false, false};
    if (ec == asio::error::connection_reset) return Event{"reset", false, false};
    return Event{"error: " + ec.message(), false, false};
}

}  // namespace quorvane::vendor_server::testing
