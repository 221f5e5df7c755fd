#include "apps/desktop/native/commands/log_checkpoint.h"

#include <boost/asio/post.hpp>

#include "apps/desktop/native/commands/database_lock.h"

namespace quorvane::commands {

void checkpoint_when_due(const std::shared_ptr<AppState>& state,
                         const boost::asio::any_io_executor& runtime) {
    if (!state || !state->db.checkpoint_due()) return;
    boost::asio::post(runtime, [weak = std::weak_ptr<AppState>(state)] {
        const std::shared_ptr<AppState> held = weak.lock();
        if (!held) return;
        auto guard = lock_database(*held);
        // A refused lock (an unusable database) or a failed checkpoint is
        // left for the library: its own bound on the log's size still holds.
        if (guard && guard->db().checkpoint_due()) static_cast<void>(guard->db().checkpoint());
    });
}

}  // namespace quorvane::commands
