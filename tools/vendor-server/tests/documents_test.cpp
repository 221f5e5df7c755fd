// Shared projects and environments: listings, versions with If-Match, the
// first upload of an id, roles, removal and moves.

#include <gtest/gtest.h>

#include "vendor_process.h"

namespace quorvane::vendor_server::testing {
namespace {

using testing::project_id;
using testing::env_id;

// Checks how the server keeps shared documents: who may read and write them, how versions count
// up, and what goes along when a project is deleted or moved. Each test builds its own Shared,
// which starts a server and sets up users and a workspace, then acts through create() and put() or
// plain calls. project_doc() gives the same id each time, so a second upload in one test collides
// with the first, and the name and version tell edits apart.
Json project_doc(const std::string& name) {
    return {{"id", project_id}, {"name", name}, {"items", Json::array()}};
}

// Ada owns "One"; Bob edits it; Cy views it.
struct Shared {
    // The initializers below run in declaration order and use server, through tokens(),
    // user_with_token() or workspace(), so it has to stay first.
    VendorProcess server;
    std::string ada = server.tokens("ada@example.test")["accessToken"];
    std::string bob = server.user_with_token("bob@example.test").second;
    std::string cy = server.user_with_token("cy@example.test").second;
    std::string dan = server.user_with_token("dan@example.test").second;
    std::string one = workspace(
        "One",
        {{"ada@example.test", "owner"}, {"bob@example.test", "editor"}, {"cy@example.test", "viewer"}});

    std::string workspace(const std::string& name,
                          const std::vector<std::pair<std::string, std::string>>& members) {
        Json list = Json::array();
        for (const auto& [email, role] : members)
            list.push_back({{"email", email}, {"role", role}});
        return server.control("POST", "/_control/workspaces", {{"name", name}, {"members", list}})["id"];
    }
    Reply create(const std::string& workspace, const std::string& kind, const Json& doc,
                 const std::string& token) {
        return server.call("POST", "/api/v1/workspaces/" + workspace + "/" + kind, doc, token);
    }
    // Writes to the path of project_id whatever id says; id only changes the body, which lets a
    // test send a mismatch. An empty if_match leaves the header out, which is not the same as a
    // stale version: the server then accepts the write.
    Reply put(const std::string& doc_name, const std::string& if_match, const std::string& token,
              const std::string& id = project_id) {
        Headers h;
        if (!if_match.empty()) h.emplace_back("If-Match", if_match);
        Json doc = project_doc(doc_name);
        doc["id"] = id;
        return server.call("PUT", "/api/v1/projects/" + project_id, doc, token, h);
    }
};

TEST(VendorServerDocuments, AnUploadStartsAtVersionOneAndIsListedWithItsSummary) {
    Shared s;
    const Reply created = s.create(s.one, "projects", project_doc("Orders"), s.bob);
    ASSERT_EQ(created.status, 201u) << created.body;
    EXPECT_EQ(
        created.json(),
        (Json{{"id", project_id}, {"workspaceId", s.one}, {"version", 1}, {"doc", project_doc("Orders")}}));
    const Json env = {
        {"id", env_id}, {"name", "Local"}, {"projectId", project_id}, {"variables", Json::array()}};
    ASSERT_EQ(s.create(s.one, "environments", env, s.bob).status, 201u);

    const Json projects =
        s.server.call("GET", "/api/v1/workspaces/" + s.one + "/projects", nullptr, s.cy).json();
    ASSERT_EQ(projects.size(), 1u);
    EXPECT_EQ(projects[0]["name"], "Orders");
    EXPECT_EQ(projects[0]["version"], 1);
    // A project has no parent project, so its summary carries null where an environment can name
    // one.
    EXPECT_TRUE(projects[0]["projectId"].is_null());
    EXPECT_TRUE(projects[0]["updatedAt"].is_string());
    const Json envs =
        s.server.call("GET", "/api/v1/workspaces/" + s.one + "/environments", nullptr, s.cy).json();
    ASSERT_EQ(envs.size(), 1u);
    EXPECT_EQ(envs[0]["projectId"], project_id);
    EXPECT_EQ(s.server.call("GET", "/api/v1/environments/" + env_id, nullptr, s.cy).json()["doc"], env);
}

TEST(VendorServerDocuments, AnUpdateNamesTheVersionItReplacesInIfMatch) {
    Shared s;
    ASSERT_EQ(s.create(s.one, "projects", project_doc("v1"), s.ada).status, 201u);
    struct Case {
        const char* what;
        std::string if_match, id;
        unsigned status;
        int version;  // the answer's version, or the conflict's current version
    };
    // Order matters: an accepted write raises the version by one and a refused one leaves it
    // alone. From 1 the current version gives 2, the repeated 1 is stale and conflicts at 2, 2
    // gives 3, and a write without If-Match gives 4. -1 is read as a number that does not match,
    // hence 409, while a quoted 4 is no number and gives 400. The last case names the right
    // version, so only the other id can be the reason.
    const Case cases[] = {
        {"the current version", "1", project_id, 200, 2},
        {"a stale version", "1", project_id, 409, 2},
        {"the new current version", "2", project_id, 200, 3},
        {"a negative version", "-1", project_id, 409, 3},
        {"no If-Match: the last write wins", "", project_id, 200, 4},
        {"If-Match that is no number", "\"4\"", project_id, 400, 0},
        {"a body with another id", "4", env_id, 400, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Reply r = s.put(c.what, c.if_match, s.bob, c.id);
        // Stops at the first surprise, since the later cases count on the version reached so far.
        ASSERT_EQ(r.status, c.status) << r.body;
        if (c.status == 200) {
            EXPECT_EQ(r.json()["version"], c.version);
            EXPECT_EQ(r.json()["doc"]["name"], c.what);
        }
        if (c.status == 409) {
            EXPECT_EQ(r.json()["currentVersion"], c.version);
            EXPECT_EQ(r.json()["code"], "versionConflict");
        }
    }
    // The fifth case was the last accepted write, so this shows that neither 400 changed the
    // document.
    EXPECT_EQ(s.server.call("GET", "/api/v1/projects/" + project_id, nullptr, s.cy).json()["doc"]["name"],
              "no If-Match: the last write wins");
}

TEST(VendorServerDocuments, TwoClientsEditingOneVersionGetOneNewVersionAndOneConflict) {
    Shared s;
    ASSERT_EQ(s.create(s.one, "projects", project_doc("base"), s.ada).status, 201u);
    // The two edits are sent one after the other; they clash because both name version 1. Ada's
    // makes it 2, Bob's is refused with that number, and sending it back gets him version 3.
    const Reply first = s.put("Ada's edit", "1", s.ada);
    const Reply second = s.put("Bob's edit", "1", s.bob);
    EXPECT_EQ(first.status, 200u);
    EXPECT_EQ(second.status, 409u);
    EXPECT_EQ(second.json()["currentVersion"], 2);
    const Json current = s.server.call("GET", "/api/v1/projects/" + project_id, nullptr, s.bob).json();
    EXPECT_EQ(current["version"], 2);
    EXPECT_EQ(current["doc"]["name"], "Ada's edit");
    EXPECT_EQ(s.put("Bob's edit", "2", s.bob).json()["version"], 3);
}

TEST(VendorServerDocuments, TheFirstUploadOfAnIdIsRefusedWhenThatIdExists) {
    Shared s;
    ASSERT_EQ(s.create(s.one, "projects", project_doc("Orders"), s.ada).status, 201u);
    const Reply again = s.create(s.one, "projects", project_doc("Orders"), s.bob);
    EXPECT_EQ(again.status, 409u);
    EXPECT_EQ(again.json(),
              (Json{{"code", "alreadyExists"}, {"message", "A document with this id exists already."}}));

    const std::string other = "01900000-0000-7000-8000-0000000000a2";
    // request() sends the text as it is, so malformed JSON can be tried too. The last body has
    // nothing but a valid id and is accepted, so a name is not required for an upload.
    const std::pair<std::string, unsigned> bodies[] = {{"not json", 400},
                                                       {"[]", 400},
                                                       {"{}", 400},
                                                       {R"({"id":"x"})", 400},
                                                       {R"({"id":")" + other + "\"}", 201}};
    for (const auto& [body, status] : bodies) {
        SCOPED_TRACE(body);
        const Reply r = s.server.request("POST", "/api/v1/workspaces/" + s.one + "/projects", body,
                                         {{"Authorization", "Bearer " + s.bob}});
        EXPECT_EQ(r.status, status) << r.body;
    }
}

TEST(VendorServerDocuments, ViewersReadAndOutsidersAreRefused) {
    Shared s;
    ASSERT_EQ(s.create(s.one, "projects", project_doc("Orders"), s.ada).status, 201u);
    const std::string path = "/api/v1/projects/" + project_id;
    struct Case {
        const char* what;
        std::string method, token, target;
        unsigned status;
    };
    // An outsider gets 403 for a document's own path but 404 for the workspace's list. The
    // viewer's POST reuses an id that is taken, so its 403 shows that the role is checked before
    // the id.
    const Case cases[] = {
        {"viewer reads", "GET", s.cy, path, 200},
        {"viewer cannot create", "POST", s.cy, "/api/v1/workspaces/" + s.one + "/projects", 403},
        {"viewer cannot delete", "DELETE", s.cy, path, 403},
        {"outsider cannot read", "GET", s.dan, path, 403},
        {"outsider cannot list", "GET", s.dan, "/api/v1/workspaces/" + s.one + "/projects", 404},
        {"no such document", "GET", s.cy, "/api/v1/projects/01900000-0000-7000-8000-0000000000ff", 404},
        {"an id that is no UUID", "GET", s.cy, "/api/v1/projects/nope", 404},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Json body = c.method == "POST" ? project_doc("x") : Json();
        EXPECT_EQ(s.server.call(c.method, c.target, body, c.token).status, c.status);
    }
    // Version 1 is still current, as the refused calls changed nothing, so only the role can be
    // the reason.
    EXPECT_EQ(s.put("viewer edit", "1", s.cy).status, 403u);
}

TEST(VendorServerDocuments, DeletingAProjectTakesItsEnvironmentsAlong) {
    Shared s;
    ASSERT_EQ(s.create(s.one, "projects", project_doc("Orders"), s.ada).status, 201u);
    ASSERT_EQ(
        s.create(s.one, "environments", {{"id", env_id}, {"name", "Local"}, {"projectId", project_id}}, s.ada)
            .status,
        201u);
    // This environment names no project, so it has to survive the delete; the one with a projectId
    // goes along with its project.
    const std::string loose = "01900000-0000-7000-8000-0000000000e2";
    ASSERT_EQ(s.create(s.one, "environments", {{"id", loose}, {"name", "Own"}}, s.ada).status, 201u);
    EXPECT_EQ(s.server.call("DELETE", "/api/v1/projects/" + project_id, nullptr, s.bob).status, 204u);
    EXPECT_EQ(s.server.call("GET", "/api/v1/environments/" + env_id, nullptr, s.bob).status, 404u);
    const Json envs =
        s.server.call("GET", "/api/v1/workspaces/" + s.one + "/environments", nullptr, s.bob).json();
    ASSERT_EQ(envs.size(), 1u);
    EXPECT_EQ(envs[0]["id"], loose);
    EXPECT_EQ(s.server.call("DELETE", "/api/v1/projects/" + project_id, nullptr, s.bob).status, 404u);
}

TEST(VendorServerDocuments, AMovedProjectTakesItsEnvironmentsAtTheirNextVersions) {
    Shared s;
    // Bob is editor in One, owner in Two and viewer in Three; Cy only views One and Two; Ada is
    // not in Two. Viewing the target is not enough for a move, and the refused moves come first,
    // so the version in the accepted answer also shows that they changed nothing.
    const std::string two =
        s.workspace("Two", {{"bob@example.test", "owner"}, {"cy@example.test", "viewer"}});
    const std::string three = s.workspace("Three", {{"bob@example.test", "viewer"}});
    ASSERT_EQ(s.create(s.one, "projects", project_doc("Orders"), s.ada).status, 201u);
    ASSERT_EQ(
        s.create(s.one, "environments", {{"id", env_id}, {"name", "Local"}, {"projectId", project_id}}, s.ada)
            .status,
        201u);
    // Raises the project to 2 while the environment stays at 1, so the move's 3 and 2 show each
    // counting on from its own version.
    ASSERT_EQ(s.put("Orders", "1", s.ada).status, 200u);
    const std::string move = "/api/v1/projects/" + project_id + "/move";

    EXPECT_EQ(s.server.call("POST", move, {{"workspaceId", three}}, s.bob).status, 403u);
    EXPECT_EQ(
        s.server.call("POST", move, {{"workspaceId", "01900000-0000-7000-8000-0000000000ff"}}, s.bob).status,
        404u);
    EXPECT_EQ(s.server.call("POST", move, {{"workspaceId", two}}, s.cy).status, 403u);

    const Reply moved = s.server.call("POST", move, {{"workspaceId", two}}, s.bob);
    ASSERT_EQ(moved.status, 200u) << moved.body;
    EXPECT_EQ(
        moved.json(),
        (Json{{"workspaceId", two}, {"version", 3}, {"environments", {{{"id", env_id}, {"version", 2}}}}}));
    EXPECT_EQ(s.server.call("GET", "/api/v1/workspaces/" + s.one + "/projects", nullptr, s.ada).json(),
              Json::array());
    EXPECT_EQ(s.server.call("GET", "/api/v1/workspaces/" + two + "/environments", nullptr, s.cy)
                  .json()[0]["version"],
              2);
    // Ada owns the project's old workspace but is no member of Two, so she is now an outsider to
    // it.
    EXPECT_EQ(s.server.call("GET", "/api/v1/projects/" + project_id, nullptr, s.ada).status, 403u);
}

}  // namespace
}  // namespace quorvane::vendor_server::testing
