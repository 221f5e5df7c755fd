#pragma once
// The change feed: while synchronisation runs, one task keeps a websocket
// open to the server's feed, turns its notices into commands for the sync
// loop and "suites://changed" events, reports a feed it cannot reach in the
// status, and reconnects after every loss, waiting 1 s after a closed
// connection, 60 s after a 404 handshake, and otherwise twice as long as the
// time before (1, 2, 4, ... at most 60 s). A pass that finds the server back
// after an outage ends the wait at once (SharedStatus::feed_rest), once
// between two connections that opened.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "apps/desktop/native/sync/runtime/sync_handle.h"

namespace quorvane::sync::runtime {

struct FeedShares {
    SyncEventSink sink;
    Client client;
    std::shared_ptr<SharedStatus> status;
    std::shared_ptr<async::Clock> clock;
    // How often synchronisation had been started or stopped when the feed
    // started.
    std::uint64_t stops = 0;
};

boost::asio::awaitable<void> sync_websocket_task(FeedShares shares, async::Sender<SyncCommand> sender);

// The feed's URL with a fresh access token (one the server has not seen
// before, unless another caller renewed it meanwhile).
boost::asio::awaitable<Result<std::string, server::ServerError>> change_feed_url(Client client);

// What a text message asks for: a suite event, or a command for the loop;
// none for anything else.
std::optional<SuitesChanged> parse_suites_changed(std::string_view text);
std::optional<SyncCommand> parse_feed_message(std::string_view text);

// The wait after an attempt that ended with `outcome`, given the one before.
async::Clock::duration next_feed_delay(FeedOutcome outcome, async::Clock::duration previous);

}  // namespace quorvane::sync::runtime
