#pragma once
// The credential store held in memory: for tests (with failures they can
// inject) and for the headless command host, where no keyring runs.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/server/client/token_store.h"

namespace quorvane::server::client {

class MemoryTokenStores final : public TokenStoreFactory {
  public:
    enum class Operation { get, set, remove };

    MemoryTokenStores();
    std::shared_ptr<const TokenStore> token_store_for_server(std::string_view base_url) const override;

    // What is stored for a server, as a test reads it back; and a token put
    // there as if an earlier run had stored it.
    std::optional<std::string> stored(std::string_view base_url) const;
    void put(std::string_view base_url, std::string token);
    // From now on every call of `operation`, for every server, fails with
    // `text` and leaves the credential as it was; none: it works again.
    void fail(Operation operation, std::optional<std::string> text);

    struct Shared;

  private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace quorvane::server::client
