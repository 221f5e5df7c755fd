/*
 * Answers app_info with JSON text, version before platform as ordered_json keeps insertion order;
 * other names return false, leaving the reply untouched.
 */
#include "apps/desktop/native/lib/invoke_handler.h"

#include <nlohmann/json.hpp>

namespace quorvane::app {

bool invoke_handler(shell::App& app, const shell::CommandCall& call, shell::Reply& reply) {
    if (call.name != "app_info") return false;
    nlohmann::ordered_json info;
    info["version"] = app.config().version;
    info["platform"] = kPlatform;
    reply.resolve(info.dump());
    return true;
}

}  // namespace quorvane::app
