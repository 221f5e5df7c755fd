// Workspaces, their members and roles, and the administrators' invitations.

#include <gtest/gtest.h>

#include "vendor_process.h"

namespace quorvane::vendor_server::testing {
namespace {

// Ada (owner), Bob (editor) and Cy (viewer) share "Team"; Dan is in none.
struct Team {
    // Members are initialised in declaration order, so the server has to stay first: each later
    // initialiser calls it. It is also destroyed last.
    VendorProcess server;
    // Only the token is kept here; Ada's user id is read from the workspace answer below. The
    // invitation test also needs this token to pass as an administrator's.
    std::string ada = server.tokens("ada@example.test")["accessToken"];
    // first is the user id, used in member paths, and second the access token. The admin flag is
    // left false, which the 403 checks on invitations rely on.
    std::pair<std::string, std::string> bob = server.user_with_token("bob@example.test");
    std::pair<std::string, std::string> cy = server.user_with_token("cy@example.test");
    std::pair<std::string, std::string> dan = server.user_with_token("dan@example.test");
    Json workspace = server.control("POST", "/_control/workspaces",
                                    {{"name", "Team"},
                                     {"members",
                                      {{{"email", "ada@example.test"}, {"role", "owner"}},
                                       {{"email", "bob@example.test"}, {"role", "editor"}},
                                       {{"email", "cy@example.test"}, {"role", "viewer"}}}}});
    std::string id = workspace["id"];
    // Holds only while Ada is the first entry in the member list posted above.
    std::string ada_id = workspace["members"][0]["userId"];
};

TEST(VendorServerWorkspaces, EachMemberSeesTheWorkspaceWithItsOwnRole) {
    Team t;
    EXPECT_EQ(t.workspace["members"].size(), 3u);
    // A null role marks the outsider, who must get an empty list rather than an error body.
    const std::pair<std::string, const char*> cases[] = {
        {t.ada, "owner"}, {t.bob.second, "editor"}, {t.cy.second, "viewer"}, {t.dan.second, nullptr}};
    for (const auto& [token, role] : cases) {
        SCOPED_TRACE(role ? role : "outsider");
        const Json list = t.server.call("GET", "/api/v1/workspaces", nullptr, token).json();
        if (!role) {
            EXPECT_EQ(list, Json::array());
            continue;
        }
        // Has to stop the test here: indexing a const Json array past its end is undefined.
        ASSERT_EQ(list.size(), 1u);
        // Compares the whole object, so a missing or additional field fails too. The role is the
        // caller's own: the same workspace reads "editor" with Bob's token and "viewer" with Cy's.
        EXPECT_EQ(
            list[0],
            (Json{{"id", t.id}, {"name", "Team"}, {"role", role}, {"createdAt", t.workspace["createdAt"]}}));
    }

    // Dan belongs to no workspace yet, so the one he creates is entry 0 of his list below.
    const Reply created = t.server.call("POST", "/api/v1/workspaces", {{"name", "Dan's"}}, t.dan.second);
    ASSERT_EQ(created.status, 201u);
    EXPECT_EQ(created.json()["role"], "owner");
    EXPECT_EQ(t.server.call("GET", "/api/v1/workspaces", nullptr, t.dan.second).json()[0], created.json());
    EXPECT_EQ(t.server.call("POST", "/api/v1/workspaces", {{"name", " \t"}}, t.dan.second).json()["code"],
              "invalidName");
}

TEST(VendorServerWorkspaces, OwnersManageMembersAndAWorkspaceKeepsOneOwner) {
    Team t;
    // token is the caller, user the member named in the path. A null body sends none.
    struct Step {
        const char* what;
        std::string token, method, user;
        Json body;
        unsigned status;
    };
    const std::string unknown = "01900000-0000-7000-8000-000000000000";
    // The rows share one server and build on each other, so their order matters. Dan joins in the
    // third row, leaves in the ninth, and is therefore a 404 in the tenth. Ada's step down gets
    // 409 while she is the sole owner, and 200 once Bob has become one.
    const Step steps[] = {
        {"owner promotes the viewer", t.ada, "PUT", t.cy.first, {{"role", "editor"}}, 200},
        {"an editor cannot change roles", t.bob.second, "PUT", t.cy.first, {{"role", "viewer"}}, 403},
        {"owner adds a user", t.ada, "PUT", t.dan.first, {{"role", "viewer"}}, 200},
        {"roles are a closed set", t.ada, "PUT", t.dan.first, {{"role", "admin"}}, 400},
        {"no such user", t.ada, "PUT", unknown, {{"role", "viewer"}}, 404},
        {"the only owner cannot step down", t.ada, "PUT", t.ada_id, {{"role", "editor"}}, 409},
        {"the only owner cannot be removed", t.ada, "DELETE", t.ada_id, nullptr, 409},
        {"an editor cannot remove others", t.bob.second, "DELETE", t.dan.first, nullptr, 403},
        {"a member may leave", t.dan.second, "DELETE", t.dan.first, nullptr, 204},
        {"no longer a member", t.ada, "DELETE", t.dan.first, nullptr, 404},
        {"a second owner", t.ada, "PUT", t.bob.first, {{"role", "owner"}}, 200},
        {"then the first may step down", t.ada, "PUT", t.ada_id, {{"role", "viewer"}}, 200},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const Reply r =
            t.server.call(s.method, "/api/v1/workspaces/" + t.id + "/members/" + s.user, s.body, s.token);
        EXPECT_EQ(r.status, s.status) << r.body;
        // Only these answers carry a member to compare; a 204 has no body, and parsing one would
        // throw.
        if (s.status == 200) {
            EXPECT_EQ(r.json()["userId"], s.user);
            EXPECT_EQ(r.json()["role"], s.body["role"]);
        }
    }
    const Json members =
        t.server.call("GET", "/api/v1/workspaces/" + t.id + "/members", nullptr, t.cy.second).json();
    std::vector<std::string> roles;
    for (const auto& m : members)
        roles.push_back(m["email"].get<std::string>() + " " + m["role"].get<std::string>());
    // The end state of the table: Ada stepped down, Bob was raised, Cy kept the first row's role
    // despite the refused change, and Dan is gone. The comparison also fixes the order of the
    // list.
    EXPECT_EQ(roles, (std::vector<std::string>{"ada@example.test viewer", "bob@example.test owner",
                                               "cy@example.test editor"}));
    // An outsider gets 404 rather than 403, the same answer as for something that does not exist.
    EXPECT_EQ(t.server.call("GET", "/api/v1/workspaces/" + t.id + "/members", nullptr, t.dan.second).status,
              404u);
}

TEST(VendorServerWorkspaces, OnlyAnOwnerDeletesAWorkspaceAndItsDocumentsGoWithIt) {
    Team t;
    const Json doc = t.server.control("POST", "/_control/documents",
                                      {{"workspaceId", t.id}, {"kind", "project"}, {"doc", {{"name", "P"}}}});
    const std::string project = "/api/v1/projects/" + doc["id"].get<std::string>();
    EXPECT_EQ(t.server.call("DELETE", "/api/v1/workspaces/" + t.id, nullptr, t.bob.second).status, 403u);
    EXPECT_EQ(t.server.call("DELETE", "/api/v1/workspaces/" + t.id, nullptr, t.dan.second).status, 404u);
    // Shows that the refused deletions left the project readable, so the 404 after the real one is
    // due to that deletion.
    EXPECT_EQ(t.server.call("GET", project, nullptr, t.bob.second).status, 200u);
    EXPECT_EQ(t.server.call("DELETE", "/api/v1/workspaces/" + t.id, nullptr, t.ada).status, 204u);
    EXPECT_EQ(t.server.call("GET", project, nullptr, t.ada).status, 404u);
    EXPECT_EQ(t.server.call("GET", "/api/v1/workspaces", nullptr, t.bob.second).json(), Json::array());
}

TEST(VendorServerInvites, AdministratorsInviteAndWithdrawByAddressInAFormEncodedSegment) {
    Team t;
    // The address holds a plus, a space and an at sign, the characters that the encoded path
    // segment below has to carry.
    const Reply created = t.server.call("POST", "/api/v1/admin/invites", {{"email", "a+b c@x.io"}}, t.ada);
    ASSERT_EQ(created.status, 201u);
    EXPECT_EQ(created.json()["email"], "a+b c@x.io");
    EXPECT_EQ(created.json()["invitedBy"], t.ada_id);
    EXPECT_TRUE(created.json()["acceptedAt"].is_null());
    EXPECT_EQ(t.server.call("POST", "/api/v1/admin/invites", {{"email", "a+b c@x.io"}}, t.ada).status, 409u);
    // In turn: empty, no at sign, nothing before it, nothing after it.
    for (const char* bad : {"", "x", "@x", "x@"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(t.server.call("POST", "/api/v1/admin/invites", {{"email", bad}}, t.ada).json()["code"],
                  "invalidEmail");
    }
    EXPECT_EQ(t.server.call("GET", "/api/v1/admin/invites", nullptr, t.bob.second).status, 403u);
    EXPECT_EQ(t.server.call("POST", "/api/v1/admin/invites", {{"email", "z@x.io"}}, t.bob.second).status,
              403u);
    EXPECT_EQ(t.server.call("DELETE", "/api/v1/admin/invites/a%2Bb+c%40x.io", nullptr, t.bob.second).status,
              403u);

    // Exactly one entry: the duplicate, the malformed addresses and Bob's attempts neither added
    // nor removed anything.
    EXPECT_EQ(t.server.call("GET", "/api/v1/admin/invites", nullptr, t.ada).json(),
              Json::array({created.json()}));
    EXPECT_EQ(t.server.call("DELETE", "/api/v1/admin/invites/a%2Bb+c%40x.io", nullptr, t.ada).status, 204u);
    // Withdrawing is not idempotent in its status: the repeat finds no invitation.
    EXPECT_EQ(t.server.call("DELETE", "/api/v1/admin/invites/a%2Bb+c%40x.io", nullptr, t.ada).status, 404u);
    EXPECT_EQ(t.server.call("GET", "/api/v1/admin/invites", nullptr, t.ada).json(), Json::array());
}

}  // namespace
}  // namespace quorvane::vendor_server::testing
