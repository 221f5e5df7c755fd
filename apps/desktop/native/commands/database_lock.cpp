#include "apps/desktop/native/commands/database_lock.h"

#include <utility>

namespace quorvane::commands {

DatabaseGuard::DatabaseGuard(AppState& state)
    : state_(&state), lock_(state.db_mutex), exceptions_at_entry_(std::uncaught_exceptions()) {}

DatabaseGuard::DatabaseGuard(DatabaseGuard&& other) noexcept
    : state_(other.state_), lock_(std::move(other.lock_)), exceptions_at_entry_(other.exceptions_at_entry_) {}

DatabaseGuard::~DatabaseGuard() {
    // More exceptions in flight than when the lock was taken: this holder
    // is being abandoned by one.
    if (lock_.owns_lock() && std::uncaught_exceptions() > exceptions_at_entry_) state_->db_failed = true;
}

Result<DatabaseGuard, CommandError> lock_database(AppState& state) {
    DatabaseGuard guard(state);
    QV_TRY(check_database_usable(state));
    return guard;
}

Status<CommandError> check_database_usable(const AppState& state) {
    if (state.db_failed) return fail(command_error_new(ErrorCode::Internal, kDatabaseUnavailable));
    return Unit{};
}

}  // namespace quorvane::commands
