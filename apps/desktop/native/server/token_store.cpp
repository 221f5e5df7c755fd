/*
 * Derives a credential user name that differs for each base URL.
 */
#include "apps/desktop/native/server/token_store.h"

namespace quorvane::server {

std::string credential_user(std::string_view base_url) {
    return "refresh-token@" + std::string(base_url);
}

}  // namespace quorvane::server
