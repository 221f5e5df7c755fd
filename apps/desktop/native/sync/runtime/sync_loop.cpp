#include "apps/desktop/native/sync/runtime/sync_loop.h"

#include <cstdint>
#include <vector>

#include <boost/asio/experimental/awaitable_operators.hpp>

#include "apps/desktop/native/sync/engine/sync_pass.h"
#include "core/text/random.h"

// Asio allocates coroutine frames with aligned_alloc and releases them with
// free; g++ 12 pairs the inlined allocation with the frame's sized operator
// delete and reports a mismatch that is not there.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace quorvane::sync::runtime {
namespace {

// When both a message and the tick are ready, either may go first, so that
// neither source can starve the other.
bool take_message_first() {
    std::uint8_t coin = 0;
    text::fill_random(&coin, 1);
    return (coin & 1) != 0;
}

}  // namespace

void apply_pass_outcome(SharedStatus& shared, const SyncEventSink& sink, const PassOutcome& outcome,
                        std::uint64_t stops) {
    std::optional<SyncStatus> changed_status;
    bool documents_changed = false;
    {
        std::lock_guard lock(shared.mutex);
        if (shared.stops != stops) return;
        const SyncStatus before = shared.status;
        documents_changed = apply_sync_error(shared.status, outcome, text::now_utc());
        if (!(shared.status == before)) changed_status = shared.status;
    }
    if (changed_status) sink(StatusChanged{std::move(*changed_status)});
    if (documents_changed) sink(DocumentsChanged{});
}

boost::asio::awaitable<void> sync_runtime_loop(LoopShares shares, async::Receiver<SyncCommand> receiver) {
    using namespace boost::asio::experimental::awaitable_operators;
    async::PeriodicTimer timer(*shares.clock, kTickPeriod);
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

        for (const SyncCommand& command : coalesce_sync_commands(std::move(batch))) {
            PassOutcome outcome;
            {
                auto held = co_await shares.pass_lock->lock();
                outcome = co_await engine::run_sync_command(shares.client, shares.app, command);
            }
            if (command.kind == SyncCommand::Kind::Tick && outcome.empty()) continue;
            apply_pass_outcome(*shares.status, shares.sink, outcome, shares.stops);
        }
    }
}

}  // namespace quorvane::sync::runtime
