// Two clients of one account, each a core host on a data directory of its
// own, synchronising through the stand-in vendor server: what the feed
// brings, edits on both sides, a deletion against unsent work, the feed's
// reconnection, a client killed in the middle of a pass, and one killed
// while the server held the upload it then took.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/async/testing/eventually.h"
#include "host_process.h"
#include "tools/vendor-server/tests/vendor_process.h"

namespace quorvane::core_host::testing {
namespace {

using namespace std::chrono_literals;
using json = nlohmann::json;
using vendor_server::testing::VendorProcess;

const std::string kP = "0190aaaa-0000-7000-8000-000000000001";

using async::testing::eventually;

bool is_status(const json& event, const std::string& state) {
    return event["event"] == "sync://status" && event["payload"]["state"] == state;
}

json project(const std::string& id, const std::string& name, const std::string& note = "") {
    return {{"id", id}, {"name", name}, {"description", note}, {"items", json::array()}};
}

class TwoClients : public ::testing::Test {
  protected:
    TwoClients() {
        workspace = server.control(
            "POST", "/_control/workspaces",
            {{"name", "Team"}, {"members", {{{"email", "ada@example.test"}, {"role", "owner"}}}}})["id"];
    }
    ~TwoClients() override {
        for (auto& dir : dirs) {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    }
    // A client signed in as ada with a refresh token of its own, started on
    // its data directory (a new one unless given), once its start settled.
    std::unique_ptr<HostProcess> client(const std::string& refresh, std::string dir = "") {
        if (dir.empty()) {
            dir = (std::filesystem::temp_directory_path() /
                   ("quorvane-two-" + std::to_string(std::random_device{}())))
                      .string();
            dirs.push_back(dir);
            server.control("POST", "/_control/tokens",
                           {{"email", "ada@example.test"}, {"refreshToken", refresh}});
        }
        auto host = std::make_unique<HostProcess>(
            dir, std::vector<std::string>{"--server", server.url(), "--refresh-token", refresh});
        EXPECT_TRUE(host->wait_event([](const json& e) { return is_status(e, "idle"); }))
            << "the start's pass";
        return host;
    }
    int feed_connections() const { return server.control("GET", "/_control/feed")["connections"]; }
    // A project put on the server as another user would.
    void put_remote(const json& doc) const {
        server.control("POST", "/_control/documents",
                       {{"workspaceId", workspace}, {"kind", "project"}, {"doc", doc}});
    }
    json names(HostProcess& host) {
        std::multiset<std::string> out;
        for (const auto& p : host.ok("list_projects"))
            out.insert(p["name"].get<std::string>());
        return out;
    }
    json remote(const std::string& id) const {
        const auto reply = server.call("GET", "/api/v1/projects/" + id, nullptr, token());
        return reply.status == 200 ? reply.json() : json();
    }
    // Each test's server issues tokens of its own: one kept across tests
    // would be refused when they run in one process.
    std::string token() const {
        if (token_.empty()) token_ = server.tokens("ada@example.test")["accessToken"];
        return token_;
    }
    static bool changed(const json& event) { return event["event"] == "sync://changed"; }
    // The server's log since it was last cleared, as "METHOD path".
    std::vector<std::string> requests() const {
        std::vector<std::string> out;
        for (const auto& r : server.control("GET", "/_control/log"))
            out.push_back(r["method"].get<std::string>() + " " + r["path"].get<std::string>());
        return out;
    }

    // The last of a full pass's requests.
    std::string environments() const { return "GET /api/v1/workspaces/" + workspace + "/environments"; }
    // The feeds of the next `n` clients connect only when connect_feeds()
    // lets them, once their start has settled.
    void hold_feeds(unsigned n) const {
        server.control("POST", "/_control/script",
                       {{"method", "GET"}, {"path", "/api/v1/ws"}, {"hold", true}, {"times", n}});
    }
    // Lets the `n` held feeds connect, and waits until each has made the full
    // pass its connection asks for: what the log holds next is none of theirs.
    void connect_feeds(unsigned n) const {
        ASSERT_TRUE(server.wait_for_held(n));
        server.control("DELETE", "/_control/log");
        server.release_held();
        ASSERT_TRUE(eventually([&] {
            const auto log = requests();
            return feed_connections() == static_cast<int>(n) &&
                   std::count(log.begin(), log.end(), environments()) == static_cast<std::ptrdiff_t>(n);
        }));
    }

    VendorProcess server;
    std::string workspace;
    std::vector<std::string> dirs;
    mutable std::string token_;
};

TEST_F(TwoClients, AProjectPutOnTheServerAppearsOnBothThroughTheFeed) {
    hold_feeds(2);
    auto a = client("R-a");
    auto b = client("R-b");
    connect_feeds(2);
    a->events.clear();
    b->events.clear();
    server.control("DELETE", "/_control/log");
    put_remote(project(kP, "Orders"));
    // Ticks only upload: what comes down came with the feed's notice, each
    // client asking for the one project and making no full pass.
    ASSERT_TRUE(a->wait_event(changed));
    ASSERT_TRUE(b->wait_event(changed));
    const auto log = requests();
    EXPECT_EQ(std::count(log.begin(), log.end(), "GET /api/v1/projects/" + kP), 2);
    EXPECT_EQ(std::count(log.begin(), log.end(), "GET /api/v1/workspaces"), 0);
    EXPECT_EQ(names(*a), json({"Orders"}));
    EXPECT_EQ(names(*b), json({"Orders"}));
    EXPECT_EQ(a->finish(), 0);
    EXPECT_EQ(b->finish(), 0);
}

TEST_F(TwoClients, EditsOnBothSidesGiveOneServerVersionAndOneConflictedCopy) {
    put_remote(project(kP, "Orders"));
    auto a = client("R-a");
    auto b = client("R-b");
    ASSERT_EQ(names(*b), json({"Orders"}));
    a->events.clear();
    b->events.clear();
    a->ok("save_project", {{"project", project(kP, "Orders", "from A")}});
    b->ok("save_project", {{"project", project(kP, "Orders", "from B")}});

    auto conflict = [](const json& e) {
        return e["event"] == "sync://status" && !e["payload"]["conflicts"].empty();
    };
    // The side that lost keeps its edit as a copy; the one that won sees
    // nothing of it.
    HostProcess* lost = nullptr;
    ASSERT_TRUE(eventually([&] {
        if (a->wait_event(conflict, 50ms))
            lost = a.get();
        else if (b->wait_event(conflict, 50ms))
            lost = b.get();
        return lost != nullptr;
    }));
    HostProcess* won = lost == a.get() ? b.get() : a.get();
    const std::string lost_note = lost == a.get() ? "from A" : "from B";
    const std::string won_note = lost == a.get() ? "from B" : "from A";

    ASSERT_TRUE(eventually([&] { return remote(kP)["doc"]["description"] == won_note; }));
    EXPECT_EQ(remote(kP)["version"], 2) << "one upload was accepted, the other refused";
    ASSERT_TRUE(eventually([&] { return won->ok("get_project", {{"id", kP}})["description"] == won_note; }));
    ASSERT_TRUE(eventually([&] { return lost->ok("get_project", {{"id", kP}})["description"] == won_note; }));
    const json projects = lost->ok("list_projects");
    ASSERT_EQ(projects.size(), 2u);
    const json& copy = projects[0]["id"] == kP ? projects[1] : projects[0];
    EXPECT_TRUE(std::regex_match(copy["name"].get<std::string>(),
                                 std::regex(R"(Orders \(conflicted copy \d{4}-\d{2}-\d{2} \d{2}:\d{2}\))")))
        << copy["name"];
    EXPECT_TRUE(copy["workspaceId"].is_null());
    EXPECT_EQ(lost->ok("get_project", {{"id", copy["id"]}})["description"], lost_note) << "no edit lost";
    EXPECT_EQ(won->ok("list_projects").size(), 1u);
    EXPECT_EQ(a->finish(), 0);
    EXPECT_EQ(b->finish(), 0);
}

TEST_F(TwoClients, AProjectDeletedOnOneLeavesTheOthersUnsentWorkAsALocalProject) {
    put_remote(project(kP, "Orders"));
    auto a = client("R-a");
    auto b = client("R-b");
    ASSERT_TRUE(eventually([&] { return feed_connections() == 2; }));
    // B's uploads do not get through: its edit stays unsent.
    server.control("POST", "/_control/script",
                   {{"method", "PUT"}, {"path", "/api/v1/projects/" + kP}, {"drop", true}, {"times", 1000}});
    b->ok("save_project", {{"project", project(kP, "Orders", "unsent on B")}});
    b->events.clear();
    EXPECT_TRUE(a->ok("delete_project", {{"id", kP}}).is_null());
    EXPECT_TRUE(a->ok("list_projects").empty());
    EXPECT_TRUE(remote(kP).is_null());

    ASSERT_TRUE(b->wait_event([](const json& e) {
        return e["event"] == "sync://status" &&
               e["payload"]["conflicts"].dump().find("deletedOnServer") != std::string::npos;
    }));
    const json projects = b->ok("list_projects");
    ASSERT_EQ(projects.size(), 1u);
    EXPECT_NE(projects[0]["id"], kP);
    EXPECT_TRUE(projects[0]["workspaceId"].is_null()) << "a local project now";
    EXPECT_EQ(b->ok("get_project", {{"id", projects[0]["id"]}})["description"], "unsent on B");
    EXPECT_EQ(a->finish(), 0);
    EXPECT_EQ(b->finish(), 0);
}

TEST_F(TwoClients, AFeedClosedByTheServerReconnectsAfterASecondWithOneFullPass) {
    hold_feeds(1);
    auto a = client("R-a");
    connect_feeds(1);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The last round's full pass has made its requests.
        server.control("DELETE", "/_control/log");
        const auto dropped = std::chrono::steady_clock::now();
        server.control("POST", "/_control/feed/drop", {{"mode", "close"}});
        ASSERT_TRUE(eventually([&] { return feed_connections() == 1; }));
        EXPECT_GE(std::chrono::steady_clock::now() - dropped, 900ms) << "not at once";
        std::vector<std::string> log;
        ASSERT_TRUE(eventually([&] {
            log = requests();
            return std::count(log.begin(), log.end(), environments()) >= 1;
        }));
        EXPECT_EQ(std::count(log.begin(), log.end(), "GET /api/v1/ws"), 1);
        EXPECT_EQ(std::count(log.begin(), log.end(), "GET /api/v1/workspaces"), 1) << "one full pass";
    }
    EXPECT_EQ(a->finish(), 0);
}

// The upload reaches the server, which takes it only once the client is
// gone: the next start finds the server holding exactly its edit, at a
// version it never heard of. That is no conflict; an edit of someone else's
// made since still is one.
TEST_F(TwoClients, AClientKilledBeforeTheServerTookItsUploadFindsNoConflictAtItsNextStart) {
    int n = 0;
    for (const bool moved_on : {false, true}) {
        SCOPED_TRACE(moved_on ? "someone else's edit since" : "the server holds the edit");
        const std::string id = "0190aaaa-0000-7000-8000-00000000010" + std::to_string(++n);
        put_remote(project(id, "Orders"));
        auto a = client("R-first-" + std::to_string(n));
        const std::string dir = dirs.back();
        server.control("POST", "/_control/script",
                       {{"method", "PUT"}, {"path", "/api/v1/projects/" + id}, {"hold", true}});
        a->ok("save_project", {{"project", project(id, "Orders", "mine")}});
        ASSERT_TRUE(server.wait_for_held(1)) << "the tick's upload";
        a->kill_now();
        server.release_held();
        ASSERT_TRUE(eventually([&] { return remote(id)["version"] == 2; })) << "the server took it";
        if (moved_on) put_remote(project(id, "Orders", "theirs"));

        const std::string again = "R-again-" + std::to_string(n);
        server.control("POST", "/_control/tokens", {{"email", "ada@example.test"}, {"refreshToken", again}});
        a = client(again, dir);
        const auto first_idle = std::find_if(a->events.begin(), a->events.end(),
                                             [](const json& e) { return is_status(e, "idle"); });
        ASSERT_NE(first_idle, a->events.end());
        const json conflicts = (*first_idle)["payload"]["conflicts"];
        std::vector<json> copies;
        for (const auto& p : a->ok("list_projects"))
            if (p["id"] != id && p["name"].get<std::string>().starts_with("Orders (conflicted copy "))
                copies.push_back(p);
        if (!moved_on) {
            EXPECT_TRUE(conflicts.empty()) << conflicts;
            EXPECT_TRUE(copies.empty());
            EXPECT_EQ(a->ok("get_project", {{"id", id}})["description"], "mine");
            EXPECT_EQ(remote(id)["version"], 2) << "nothing sent again";
        } else {
            ASSERT_EQ(conflicts.size(), 1u) << conflicts;
            EXPECT_EQ(conflicts[0]["reason"], "versionConflict");
            ASSERT_EQ(copies.size(), 1u);
            EXPECT_EQ(a->ok("get_project", {{"id", copies[0]["id"]}})["description"], "mine")
                << "no edit lost";
            EXPECT_EQ(a->ok("get_project", {{"id", id}})["description"], "theirs");
        }
        EXPECT_EQ(a->finish(), 0);
    }
}

std::string integrity(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr);
    std::string out = sqlite3_step(statement) == SQLITE_ROW
                          ? reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))
                          : "no answer";
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return out;
}

TEST_F(TwoClients, AClientKilledInTheMiddleOfAPassLosesNothingAndConvergesAfterwards) {
    constexpr int kRemote = 400;
    std::vector<std::string> remote_ids;
    for (int n = 0; n < kRemote; ++n) {
        char id[40];
        std::snprintf(id, sizeof id, "0190dddd-0000-7000-8000-%012d", n);
        remote_ids.push_back(id);
        put_remote(project(id, "Remote " + std::to_string(n), std::string(4000, 'r')));
    }
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("quorvane-two-" + std::to_string(std::random_device{}())))
            .string();
    dirs.push_back(dir);
    server.control("POST", "/_control/tokens", {{"email", "ada@example.test"}, {"refreshToken", "R-a"}});
    server.control("POST", "/_control/tokens", {{"email", "ada@example.test"}, {"refreshToken", "R-a2"}});

    // Local saves go on while the first full pass fetches the server's
    // projects; the process is killed part way through, while the server
    // holds its answer for one of them.
    server.control("POST", "/_control/script",
                   {{"method", "GET"}, {"path", "/api/v1/projects/" + remote_ids[kRemote / 2]}, {"hold", true}});
    auto a = std::make_unique<HostProcess>(
        dir, std::vector<std::string>{"--server", server.url(), "--refresh-token", "R-a"});
    std::vector<std::string> saved;
    for (int n = 0; n < 1000; ++n) {
        char id[40];
        std::snprintf(id, sizeof id, "0190eeee-0000-7000-8000-%012d", n);
        a->ok("save_project", {{"project", project(id, "Local " + std::to_string(n))}});
        saved.push_back(id);
        if (n % 10 == 0 && server.control("GET", "/_control/held")["held"] == 1) break;
    }
    ASSERT_TRUE(server.wait_for_held(1));
    a->kill_now();
    server.release_held();
    int fetched_before_kill = 0;
    for (const auto& r : server.control("GET", "/_control/log"))
        fetched_before_kill += r["path"].get<std::string>().starts_with("/api/v1/projects/");
    EXPECT_LT(fetched_before_kill, kRemote) << "the kill came after the pass";
    EXPECT_GT(fetched_before_kill, 0) << "the kill came before the pass";

    EXPECT_EQ(integrity(dir + "/quorvane.db"), "ok");
    a = std::make_unique<HostProcess>(
        dir, std::vector<std::string>{"--server", server.url(), "--refresh-token", "R-a2"});
    ASSERT_TRUE(a->wait_event([](const json& e) { return is_status(e, "idle"); }, 60s));
    std::set<std::string> have;
    for (const auto& p : a->ok("list_projects"))
        have.insert(p["id"].get<std::string>());
    for (const auto& id : saved)
        EXPECT_TRUE(have.contains(id)) << "a saved project was lost: " << id;
    for (const auto& id : remote_ids)
        EXPECT_TRUE(have.contains(id)) << "not brought in: " << id;
    EXPECT_EQ(have.size(), saved.size() + remote_ids.size());
    EXPECT_EQ(a->finish(), 0);
    const std::string db = dir + "/quorvane.db";
    EXPECT_EQ(integrity(db), "ok");
}

}  // namespace
}  // namespace quorvane::core_host::testing
