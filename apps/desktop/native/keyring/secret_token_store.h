#pragma once
// The refresh tokens in the user's keyring, one item per server, through the
// Secret Service: the item's attributes are the service (the application
// identifier) and the user name "refresh-token@{base URL}", its secret the
// token's text alone. Without a running keyring every call fails with the
// store's text; nothing falls back to a plain file.

#include <memory>
#include <string>
#include <string_view>

#include "core/server/client/token_store.h"

namespace quorvane::keyring {

class SecretTokenStores final : public server::client::TokenStoreFactory {
  public:
    explicit SecretTokenStores(std::string service) : service_(std::move(service)) {}
    std::shared_ptr<const server::client::TokenStore> token_store_for_server(
        std::string_view base_url) const override;

  private:
    std::string service_;
};

}  // namespace quorvane::keyring
