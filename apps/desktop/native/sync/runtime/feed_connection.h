#pragma once
// One connection of the change feed, from opening to its end: a websocket
// client (RFC 6455, TLS for "wss" with the certificate checked against the
// system's roots for the URL's host), with no time-outs and no pings of its
// own, no extensions, and no header in the handshake but the protocol's own.
// Each text message is handed over and dealt with whole before the next one
// is read.

#include <functional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "apps/desktop/native/sync/sync_status.h"

namespace quorvane::sync::runtime {

// What to do with one text message: false when the connection must end
// because its receiver is gone (the attempt then ends LoopGone).
using MessageHandler = std::function<boost::asio::awaitable<bool>(std::string text)>;

// Called once the connection is open, before the first read; false ends the
// attempt as LoopGone.
using OpenHandler = std::function<boost::asio::awaitable<bool>()>;

// Ended, NoFeedEndpoint, Unreachable, Failed, Broken or LoopGone. The URL
// carries the access token and goes nowhere else.
boost::asio::awaitable<FeedOutcome> run_feed_connection(std::string url, OpenHandler on_open,
                                                        MessageHandler on_message);

}  // namespace quorvane::sync::runtime
