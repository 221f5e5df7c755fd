// The server-backed commands through the headless host against the
// stand-in vendor server: the browser sign-in followed as a browser would,
// sign-out, a sign-in cancelled by the next one or refused at the code
// exchange, and every command of the set answering for itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/server/testing/support.h"
#include "host_process.h"
#include "tools/vendor-server/tests/vendor_process.h"

namespace quorvane::core_host::testing {
namespace {

using json = nlohmann::json;
using vendor_server::testing::VendorProcess;

// These tests talk to the host line by line, because a sign-in does not fit a plain call and
// answer. A login first yields a line with the link to open, and its answer comes only after that
// link has been followed to the host's listener. So the tests send login with call, pick lines out
// of the stream with until, and play the browser with follow in between. Events passed on the way
// are stored in the host's list, which saw_status searches later. The last test sends a table of
// commands and looks only at the kind of answer. One id serves there for projects, requests,
// suites and users alike.
const std::string kId = "0190aaaa-0000-7000-8000-000000000001";

class CoreHostServer : public ::testing::Test {
  protected:
    // The host's arguments need the server's address, so the server must stay declared before the
    // host. No refresh token is passed, so each test starts signed out.
    CoreHostServer()
        : dir((std::filesystem::temp_directory_path() /
               ("quorvane-sign-in-" + std::to_string(std::random_device{}())))
                  .string()),
          host(std::make_unique<HostProcess>(
              dir, std::vector<std::string>{"--server", server.url(), "--update-feed",
                                            server.url("/downloads/")})) {}
    ~CoreHostServer() override {
        host.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Reads on until a line for which `match` holds; events met on the way
    // are kept with the host's.
    json until(const std::function<bool(const json&)>& match) {
        // Lines that do not match are consumed, and only events are kept. An answer skipped here
        // cannot be waited for afterwards, so a caller that needs two lines in unknown order must
        // catch both in one call.
        for (;;) {
            auto line = host->next();
            if (!line) {
                // A fatal assertion needs a function returning void, so this one records the
                // failure and hands the caller a JSON null.
                ADD_FAILURE() << "no such line came";
                return nullptr;
            }
            if (line->contains("event")) host->events.push_back(*line);
            if (match(*line)) return *line;
        }
    }
    // The id is captured by value because the returned function outlives this call. The contains
    // test must come first: indexing a const object by a missing key is undefined in this JSON
    // library.
    static std::function<bool(const json&)> answer_to(int id) {
        return [id](const json& line) { return line.contains("id") && line["id"] == id; };
    }
    static bool opened(const json& line) { return line.contains("opened"); }
    // What the browser does with the start page: it follows the redirect to
    // the listener and shows what comes back.
    static void follow(const std::string& start_url) {
        // The redirect is not followed by raw_get, so its location header can be read and fetched
        // as a second step. A fatal assertion in here leaves only this function, and the test goes
        // on.
        const auto start = server::testing::raw_get(start_url);
        ASSERT_TRUE(start);
        ASSERT_EQ(start->rfind("HTTP/1.1 302", 0), 0u) << *start;
        const auto page = server::testing::raw_get(server::testing::raw_header(*start, "location"));
        ASSERT_TRUE(page);
        EXPECT_EQ(page->rfind("HTTP/1.1 200", 0), 0u) << *page;
    }
    // Searches only the events read so far and waits for nothing.
    bool saw_status(const std::string& state) const {
        for (const json& e : host->events)
            if (e["event"] == "sync://status" && e["payload"]["state"] == state) return true;
        return false;
    }

    VendorProcess server;
    std::string dir;
    std::unique_ptr<HostProcess> host;
};

TEST_F(CoreHostServer, SignInThroughTheBrowserThenOut) {
    EXPECT_EQ(host->ok("auth_status"), json({{"loggedIn", false}, {"offline", false}}));
    // Sent without waiting: the answer cannot come before follow has run, so a blocking ok would
    // never get to it.
    host->call(1, "login");
    const std::string start = until(opened)["opened"];
    // Only the start of the link is compared, since the nonce at its end differs between sign-ins.
    EXPECT_EQ(start.rfind(server.url("/auth/google/start?client=desktop&nonce="), 0), 0u) << start;
    follow(start);
    const json signed_in = until(answer_to(1));
    ASSERT_TRUE(signed_in.contains("ok")) << signed_in.dump();
    EXPECT_EQ(signed_in["ok"]["user"]["email"], "ada@example.test");
    EXPECT_TRUE(host->wait_event([](const json& e) {
        return e["event"] == "sync://status" && e["payload"]["state"] == "idle";
    })) << "synchronisation started with the sign-in";

    const json status = host->ok("auth_status");
    EXPECT_EQ(status["loggedIn"], true);
    EXPECT_EQ(status["offline"], false);
    EXPECT_EQ(status["user"]["name"], "Ada");

    // Empties the log, so that the logout found below belongs to this sign-out and not to earlier
    // traffic.
    server.control("DELETE", "/_control/log");
    EXPECT_EQ(host->ok("logout"), json({{"loggedIn", false}, {"offline", false}}));
    // As saw_status does not wait, this also requires the event to have come no later than the
    // answer to logout.
    EXPECT_TRUE(saw_status("loggedOut"));
    // A request of the synchronisation just stopped that was under way
    // already may reach the server after the sign-out's own.
    const json sent = server.control("GET", "/_control/log");
    const auto logout = std::find_if(sent.begin(), sent.end(), [](const json& r) {
        return r["method"] == "POST" && r["path"] == "/api/v1/auth/logout";
    });
    ASSERT_NE(logout, sent.end()) << sent.dump();
    // The sign-out carries no access token: the refresh token in the body, its single field, is
    // what names the session.
    EXPECT_FALSE((*logout)["headers"].contains("authorization"));
    // With exceptions turned off, bad JSON gives a discarded value, and the assertion below can
    // print the body.
    const json body = json::parse((*logout)["body"].get<std::string>(), nullptr, false);
    ASSERT_FALSE(body.is_discarded()) << "not JSON: " << (*logout)["body"];
    EXPECT_EQ(body.size(), 1u) << body.dump();
    EXPECT_TRUE(body.contains("refreshToken")) << body.dump();

    // Emptied again, so that an empty log at the end speaks for the two commands that follow and
    // no others.
    server.control("DELETE", "/_control/log");
    EXPECT_EQ(host->ok("auth_status"), json({{"loggedIn", false}, {"offline", false}}));
    EXPECT_EQ(host->err("list_workspaces")["code"], "notLoggedIn");
    EXPECT_TRUE(server.control("GET", "/_control/log").empty()) << "the token is forgotten: nothing is sent";
}

TEST_F(CoreHostServer, ASecondSignInCancelsTheFirstAndAnExpiredCodeIsSaidSo) {
    host->call(1, "login");
    // This link is never followed, which leaves the first sign-in waiting when the second begins.
    const std::string first = until(opened)["opened"];
    host->call(2, "login");
    std::string second;
    json cancelled;
    // The second link and the first sign-in's cancellation may come in either order. One call
    // gathers both and stops when it has them; two calls in a row could drop the line that came
    // early.
    until([&](const json& line) {
        if (opened(line)) second = line["opened"];
        if (answer_to(1)(line)) cancelled = line;
        return !second.empty() && !cancelled.is_null();
    });
    EXPECT_EQ(cancelled["err"], json({{"code", "loginCancelled"}, {"message", "Sign-in was cancelled."}}));
    EXPECT_NE(first, second) << "a port and a nonce of its own";

    // Set before the browser step, because the host exchanges the code once the browser has come
    // back. The listener's page is still expected to be a 200, so the refusal shows only in the
    // answer to login.
    server.control("POST", "/_control/script",
                   {{"method", "POST"},
                    {"path", "/api/v1/auth/exchange"},
                    {"status", 401},
                    {"body", {{"code", "invalidCode"}, {"message", "used"}}}});
    follow(second);
    // The server's invalidCode and its message "used" are not passed on: the host gives a code and
    // a text of its own.
    EXPECT_EQ(until(answer_to(2))["err"],
              json({{"code", "loginExpired"}, {"message", "The sign-in link expired. Please try again."}}));
    EXPECT_EQ(host->ok("auth_status")["loggedIn"], false) << "nothing was stored";
}

TEST_F(CoreHostServer, EveryCommandAnswersForItself) {
    const json options = {
        {"requestIds", nullptr}, {"iterations", 1}, {"data", json::array()}, {"delayMs", 0}};
    const json suite_input = {{"name", "S"},      {"iterations", 1},  {"data", json::array()},
                              {"delayMs", 0},     {"enabled", false}, {"recipients", json::array()},
                              {"notify", "never"}};
    // Rows run from top to bottom in one host, so earlier ones set the state for later ones. A row
    // may well fail, as get_project can before save_project has run, because the loop accepts
    // proper errors too. The server settings row repeats the address the host was started with, so
    // the login at the end still reaches this server.
    const std::vector<std::pair<std::string, json>> calls = {
        {"app_info", json::object()},
        {"list_projects", json::object()},
        {"get_project", {{"id", kId}}},
        {"save_project", {{"project", {{"id", kId}, {"name", "P"}}}}},
        {"save_projects", {{"projects", json::array()}}},
        {"create_project", {{"name", "Q"}}},
        {"list_environments", {{"projectId", kId}}},
        {"save_environment", {{"environment", {{"id", kId}, {"name", "E"}, {"projectId", kId}}}}},
        {"delete_environment", {{"id", kId}}},
        {"get_globals", json::object()},
        {"save_globals", {{"variables", json::array()}}},
        {"get_local_values", {{"scope", "globals"}, {"ownerId", ""}}},
        {"save_local_values", {{"scope", "globals"}, {"ownerId", ""}, {"values", json::object()}}},
        {"send_request", {{"projectId", kId}, {"requestId", kId}}},
        {"request_snippet", {{"projectId", kId}, {"requestId", kId}, {"language", "curl"}}},
        {"run_project", {{"runId", "r"}, {"projectId", kId}, {"options", options}}},
        {"parse_run_data", {{"content", "a\n1"}, {"format", "csv"}}},
        {"import_postman", {{"json", "{}"}}},
        {"import_native", {{"json", "{}"}}},
        {"export_native", {{"id", kId}}},
        {"save_example", {{"projectId", kId}, {"requestId", kId}, {"name", "x"}, {"run", json::object()}}},
        {"render_markdown", {{"source", "# a"}}},
        {"get_sync_status", json::object()},
        {"open_external", {{"url", "https://example.test/"}}},
        {"open_docs", {{"projectId", kId}}},
        {"open_suite_run", {{"workspaceId", kId}, {"projectId", kId}, {"runId", kId}}},
        {"check_for_update", json::object()},
        {"get_server_settings", json::object()},
        {"set_server_settings", {{"baseUrl", server.url()}}},
        {"auth_status", json::object()},
        {"logout", json::object()},
        {"list_workspaces", json::object()},
        {"create_workspace", {{"name", "W"}}},
        {"delete_workspace", {{"workspaceId", kId}}},
        {"list_members", {{"workspaceId", kId}}},
        {"set_member_role", {{"workspaceId", kId}, {"userId", kId}, {"role", "editor"}}},
        {"remove_member", {{"workspaceId", kId}, {"userId", kId}}},
        {"list_users", json::object()},
        {"list_invites", json::object()},
        {"create_invite", {{"email", "a@b"}}},
        {"delete_invite", {{"email", "a@b"}}},
        {"share_project", {{"projectId", kId}, {"workspaceId", kId}}},
        {"move_project", {{"projectId", kId}}},
        {"sync_now", json::object()},
        {"send_test_email", {{"suiteId", kId}}},
        {"list_suites", {{"projectId", kId}}},
        {"get_suite", {{"suiteId", kId}}},
        {"create_suite", {{"projectId", kId}, {"input", suite_input}}},
        {"update_suite", {{"suiteId", kId}, {"version", 1}, {"input", suite_input}}},
        {"delete_suite", {{"suiteId", kId}}},
        {"run_suite", {{"suiteId", kId}}},
        {"list_suite_runs", {{"suiteId", kId}}},
        {"get_suite_run", {{"runId", kId}}},
        {"preview_schedule", {{"schedule", "0 * * * *"}}},
        {"delete_project", {{"id", kId}}},
    };
    std::set<std::string> names;
    const json not_available = {{"code", "internal"}, {"message", "not available yet"}};
    // The first command gets 11, which keeps 1 free for the login at the end.
    int id = 10;
    for (const auto& [cmd, args] : calls) {
        names.insert(cmd);
        host->call(++id, cmd, args);
        const json answer = until(answer_to(id));  // past the links it opened
        // A successful answer has no err, so value yields null, which differs from the placeholder
        // and passes.
        EXPECT_NE(answer.value("err", json()), not_available) << cmd;
        // A record too long to spell out here is refused by the channel.
        if (cmd != "save_example") {
            // A command's own error is an object with a code and a message. A bare string means
            // that the channel refused the call, for instance because the arguments did not fit.
            EXPECT_FALSE(answer.contains("err") && answer["err"].is_string()) << cmd << " " << answer.dump();
        }
    }
    // The sign-in answers only when the browser comes back: it has begun.
    names.insert("login");
    host->call(1, "login");
    const json start = until(opened);
    EXPECT_NE(start["opened"].get<std::string>().find("/auth/google/start"), std::string::npos)
        << start.dump();
    // The table's 55 commands and login make 56. A set ignores repeats, so a row entered twice
    // does not raise the count, and a new command needs both a row and a new number here.
    EXPECT_EQ(names.size(), 56u);
    // The login is still waiting for a browser that will not come, so the host is killed instead
    // of being asked to finish.
    host->kill_now();
}

}  // namespace
}  // namespace quorvane::core_host::testing
