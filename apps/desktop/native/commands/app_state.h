#pragma once
// The state every command shares: the HTTP executor, built once, and the
// one database connection behind its mutex. Built by open_app_state and
// registered by whichever program hosts the commands; they reach it through
// CommandHost.

#include <atomic>
#include <mutex>

#include "apps/desktop/native/store/project_cache.h"
#include "apps/desktop/native/store/sqlite/connection.h"
#include "core/http/executor.h"

namespace quorvane::commands {

struct AppState {
    http::HttpExecutor executor;
    std::mutex db_mutex;
    store::sqlite::Connection db;  // guarded by db_mutex
    // Guarded by db_mutex. The projects that runs decoded last, for the
    // next run's context.
    store::ProjectCache projects;
    // Set under db_mutex when a holder of the lock ended abnormally, so the
    // connection may be mid-transaction; never cleared. Commands take the
    // lock only through commands::lock_database, which refuses it; one that
    // has nothing to write reads it without taking the lock.
    std::atomic<bool> db_failed = false;
};

}  // namespace quorvane::commands
