#include "apps/desktop/native/commands/open_app_state.h"

#include <system_error>

#include "apps/desktop/native/store/schema.h"

namespace quorvane::commands {

http::ExecutorOptions app_executor_options() {
    http::ExecutorOptions options;
    options.timeout_ms = 30000;
    options.follow_redirects = true;
    options.verify_tls = true;
    options.block_private_addresses = false;
    options.refuse_local_files = false;
    options.body_limit_bytes = kResponseBodyLimitBytes;
    // Users' requests keep their connections for the next one, whatever the
    // method: a run of a thousand POSTs to one host is a thousand requests
    // on one connection, as curl's own would be. The price is curl's: a
    // request written on a kept connection that the server had already
    // closed, before any byte of an answer, is written once more on a new
    // one. The vendor server's client, whose writes must reach the server
    // at most once, opens a fresh connection for each of them instead.
    return options;
}

Result<std::shared_ptr<AppState>, std::string> open_app_state(const std::filesystem::path& data_dir,
                                                              http::ExecutorOptions options) {
    std::error_code ec;
    std::filesystem::create_directories(data_dir, ec);
    if (ec) return fail(ec.message() + ": " + data_dir.string());

    auto db = store::open_store((data_dir / kDatabaseFile).string());
    if (!db) return fail(db.error().message());

    auto executor = http::build_http_clients(std::move(options));
    if (!executor) return fail(executor.error().text());

    auto state = std::make_shared<AppState>();
    state->executor = std::move(*executor);
    state->db = std::move(*db);
    return state;
}

}  // namespace quorvane::commands
