#pragma once
// The server on 127.0.0.1: HTTP/1.1 connections and the feed's websocket,
// on one thread. Each request other than a control call is logged and may
// meet a scripted answer before it reaches its route.

#include <cstdint>
#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "core/base/result.h"
#include "feed.h"
#include "request_log.h"
#include "scripts.h"
#include "state.h"

namespace quorvane::vendor_server {

class Server {
  public:
    // Listens on the port (0: one the system picks); the error is the
    // system's text.
    static Result<std::unique_ptr<Server>, std::string> open(boost::asio::io_context& io, std::uint16_t port);

    std::uint16_t port() const;
    void start();

  private:
    Server(boost::asio::io_context& io, boost::asio::ip::tcp::acceptor acceptor);

    boost::asio::awaitable<void> accept_loop();
    boost::asio::awaitable<void> serve(boost::asio::ip::tcp::socket socket);

    boost::asio::io_context& io_;
    boost::asio::ip::tcp::acceptor acceptor_;
    State state_;
    Scripts scripts_;
    RequestLog log_;
    Feed feed_;
    Holds holds_;
};

}  // namespace quorvane::vendor_server
