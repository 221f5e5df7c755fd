/*
 * Keeps refresh tokens in one map shared by the factory and every store it hands out. A store is
 * just that shared state plus the credential user made from its server's base URL, so it stays
 * usable after the factory is gone, and what one writes the others see. Each operation takes the
 * mutex, then looks for an injected failure, and only then touches the tokens.
 */
#include "core/server/client/memory_token_store.h"

namespace quorvane::server::client {

// Both maps are read and changed only while the mutex is held.
struct MemoryTokenStores::Shared {
    mutable std::mutex mutex;
    std::map<std::string, std::string, std::less<>> tokens;  // by credential user
    std::map<Operation, std::string> failures;
};

namespace {

class MemoryTokenStore final : public TokenStore {
  public:
    MemoryTokenStore(std::shared_ptr<MemoryTokenStores::Shared> shared, std::string user)
        : shared_(std::move(shared)), user_(std::move(user)) {}

    // No stored token is a success holding an empty optional, which callers can tell from a
    // failure to read.
    Result<std::optional<std::string>, std::string> get() const override {
        std::lock_guard lock(shared_->mutex);
        if (auto failure = failure_of(MemoryTokenStores::Operation::get)) return fail(*failure);
        auto it = shared_->tokens.find(user_);
        if (it == shared_->tokens.end()) return std::optional<std::string>();
        return std::optional<std::string>(it->second);
    }
    Status<std::string> set(std::string_view token) const override {
        std::lock_guard lock(shared_->mutex);
        if (auto failure = failure_of(MemoryTokenStores::Operation::set)) return fail(*failure);
        shared_->tokens.insert_or_assign(user_, std::string(token));
        return Unit{};
    }
    Status<std::string> remove() const override {
        std::lock_guard lock(shared_->mutex);
        if (auto failure = failure_of(MemoryTokenStores::Operation::remove)) return fail(*failure);
        // Erasing a user with no token does nothing and still succeeds.
        shared_->tokens.erase(user_);
        return Unit{};
    }

  private:
    // Under the shared mutex.
    std::optional<std::string> failure_of(MemoryTokenStores::Operation operation) const {
        auto it = shared_->failures.find(operation);
        if (it == shared_->failures.end()) return std::nullopt;
        // Returns a copy and leaves the entry, so the failure repeats until it is cleared.
        return it->second;
    }

    std::shared_ptr<MemoryTokenStores::Shared> shared_;
    std::string user_;
};

}  // namespace

MemoryTokenStores::MemoryTokenStores() : shared_(std::make_shared<Shared>()) {}

// Two calls for the same server give separate objects that work on the same token.
std::shared_ptr<const TokenStore> MemoryTokenStores::token_store_for_server(std::string_view base_url) const {
    return std::make_shared<MemoryTokenStore>(shared_, credential_user(base_url));
}

// Goes straight to the map, past any injected failure, so a test can see what is stored even while
// get is failing.
std::optional<std::string> MemoryTokenStores::stored(std::string_view base_url) const {
    std::lock_guard lock(shared_->mutex);
    auto it = shared_->tokens.find(credential_user(base_url));
    if (it == shared_->tokens.end()) return std::nullopt;
    return it->second;
}

void MemoryTokenStores::put(std::string_view base_url, std::string token) {
    std::lock_guard lock(shared_->mutex);
    shared_->tokens.insert_or_assign(credential_user(base_url), std::move(token));
}

// Takes effect at once for stores already handed out, as they look the failure up on every call.
void MemoryTokenStores::fail(Operation operation, std::optional<std::string> text) {
    std::lock_guard lock(shared_->mutex);
    if (text)
        shared_->failures.insert_or_assign(operation, std::move(*text));
    else
        shared_->failures.erase(operation);
}

}  // namespace quorvane::server::client
