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
