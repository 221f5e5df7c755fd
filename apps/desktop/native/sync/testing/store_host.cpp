/*
 * Gives the sync tests a real database and a record of the events sent. The database and the event
 * list have a mutex each, so an event can be emitted from inside database work without a deadlock.
 */
#include "apps/desktop/native/sync/testing/store_host.h"

#include <gtest/gtest.h>


#include "apps/desktop/native/store/schema.h"

namespace quorvane::sync::testing {

StoreHost::StoreHost(boost::asio::any_io_executor runtime)
    : path_(dir_.file("quorvane.db")), runtime_(std::move(runtime)) {
    auto db = store::open_store(path_);
    if (!db.ok()) {
        // The failure is recorded without ending the test, and the connection stays as it was
        // default-constructed.
        ADD_FAILURE() << "open_store: " << db.error().message();
        return;
    }
    db_ = std::move(db).value();
}

void StoreHost::with_database(const std::function<void(store::sqlite::Connection&)>& work) {
    std::lock_guard lock(mutex_);
    // The mutex is held and not recursive: work that calls exec or query on this host would
    // deadlock.
    work(db_);
}

void StoreHost::emit(std::string_view event, std::string payload_json) {
    {
        std::lock_guard lock(events_mutex_);
        events_.push_back(std::string(event) + " " + payload_json);
    }
    events_changed_.notify_all();
}

void StoreHost::exec(const std::string& sql) {
    std::lock_guard lock(mutex_);
    store::testing::exec(db_, sql);
}

std::vector<std::vector<std::string>> StoreHost::query(const std::string& sql) {
    std::lock_guard lock(mutex_);
    return store::testing::query(db_, sql);
}

std::string StoreHost::query_one(const std::string& sql) {
    std::lock_guard lock(mutex_);
    return store::testing::query_one(db_, sql);
}

std::vector<std::string> StoreHost::events() const {
    std::lock_guard lock(events_mutex_);
    return events_;
}

void StoreHost::clear_events() {
    std::lock_guard lock(events_mutex_);
    events_.clear();
}

bool StoreHost::wait_for_events(const std::function<bool(const std::vector<std::string>&)>& done,
                                std::chrono::milliseconds limit) {
    std::unique_lock lock(events_mutex_);
    // The predicate runs under the events mutex, so it must read its argument and not call
    // events(). At the limit its last result is returned.
    return events_changed_.wait_for(lock, limit, [&] { return done(events_); });
}

}  // namespace quorvane::sync::testing
