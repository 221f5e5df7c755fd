#pragma once
// StoreHost: a sync host over a real store file in a temporary directory,
// with the mutex the application would hold around it, the events it is
// sent kept in order, and the runtime it is given.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "apps/desktop/native/store/sqlite/connection.h"
#include "apps/desktop/native/store/tests/store_fixture.h"
#include "apps/desktop/native/sync/sync_host.h"
#include "core/async/testing/eventually.h"

namespace quorvane::sync::testing {

class StoreHost : public SyncHost {
  public:
    explicit StoreHost(boost::asio::any_io_executor runtime = {});

    void with_database(const std::function<void(store::sqlite::Connection&)>& work) override;
    void emit(std::string_view event, std::string payload_json) override;
    boost::asio::any_io_executor runtime() override { return runtime_; }

    const std::string& db_path() const { return path_; }
    // Statements and queries of the test's own, under the same mutex.
    void exec(const std::string& sql);
    std::vector<std::vector<std::string>> query(const std::string& sql);
    std::string query_one(const std::string& sql);
    // The mutex itself, for a test that holds it while something else runs.
    std::mutex& db_mutex() { return mutex_; }

    // "event payload" lines in the order they were sent.
    std::vector<std::string> events() const;
    void clear_events();
    // Waits until `done` holds for the events, or the limit passes.
    bool wait_for_events(const std::function<bool(const std::vector<std::string>&)>& done,
                         std::chrono::milliseconds limit = std::chrono::seconds(60));

  private:
    store::testing::TempDir dir_;
    std::string path_;
    std::mutex mutex_;
    store::sqlite::Connection db_;
    boost::asio::any_io_executor runtime_;
    mutable std::mutex events_mutex_;
    std::condition_variable events_changed_;
    std::vector<std::string> events_;
};

using async::testing::eventually;

}  // namespace quorvane::sync::testing
