/*
 * Hands out two addresses fixed at compile time by macros, without checking them.
 */
#include "core/server/session/build_settings.h"

namespace quorvane::server::session {

std::string_view default_server_url() {
    return QUORVANE_SERVER_URL;
}

std::string_view default_downloads_url() {
    return QUORVANE_DOWNLOADS_URL;
}

}  // namespace quorvane::server::session
