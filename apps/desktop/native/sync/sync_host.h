#pragma once
// SyncHost: what synchronisation needs of the running application, whichever
// program hosts it: the one database connection, events to the interface and
// the shared runtime its tasks run on. Shared by reference count among the
// sync tasks, so it outlives every task that holds it.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <boost/asio/any_io_executor.hpp>

#include "apps/desktop/native/store/sqlite/connection.h"

namespace quorvane::sync {

class SyncHost {
  public:
    virtual ~SyncHost() = default;

    // Runs `work` on the one connection while holding the database mutex,
    // for this one call. A database an earlier holder left failed is used
    // all the same: every cache operation is a statement or a transaction
    // of its own, so it never builds on a half-done write.
    virtual void with_database(const std::function<void(store::sqlite::Connection&)>& work) = 0;
    // Sends an event to the interface; the payload is JSON text. Any thread.
    virtual void emit(std::string_view event, std::string payload_json) = 0;
    // The shared multi-threaded runtime.
    virtual boost::asio::any_io_executor runtime() = 0;
};

// One operation under the database mutex, with its result.
template <class Work>
auto locked(SyncHost& host, Work&& work) -> std::invoke_result_t<Work, store::sqlite::Connection&> {
    std::optional<std::invoke_result_t<Work, store::sqlite::Connection&>> out;
    host.with_database([&](store::sqlite::Connection& db) { out.emplace(work(db)); });
    return std::move(*out);
}

}  // namespace quorvane::sync
