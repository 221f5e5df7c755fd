/*
 * Runs the work under a DatabaseGuard taken directly, not through lock_database, so db_failed is
 * never asked; an exception leaving the work still sets it.
 */
#include "apps/desktop/native/commands/command_host.h"

#include <cstdlib>

#include "apps/desktop/native/commands/database_lock.h"

namespace quorvane::commands {

void CommandHost::with_database(const std::function<void(store::sqlite::Connection&)>& work) {
    const std::shared_ptr<AppState> state = app_state();
    if (!state) std::abort();
    DatabaseGuard guard(*state);
    work(guard.db());
}

}  // namespace quorvane::commands
