/*
 * Forms a credential's user name from a fixed prefix and the unaltered base URL.
 */
#include "core/server/client/token_store.h"

namespace quorvane::server::client {

std::string credential_user(std::string_view base_url) {
    return "refresh-token@" + std::string(base_url);
}

}  // namespace quorvane::server::client
