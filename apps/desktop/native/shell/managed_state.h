#pragma once
// State registered by the setup hook, found by commands by its type. One
// instance per type for the life of the process.

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace quorvane::shell {

class ManagedState {
  public:
    // False when a value of this type is already registered (it is kept).
    template <class T>
    bool manage(std::shared_ptr<T> value) {
        std::lock_guard lock(mutex_);
        return values_.emplace(std::type_index(typeid(T)), std::shared_ptr<void>(std::move(value))).second;
    }

    // Null when nothing of this type was registered.
    template <class T>
    std::shared_ptr<T> get() const {
        std::lock_guard lock(mutex_);
        const auto found = values_.find(std::type_index(typeid(T)));
        return found == values_.end() ? nullptr : std::static_pointer_cast<T>(found->second);
    }

  private:
    mutable std::mutex mutex_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace quorvane::shell
