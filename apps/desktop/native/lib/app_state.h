#pragma once
// The state every command shares: the one database connection behind its
// mutex. Registered by the setup hook; commands find it by type. A plain
// header, so the command modules can name it without linking start-up.

#include <mutex>

#include "apps/desktop/native/store/sqlite/connection.h"

namespace quorvane::app {

struct AppState {
    // The HTTP executor joins here once core/http is part of the build.
    std::mutex db_mutex;
    store::sqlite::Connection db;  // guarded by db_mutex
};

}  // namespace quorvane::app
