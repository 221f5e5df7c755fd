#pragma once
// lock_database: the one way commands take the database mutex of AppState.

#include <exception>
#include <mutex>
#include <type_traits>
#include <utility>

#include "apps/desktop/native/commands/app_state.h"
#include "apps/desktop/native/commands/command_error.h"
#include "core/base/result.h"

namespace quorvane::commands {

// The held lock, through which the connection is reached. When an exception
// unwinds through the holder, the release marks the database unusable: the
// connection may be left inside a transaction or half way through a write,
// and no later command may build on that.
class DatabaseGuard {
  public:
    explicit DatabaseGuard(AppState& state);
    DatabaseGuard(DatabaseGuard&& other) noexcept;
    DatabaseGuard& operator=(DatabaseGuard&&) = delete;
    DatabaseGuard(const DatabaseGuard&) = delete;
    DatabaseGuard& operator=(const DatabaseGuard&) = delete;
    ~DatabaseGuard();

    store::sqlite::Connection& db() { return state_->db; }
    store::ProjectCache& projects() { return state_->projects; }

  private:
    AppState* state_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_at_entry_;
};

// Waits for the lock. A database marked unusable by an earlier failure
// answers {"internal", "the local database is unavailable after an earlier
// failure"} and the lock is released at once.
Result<DatabaseGuard, CommandError> lock_database(AppState& state);

// The same refusal for a database marked unusable, without the lock: for a
// command that turns out to have nothing to write.
Status<CommandError> check_database_usable(const AppState& state);

// The common shape of a store command: the lock, one store operation on the
// connection, its StoreError as code "store", the lock released.
template <class Work>
auto with_store(AppState& state, Work&& work)
    -> Result<typename std::invoke_result_t<Work, store::sqlite::Connection&>::value_type, CommandError> {
    DatabaseGuard guard = QV_TRY(lock_database(state));
    auto done = work(guard.db());
    if (!done.ok()) return fail(store_error_to_command_error(done.error()));
    return std::move(done).value();
}

}  // namespace quorvane::commands
