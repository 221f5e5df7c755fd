#pragma once
// The sync loop: wakes on its 5-second timer and on the command channel,
// reduces what is waiting to one pass per distinct command, runs each pass
// under the pass lock and applies its outcome to the status, telling the
// interface. It ends when the channel closes or the task is aborted.

#include <cstdint>
#include <memory>

#include <boost/asio/awaitable.hpp>

#include "apps/desktop/native/sync/runtime/sync_handle.h"

namespace quorvane::sync::runtime {

inline constexpr async::Clock::duration kTickPeriod = std::chrono::seconds(5);

struct LoopShares {
    Client client;  // the signed-in client of the start; never a newer one
    std::shared_ptr<SyncHost> app;
    std::shared_ptr<SharedStatus> status;
    std::shared_ptr<async::AsyncMutex> pass_lock;
    SyncEventSink sink;
    std::shared_ptr<async::Clock> clock;
    // The status's count of starts and stops when these tasks were started:
    // once synchronisation is stopped or restarted, a pass still finishing
    // reports nothing.
    std::uint64_t stops = 0;
};

// A tick's pass that found nothing to do is not applied, unless the status
// keeps a failed upload, which is then over (worth_applying). While the
// status is offline a tick makes a full pass (unless one began less than
// half a tick before), and its outcome is applied even when it found
// nothing to do, so that the status is right within one tick of the
// server's return. A full pass that fails is followed by a pass for each
// document the feed named in its batch, until one of those fails.
boost::asio::awaitable<void> sync_runtime_loop(LoopShares shares, async::Receiver<SyncCommand> receiver);

}  // namespace quorvane::sync::runtime
