// Deleting a shared project or environment against the stand-in vendor
// server: the server's copy goes first, under the pass lock, and every
// refusal keeps the local document.

#include <gtest/gtest.h>

#include <future>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_future.hpp>

#include "apps/desktop/native/commands/database_lock.h"
#include "apps/desktop/native/commands/tests/command_fixture.h"
#include "core/async/testing/eventually.h"
#include "core/server/session/session.h"
#include "core/server/testing/support.h"

namespace quorvane::commands::testing {
namespace {

using namespace std::chrono_literals;
using server::testing::Json;

const char* const kP1 = "0190a000-0000-7000-8000-000000000001";
const char* const kE1 = "0190a000-0000-7000-8000-0000000000e1";

// Returns one JSON member without braces, such as "id":"0190...", so the caller adds the braces.
// The values are not escaped, which is enough for the fixed ids used here.
std::string id_arg(const char* key, const char* id) {
    return std::string("\"") + key + "\":\"" + id + "\"";
}

// Joins the command host with the vendor server, so a test can run a command and then look at both
// sides: the local documents through other commands, the server through its request log or a
// direct call.
class SharedDeleteTest : public CommandTest, public server::testing::VendorWorld {
  protected:
    void SetUp() override {
        CommandTest::SetUp();
        // The same refresh token goes to the server and into the local store, which lets the
        // session built below renew itself. The session and the sync handle are in place before
        // the first command runs.
        seed_tokens("A-ada", "R-ada");
        stores->put(server.url(), "R-ada");
        host_->session = std::make_shared<server::session::ServerSession>(
            dir_ / "server.json", stores, server::session::ServerSettings{server.url(), std::nullopt});
        host_->sync = sync::runtime::new_sync_handle();
        workspace = server.control(
            "POST", "/_control/workspaces",
            {{"name", "One"}, {"members", {{{"email", "ada@example.test"}, {"role", "owner"}}}}})["id"];
        // Both documents start out local and unshared; share() turns them into shared ones later.
        // The project is saved first because the environment refers to its id.
        ok("save_project", std::string(R"({"project":{"id":")") + kP1 + R"(","name":"Shop"}})");
        ok("save_environment", std::string(R"({"environment":{"id":")") + kE1 +
                                   R"(","name":"Env","projectId":")" + kP1 + R"("}})");
    }
    // The project (and its environment) shared in the workspace, uploaded
    // to the server or not.
    void share(bool uploaded) {
        // Sharing is written straight into the tables, under the database lock. The UPDATE has no
        // WHERE clause, so it marks every project and environment row, which here means the one of
        // each from SetUp. A NULL server_version stands for a document that was never uploaded.
        auto guard = lock_database(*state_);
        ASSERT_TRUE(guard.ok());
        for (const char* table : {"projects", "environments"})
            ASSERT_TRUE(
                guard->db()
                    .execute(std::string("UPDATE ") + table +
                                 " SET workspace_id = ?1, server_version = " + (uploaded ? "1" : "NULL"),
                             workspace)
                    .ok());
        if (uploaded) {
            put_remote("project", {{"id", kP1}, {"name", "Shop"}});
            put_remote("environment", {{"id", kE1}, {"name", "Env"}, {"projectId", kP1}});
        }
    }
    void put_remote(const char* kind, const Json& doc) {
        server.control("POST", "/_control/documents",
                       {{"workspaceId", workspace}, {"kind", kind}, {"doc", doc}});
    }
    // A failed call of whatever kind counts as "not here", so this reads only the ok flag and not
    // the error.
    bool project_here() { return call("get_project", "{" + id_arg("id", kP1) + "}").ok; }
    bool environment_here() {
        return ok("list_environments", "{" + id_arg("projectId", kP1) + "}").size() == 1;
    }

    std::string workspace;
};

TEST_F(SharedDeleteTest, TheServersCopyGoesFirstThenTheLocalOne) {
    share(true);
    clear_log();
    EXPECT_TRUE(ok("delete_environment", "{" + id_arg("id", kE1) + "}").is_null());
    EXPECT_FALSE(environment_here());
    // Asks the server directly with the access token, past the command under test, so the 404
    // shows that the server's own copy is gone and not just the local row.
    EXPECT_EQ(server.call("GET", std::string("/api/v1/environments/") + kE1, nullptr, "A-ada").status, 404u);
    EXPECT_TRUE(ok("delete_project", "{" + id_arg("id", kP1) + "}").is_null());
    EXPECT_FALSE(project_here());
    // The last logged request must be the project's DELETE: get_project, called just before, adds
    // no request of its own after it.
    EXPECT_EQ(log().back()["method"], "DELETE");
    EXPECT_EQ(log().back()["path"], std::string("/api/v1/projects/") + kP1);
}

TEST_F(SharedDeleteTest, WhatTheServerDoesNotHaveCountsAsDeleted) {
    share(false);  // shared, never uploaded: the server is still asked
    clear_log();
    EXPECT_TRUE(ok("delete_project", "{" + id_arg("id", kP1) + "}").is_null());
    EXPECT_FALSE(project_here());
    // Exactly two requests also show that the server's "not found" is not retried.
    EXPECT_EQ(log().size(), 2u) << "the token renewal and the DELETE";
}

TEST_F(SharedDeleteTest, RefusalsKeepTheLocalDocument) {
    share(true);
    struct Case {
        const char* what;
        Json scripted;
        int times;  // a dropped connection is tried again by the HTTP client
        std::pair<std::string, std::string> error;
    };
    // The rows run against the same project, so each refusal has to leave it in place for the next
    // one. The 403 gets the command's own sentence in place of the server's "read only", while the
    // 500 keeps the server's code "down" and puts its status before the message. The drop is
    // scripted three times so that the retries fail as well.
    const Case cases[] = {
        {"no edit rights",
         {{"status", 403}, {"body", {{"code", "forbidden"}, {"message", "read only"}}}},
         1,
         {"forbidden", "Only editors and owners can delete shared items."}},
        {"another server error",
         {{"status", 500}, {"body", {{"code", "down"}, {"message", "maintenance"}}}},
         1,
         {"down", "server error 500: maintenance"}},
        {"the server unreachable",
         {{"drop", true}},
         3,
         {"offline", "Connect to the server to delete a shared project."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        script("DELETE", std::string("/api/v1/projects/") + kP1, c.scripted, c.times);
        EXPECT_EQ(error("delete_project", "{" + id_arg("id", kP1) + "}"), c.error);
        EXPECT_TRUE(project_here());
        EXPECT_TRUE(environment_here());
    }
}

TEST_F(SharedDeleteTest, SignedOutASharedDocumentStays) {
    share(true);
    stores->fail(server::client::MemoryTokenStores::Operation::get, std::nullopt);
    // A new session over an empty token store is signed out, although the server's address is the
    // same and the server still runs. The delete is then refused as offline, with the sentence for
    // environments.
    host_->session = std::make_shared<server::session::ServerSession>(
        dir_ / "server.json", std::make_shared<server::client::MemoryTokenStores>(),
        server::session::ServerSettings{server.url(), std::nullopt});
    EXPECT_EQ(error("delete_environment", "{" + id_arg("id", kE1) + "}"),
              (std::pair<std::string, std::string>{"offline",
                                                   "Connect to the server to delete a shared environment."}));
    EXPECT_TRUE(environment_here());
}

TEST_F(SharedDeleteTest, ASharedDeleteWaitsForARunningPass) {
    share(true);
    // A pass holds the lock until the test lets it go.
    std::promise<void> release;
    // A shared future can be copied into the coroutine, while release stays with the test.
    auto released = release.get_future().share();
    auto held = std::make_shared<std::promise<void>>();
    auto holding = held->get_future();
    // The handle, the gate and the promise are passed as parameters and not captured: parameters
    // are copied into the coroutine's frame, while captures would go away with the temporary
    // lambda before the coroutine ends.
    auto pass = boost::asio::co_spawn(
        pool,
        [](std::shared_ptr<sync::runtime::SyncHandle> sync, std::shared_future<void> gate,
           std::shared_ptr<std::promise<void>> now_held) -> boost::asio::awaitable<void> {
            auto guard = co_await sync->pass_lock->lock();
            now_held->set_value();
            // Polls the gate with a 5 ms timer, because blocking on the future would hold a thread
            // of the pool. The guard lives in the coroutine's frame, so the lock stays taken until
            // this loop ends.
            while (gate.wait_for(0s) != std::future_status::ready) {
                boost::asio::steady_timer t(co_await boost::asio::this_coro::executor, 5ms);
                co_await t.async_wait(boost::asio::use_awaitable);
            }
        }(host_->sync, released, held),
        boost::asio::use_future);
    // The delete may start only once the pass has the lock; otherwise it could get there first and
    // finish without waiting.
    holding.wait();
    // The call blocks until the command answers, so it needs a thread of its own while the test
    // watches the lock.
    auto deleting =
        std::async(std::launch::async, [&] { return call("delete_project", "{" + id_arg("id", kP1) + "}"); });
    ASSERT_TRUE(async::testing::eventually([&] { return host_->sync->pass_lock->waiting() == 1; }))
        << "the delete waits for the pass";
    EXPECT_EQ(deleting.wait_for(0s), std::future_status::timeout) << "answered while the pass ran";
    EXPECT_TRUE(project_here());
    // The gate opens first, then the pass is joined, which also rethrows an exception from the
    // coroutine. Only then can the delete take the lock and finish.
    release.set_value();
    pass.get();
    EXPECT_TRUE(deleting.get().ok);
    EXPECT_FALSE(project_here());
}

}  // namespace
}  // namespace quorvane::commands::testing
