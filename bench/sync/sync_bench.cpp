// Two clients, each with its own store, synchronise 1,000 projects of 50
// requests each through the stand-in vendor server:
//   - the first full pass of each client (every project fetched and stored),
//   - a full pass once in step (listings only),
//   - one change end to end: a project edited on A, uploaded by A's next
//     tick (let fall due at once), announced by the server's feed, fetched
//     by B and reported to B's interface ("sync://changed").
// Goals on this machine: a full pass within 10 s, one change within 200 ms.
//
//   sync_bench [--projects N] [--requests N] [--changes N]

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>

#include "apps/desktop/native/store/schema.h"
#include "apps/desktop/native/sync/engine/sync_pass.h"
#include "apps/desktop/native/sync/runtime/sync_handle.h"
#include "apps/desktop/native/sync/runtime/sync_loop.h"
#include "core/server/client/memory_token_store.h"
#include "core/server/client/server_client.h"
#include "core/text/uuid.h"
#include "tools/vendor-server/tests/vendor_process.h"

namespace {

namespace fs = std::filesystem;
using namespace quorvane;
using Clock = std::chrono::steady_clock;
using vendor_server::testing::Json;
using vendor_server::testing::VendorProcess;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A sync host over a store file of its own, noting when each event came.
class BenchHost : public sync::SyncHost {
  public:
    // Opens the store file in a directory of its own, so that two hosts never share a database. A
    // store that cannot be opened ends the process, as there is nothing to measure without it.
    BenchHost(const fs::path& dir, boost::asio::any_io_executor runtime) : runtime_(std::move(runtime)) {
        fs::create_directories(dir);
        auto db = store::open_store((dir / "quorvane.db").string());
        if (!db) {
            std::fprintf(stderr, "open_store: %s\n", db.error().message().c_str());
            std::exit(1);
        }
        db_ = std::move(db).value();
    }
    // Runs `work` with db_mutex_ held for its whole length. The mutex is not recursive, so `work`
    // must not call count(), exec() or with_database() on the same host.
    void with_database(const std::function<void(store::sqlite::Connection&)>& work) override {
        std::lock_guard lock(db_mutex_);
        work(db_);
    }
    void emit(std::string_view event, std::string payload) override {
        std::lock_guard lock(events_mutex_);
        if (event == "sync://changed") ++changed_;
        if (event == "sync://status") last_status_ = std::move(payload);
        events_changed_.notify_all();
    }
    boost::asio::any_io_executor runtime() override { return runtime_; }

    int changed() {
        std::lock_guard lock(events_mutex_);
        return changed_;
    }
    // `count` is a value of changed() read before the change was set off. An event that comes
    // before this call is therefore not missed: with count 3 and changed_ already at 4, it returns
    // true at once. False means the limit ran out.
    bool wait_changed_beyond(int count, std::chrono::milliseconds limit) {
        std::unique_lock lock(events_mutex_);
        return events_changed_.wait_for(lock, limit, [&] { return changed_ > count; });
    }
    // Reads the first column of the first row, so the SQL must yield one. SELECT COUNT(*) does so
    // even when nothing matches.
    std::int64_t count(const std::string& sql) {
        std::lock_guard lock(db_mutex_);
        auto statement = db_.prepare(sql).value();
        statement.step().value();
        return statement.read_int64(0).value();
    }
    void exec(const std::string& sql) {
        std::lock_guard lock(db_mutex_);
        if (!db_.execute_batch(sql)) std::exit(1);
    }

  private:
    boost::asio::any_io_executor runtime_;
    // Kept apart from events_mutex_, so that an event can be emitted from inside database work
    // without a deadlock, and waiting for events does not hold up the store.
    std::mutex db_mutex_;
    store::sqlite::Connection db_;
    std::mutex events_mutex_;
    std::condition_variable events_changed_;
    int changed_ = 0;
    std::string last_status_;
};

// Builds one project with fresh request ids on each call. Every third request, from the first on,
// is a POST with a JSON body and the others are GETs without one: 50 requests give 17 POSTs (r =
// 0, 3, ... 48) and 33 GETs.
Json project_doc(const std::string& id, int n, int requests) {
    Json items = Json::array();
    for (int r = 0; r < requests; ++r) {
        items.push_back(
            {{"type", "request"},
             {"id", text::to_string(text::new_uuid_v7())},
             {"name", "Request " + std::to_string(r)},
             {"method", r % 3 == 0 ? "POST" : "GET"},
             {"url", "https://api.example.test/v1/orders/{{orderId}}/items?page=" + std::to_string(r)},
             {"headers", Json::array({{{"key", "Accept"}, {"value", "application/json"}, {"enabled", true}},
                                      {{"key", "X-Trace"}, {"value", "{{trace}}"}, {"enabled", true}}})},
             {"body", r % 3 == 0 ? Json{{"mode", "raw"},
                                        {"content", R"({"quantity": 2, "sku": "A-100"})"},
                                        {"language", "json"}}
                                 : Json{{"mode", "none"}}},
             {"auth", {{"type", "inherit"}}},
             {"scripts", {{"preRequest", ""}, {"test", "qor.test('ok', () => {});"}}}});
    }
    return {{"id", id},
            {"name", "Project " + std::to_string(n)},
            {"description", "Seeded for the benchmark."},
            {"variables", Json::array()},
            {"auth", {{"type", "noAuth"}}},
            {"items", items}};
}

// One simulated installation: its own store under root/name, its own server client and its own
// sync handle. Only the thread pool is common to both clients. The token store is looked up by
// base_url, so the refresh token has to be put under that same URL.
struct Client {
    Client(const std::string& name, const fs::path& root, const std::string& base_url,
           const std::shared_ptr<server::client::MemoryTokenStores>& stores,
           std::shared_ptr<async::Clock> clock, boost::asio::thread_pool& pool)
        : host(std::make_shared<BenchHost>(root / name, pool.get_executor())),
          client(
              server::client::ServerClient::make(base_url, stores->token_store_for_server(base_url)).value()),
          handle(sync::runtime::new_sync_handle(std::move(clock))) {}
    std::shared_ptr<BenchHost> host;
    std::shared_ptr<server::client::ServerClient> client;
    std::shared_ptr<sync::runtime::SyncHandle> handle;
};

// Polls every 2 ms, so a time measured through it can come out late by about that much plus the
// cost of one check. The last call after the deadline catches a condition that came true during
// the final sleep.
bool wait_until(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

}  // namespace

int main(int argc, char** argv) {
    int projects = 1000, requests = 50, changes = 20;
    // Reads flags in pairs. Unknown flags are skipped together with their value, and a last flag
    // without a value is ignored: in `--projects 100 --changes`, argc is 4, so the loop ends at i
    // = 3.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--projects"))
            projects = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--requests"))
            requests = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--changes"))
            changes = std::atoi(argv[i + 1]);
    }
    // Line buffering shows each phase's result as it is printed, also when stdout is a pipe or a
    // file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // The process id keeps the stores of runs at the same time apart.
    const fs::path root = fs::temp_directory_path() / ("quorvane-sync-bench-" + std::to_string(getpid()));
    VendorProcess server;
    const std::string workspace = server.control(
        "POST", "/_control/workspaces",
        {{"name", "Bench"},
         {"members", Json::array({{{"email", "ada@example.test"}, {"role", "owner"}}})}})["id"];

    auto started = Clock::now();
    std::vector<std::string> ids;
    std::size_t bytes = 0;
    for (int n = 0; n < projects; ++n) {
        ids.push_back(text::to_string(text::new_uuid_v7()));
        const Json doc = project_doc(ids.back(), n, requests);
        bytes += doc.dump().size();
        server.control("POST", "/_control/documents",
                       {{"workspaceId", workspace}, {"kind", "project"}, {"doc", doc}});
    }
    std::printf("seeded %d projects of %d requests (%.1f MB) in %.0f ms\n", projects, requests, bytes / 1e6,
                ms_since(started));

    // The main thread is not part of this pool, so it can block on waits and futures while the
    // clients' tasks go on.
    boost::asio::thread_pool pool(4);
    auto stores = std::make_shared<server::client::MemoryTokenStores>();
    for (const char* refresh : {"R-a", "R-b"})
        server.control("POST", "/_control/tokens",
                       {{"email", "ada@example.test"}, {"refreshToken", refresh}});
    // A's timer only moves when the benchmark lets it: its next tick comes
    // right after an edit instead of up to 5 s later.
    auto a_clock = std::make_shared<async::ManualClock>();
    stores->put(server.url(), "R-a");
    Client a("a", root, server.url(), stores, a_clock, pool);
    auto stores_b = std::make_shared<server::client::MemoryTokenStores>();
    stores_b->put(server.url(), "R-b");
    Client b("b", root, server.url(), stores_b, async::steady_clock(), pool);

    // Counts only rows that have a server version and no local edit outstanding, which is what a
    // fetched project looks like.
    const std::string count_projects =
        "SELECT COUNT(*) FROM projects WHERE dirty = 0 AND server_version IS NOT NULL";
    double first_pass[2];
    Client* clients[2] = {&a, &b};
    // B starts only after A holds every project, so the two first passes do not compete with each
    // other.
    for (int i = 0; i < 2; ++i) {
        Client& c = *clients[i];
        started = Clock::now();
        // The time ends when the store holds all the projects, not when the pass reports that it
        // is done.
        sync::runtime::restart_sync(c.host, *c.handle, c.client);
        if (!wait_until([&] { return c.host->count(count_projects) == projects; },
                        std::chrono::seconds(120))) {
            std::fprintf(stderr, "client %c did not converge\n", "ab"[i]);
            return 1;
        }
        first_pass[i] = ms_since(started);
    }
    std::printf("first full pass (every project fetched and stored): A %.0f ms, B %.0f ms\n", first_pass[0],
                first_pass[1]);

    // Once in step: a pass lists and compares, and fetches nothing.
    std::vector<double> in_step;
    for (int run = 0; run < 5; ++run) {
        started = Clock::now();
        // Runs the pass on the pool and blocks here until it ends, which also keeps the lambda's
        // references valid. The time includes any wait in with_pass_lock before the lambda is
        // called.
        auto outcome = boost::asio::co_spawn(pool,
                                             sync::runtime::with_pass_lock(
                                                 *a.handle,
                                                 [&]() {
                                                     return sync::engine::run_sync_command(
                                                         a.client, a.host, sync::SyncCommand::full_sync());
                                                 }),
                                             boost::asio::use_future)
                           .get();
        in_step.push_back(ms_since(started));
        // A pass that pulled anything is not the listings-only case, so its time would mean
        // nothing.
        if (!outcome.ok() || outcome.report.pulled != 0) {
            std::fprintf(stderr, "the pass in step did something\n");
            return 1;
        }
    }
    // Sorted for the median: of five runs, index 2 is the third fastest.
    std::sort(in_step.begin(), in_step.end());
    std::printf("full pass in step (listings only): median %.0f ms\n", in_step[in_step.size() / 2]);

    // Let both feeds connect and the start's passes settle.
    wait_until([&] { return server.control("GET", "/_control/feed")["connections"] == 2; },
               std::chrono::seconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    std::vector<double> latencies;
    for (int change = 0; change < changes; ++change) {
        // Goes round the projects when there are more changes than projects: with 5 projects,
        // change 7 edits ids[2].
        const std::string& id = ids[static_cast<std::size_t>(change) % ids.size()];
        // Different for each change, so that the check on B can tell this edit from an earlier one
        // of the same project.
        const std::string name = "Edited " + std::to_string(change);
        // Read before the edit is let go. Read later, it might already include B's event, and the
        // wait would then run into its limit.
        const int before = b.host->changed();
        a.host->exec("UPDATE projects SET doc = json_set(doc, '$.name', '" + name +
                     "'), dirty = 1 WHERE id = '" + id + "'");
        // Started after the edit is written, so the latency leaves out A's local write.
        started = Clock::now();
        a_clock->advance(sync::runtime::kTickPeriod);
        if (!b.host->wait_changed_beyond(before, std::chrono::milliseconds(10000))) {
            std::fprintf(stderr, "change %d never reached B\n", change);
            return 1;
        }
        latencies.push_back(ms_since(started));
        // The event count does not say which project changed, so B's store is asked whether it
        // really holds the new name.
        const std::string seen = "SELECT COUNT(*) FROM projects WHERE id = '" + id +
                                 "' AND json_extract(doc, '$.name') = '" + name + "'";
        if (b.host->count(seen) != 1) {
            std::fprintf(stderr, "B reloaded without the change\n");
            return 1;
        }
        // Gives late events of this change time to arrive before the next one reads its starting
        // count.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // After sorting, back() is the maximum. With an even number the upper of the two middle values
    // counts as the median: index 10 of 20.
    std::sort(latencies.begin(), latencies.end());
    std::printf("one change end to end (A's upload to B's reload), %d changes: median %.1f ms, max %.1f ms\n",
                changes, latencies[latencies.size() / 2], latencies.back());

    // The full pass is judged by the slower client, the single change by its median, so one slow
    // change does not miss the goal. A missed goal shows only in the text; the exit status stays
    // 0.
    const double worst_full = std::max(first_pass[0], first_pass[1]);
    std::printf("goals: full pass <= 10000 ms: %s; one change <= 200 ms: %s\n",
                worst_full <= 10000 ? "met" : "MISSED",
                latencies[latencies.size() / 2] <= 200 ? "met" : "MISSED");

    sync::runtime::stop_sync(*a.handle, sync::SyncEventSink(a.host));
    sync::runtime::stop_sync(*b.handle, sync::SyncEventSink(b.host));
    // Gives the stopped tasks a moment to finish before their store files are removed.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::error_code ignored;
    // With an error_code, a failed removal does not throw and the run still ends normally.
    fs::remove_all(root, ignored);
    // _Exit need not write out buffered output, so it is flushed by hand.
    std::fflush(stdout);
    std::_Exit(0);  // the aborted tasks may still hold the pool
}
