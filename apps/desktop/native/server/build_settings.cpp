/*
 * Hands out the server and downloads addresses that macros fix at compile time.
 */
#include "apps/desktop/native/server/build_settings.h"

namespace quorvane::server {

std::string_view default_server_url() {
    return QUORVANE_SERVER_URL;
}

std::string_view default_downloads_url() {
    return QUORVANE_DOWNLOADS_URL;
}

}  // namespace quorvane::server
