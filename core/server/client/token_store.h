#pragma once
// The refresh token of one server in the desktop's credential store, and the
// factory that names the credential of each server. Only the refresh token
// is ever stored: the access token lives in the server client's memory.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"

namespace quorvane::server::client {

// The credential of one server. Every call opens it anew (a credential
// changed outside the program is seen at the next call); the calls block
// until the store has answered, and fail with the store's description
// ("Couldn't access platform storage: ...").
class TokenStore {
  public:
    virtual ~TokenStore() = default;
    // The stored token, or none when no credential exists.
    virtual Result<std::optional<std::string>, std::string> get() const = 0;
    // Creates the credential or replaces its secret.
    virtual Status<std::string> set(std::string_view token) const = 0;
    // A credential that does not exist counts as removed.
    virtual Status<std::string> remove() const = 0;
};

// Makes the store of a server from its base URL; touches nothing outside the
// process and cannot fail. Stores made for the same text act on the same
// credential; "http://h" and "http://h/" are two.
class TokenStoreFactory {
  public:
    virtual ~TokenStoreFactory() = default;
    virtual std::shared_ptr<const TokenStore> token_store_for_server(std::string_view base_url) const = 0;
};

// The credential's user name: "refresh-token@" and the base URL exactly as
// given; its service name is the application identifier.
std::string credential_user(std::string_view base_url);

}  // namespace quorvane::server::client
