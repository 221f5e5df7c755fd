// A server that shares documents the store must not take, against one
// signed-in core host: documents that do not read, one that carries a
// private project's id inside, and an environment attached to a private
// project. The private project stays as it was, the project list still
// lists, and the sync status says what was refused.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "host_process.h"
#include "tools/vendor-server/tests/vendor_process.h"

namespace quorvane::core_host::testing {
namespace {

using json = nlohmann::json;
using vendor_server::testing::VendorProcess;

// Three refusals are packed into one synchronisation. The fixture starts a server with one
// workspace and a host already signed in to it, and lets the host's first pass end. The test then
// saves a private project, plants two bad projects and one environment on the server, and calls
// sync_now once. The answer to that call carries the refusals, and the read commands after it show
// that the private project did not change. The project must be saved before the pass, since two of
// the planted documents point at its id.
const std::string kPrivate = "0190aaaa-0000-7000-8000-0000000000f1";
const std::string kHijack = "0190aaaa-0000-7000-8000-000000000001";
const std::string kNull = "0190aaaa-0000-7000-8000-000000000002";
const std::string kEnv = "0190aaaa-0000-7000-8000-0000000000e1";

json request(const std::string& id, const std::string& name) {
    return {{"type", "request"}, {"id", id}, {"name", name}, {"method", "GET"}, {"url", "/" + name}};
}

class SharedDocuments : public ::testing::Test {
  protected:
    // Members are built in the order of their declaration, so the server is running before this
    // body talks to it.
    SharedDocuments()
        : dir((std::filesystem::temp_directory_path() /
               ("quorvane-shared-" + std::to_string(std::random_device{}())))
                  .string()) {
        workspace = server.control(
            "POST", "/_control/workspaces",
            {{"name", "Team"}, {"members", {{{"email", "ada@example.test"}, {"role", "owner"}}}}})["id"];
        // The token has to be known to the server before the host starts, because the host is
        // given it on its command line.
        server.control("POST", "/_control/tokens", {{"email", "ada@example.test"}, {"refreshToken", "R-a"}});
        host = std::make_unique<HostProcess>(
            dir, std::vector<std::string>{"--server", server.url(), "--refresh-token", "R-a"});
        // The first pass must be over before a test plants documents, or it could meet some of
        // them ahead of sync_now.
        EXPECT_TRUE(host->wait_event([](const json& e) {
            return e["event"] == "sync://status" && e["payload"]["state"] == "idle";
        })) << "the start's pass";
    }
    ~SharedDocuments() override {
        // The host ends before its directory is removed. The error_code overload below keeps a
        // failed removal from throwing out of the destructor.
        EXPECT_EQ(host->finish(), 0);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Listed in the workspace as itself, but its every fetch answers `doc`.
    void share_as(const std::string& id, const json& doc) {
        // Only `doc` is bad here: the envelope around it names the right id, workspace and
        // version. The script is set before the document is listed, so no fetch can get the plain
        // listed one.
        server.control("POST", "/_control/script",
                       {{"method", "GET"},
                        {"path", "/api/v1/projects/" + id},
                        {"status", 200},
                        {"body", {{"id", id}, {"workspaceId", workspace}, {"version", 1}, {"doc", doc}}},
                        {"times", 1000}});
        server.control(
            "POST", "/_control/documents",
            {{"workspaceId", workspace}, {"kind", "project"}, {"doc", {{"id", id}, {"name", id}}}});
    }

    VendorProcess server;
    std::string dir;
    std::string workspace;
    std::unique_ptr<HostProcess> host;
};

TEST_F(SharedDocuments, NoneHidesReplacesOrJoinsAPrivateProject) {
    const json mine =
        host->ok("save_project",
                 {{"project",
                   {{"id", kPrivate},
                    {"name", "Private"},
                    {"items", json::array({request("0190aaaa-0000-7000-8000-0000000000c1", "one"),
                                           request("0190aaaa-0000-7000-8000-0000000000c2", "two"),
                                           request("0190aaaa-0000-7000-8000-0000000000c3", "three")})}}}});
    // Listed as kHijack but naming kPrivate inside. Stored by its inner id, it would replace the
    // three requests with one.
    share_as(kHijack, {{"id", kPrivate},
                       {"name", "Hijack"},
                       {"items", json::array({request("0190aaaa-0000-7000-8000-0000000000c9", "theirs")})}});
    // The nullptr becomes a JSON null, a document that cannot be read as a project.
    share_as(kNull, nullptr);
    // No script is needed: this document reads well, and only its projectId is wrong, naming a
    // project the workspace does not hold.
    server.control("POST", "/_control/documents",
                   {{"workspaceId", workspace},
                    {"kind", "environment"},
                    {"doc", {{"id", kEnv}, {"name", "Attached"}, {"projectId", kPrivate}}}});

    const json status = host->ok("sync_now");
    EXPECT_EQ(status["state"], "idle");
    // A lastError that is no string becomes empty text, so the comparison below fails with a
    // readable difference instead of get throwing.
    const std::string last_error =
        status["lastError"].is_string() ? status["lastError"].get<std::string>() : "";
    // The whole text is compared, so the count, the reasons and their order all matter: the two
    // projects come first, then the environment.
    EXPECT_EQ(last_error, "3 documents could not be synced: invalid server document: it names the id " +
                              kPrivate + " (id " + kHijack +
                              "); invalid server document: invalid type: null, expected "
                              "struct Project at line 1 column 4 (id " +
                              kNull +
                              "); server document refused: its project is not shared in its workspace (id " +
                              kEnv + ")");

    const json projects = host->ok("list_projects");
    ASSERT_EQ(projects.size(), 1u) << projects;
    EXPECT_EQ(projects[0]["id"], kPrivate);
    EXPECT_TRUE(projects[0]["workspaceId"].is_null());
    EXPECT_EQ(host->ok("get_project", {{"id", kPrivate}}), mine) << "the private project as it was saved";
    // The refused document is not kept under the id it was listed by either.
    EXPECT_EQ(host->err("get_project", {{"id", kHijack}})["code"], "notFound");
    EXPECT_EQ(host->ok("list_environments", {{"projectId", kPrivate}}), json::array());
}

}  // namespace
}  // namespace quorvane::core_host::testing
