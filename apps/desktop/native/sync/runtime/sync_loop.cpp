#include "apps/desktop/native/sync/runtime/sync_loop.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include <boost/asio/experimental/awaitable_operators.hpp>

#include "apps/desktop/native/sync/engine/sync_pass.h"
#include "apps/desktop/native/sync/runtime/pass_outcome.h"
#include "core/text/random.h"

namespace quorvane::sync::runtime {
namespace {

// When both a message and the tick are ready, either may go first, so that
// neither source can starve the other.
bool take_message_first() {
    std::uint8_t coin = 0;
    text::fill_random(&coin, 1);
    return (coin & 1) != 0;
}

// One command's pass, under the pass lock.
boost::asio::awaitable<PassOutcome> run_pass(const LoopShares& shares, const SyncCommand& command) {
    auto held = co_await shares.pass_lock->lock();
    co_return co_await engine::run_sync_command(shares.client, shares.app, command);
}

}  // namespace

boost::asio::awaitable<void> sync_runtime_loop(LoopShares shares, async::Receiver<SyncCommand> receiver) {
    using namespace boost::asio::experimental::awaitable_operators;
    async::PeriodicTimer timer(*shares.clock, kTickPeriod);
    // When the last full pass began: one made a moment ago (the start's, or
    // one the feed asked for) has just asked the server, and the tick that
    // follows it need not ask again.
    std::optional<async::Clock::time_point> last_full;
    for (;;) {
        std::vector<SyncCommand> batch;
        while (batch.empty()) {
            const bool message = receiver.ready();
            const bool tick = timer.due();
            if (message && (!tick || take_message_first())) {
                auto first = receiver.try_receive();
                if (!first) co_return;  // every sender gone, nothing left
                batch.push_back(*first);
            } else if (tick) {
                timer.take();
                batch.push_back(SyncCommand::tick());
            } else {
                co_await (receiver.wait_ready() || shares.clock->wait_until(timer.next()));
            }
        }
        while (auto more = receiver.try_receive())
            batch.push_back(*more);
        // An upload alone never reaches a server thought gone when nothing
        // is dirty, and its empty outcome would not be applied.
        if (passes_in_full(*shares.status) &&
            (!last_full || shares.clock->now() - *last_full >= kTickPeriod / 2))
            std::replace(batch.begin(), batch.end(), SyncCommand::tick(), SyncCommand::full_sync());

        std::vector<SyncCommand> documents = document_commands(batch);
        for (const SyncCommand& command : coalesce_sync_commands(std::move(batch))) {
            if (command.kind == SyncCommand::Kind::FullSync) last_full = shares.clock->now();
            const PassOutcome outcome = co_await run_pass(shares, command);
            if (command.kind == SyncCommand::Kind::Tick && !worth_applying(*shares.status, outcome)) continue;
            apply_pass_outcome(*shares.status, shares.sink, outcome, shares.stops);
            if (command.kind != SyncCommand::Kind::FullSync || outcome.ok()) continue;
            // The full pass stood for the documents the feed named, and failed
            // before it brought them in (an upload it could not make ends it
            // first): each still gets its own pass, as long as they succeed.
            for (const SyncCommand& document : documents) {
                const PassOutcome own = co_await run_pass(shares, document);
                apply_pass_outcome(*shares.status, shares.sink, own, shares.stops);
                if (!own.ok()) break;
            }
        }
    }
}

}  // namespace quorvane::sync::runtime
