/*
 * Sets up both sides of a sync for a test: workspaces and documents on the server through its
 * control calls, rows in the local store through plain SQL. Changes to the store go through the
 * host and so take its database mutex; a test holding that mutex must not call them. Afterwards
 * the rows, the server's documents and the request log can be read back for comparison.
 */
#include "apps/desktop/native/sync/testing/sync_world.h"

namespace quorvane::sync::testing {
namespace {

// The same plural serves as table name and as path segment in the server's API, so the two have to
// stay alike.
std::string table(server::records::DocKind kind) {
    return kind == server::records::DocKind::project ? "projects" : "environments";
}

// Doubles single quotes as SQL asks: O'Brien becomes 'O''Brien'. Documents are put into the
// statements as JSON text, where an apostrophe would otherwise end the literal.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

// NULL goes in without quotes; quoted, it would be stored as a four-letter text.
std::string sql_value(const std::optional<std::string>& text) {
    return text ? quoted(*text) : "NULL";
}

}  // namespace

SyncWorld::SyncWorld() {
    seed_tokens(ada_token, "R-ada");
    stores->put(server.url(), "R-ada");
}

std::string SyncWorld::workspace(const std::string& name,
                                 std::vector<std::pair<std::string, std::string>> members) {
    bool has_ada = false;
    for (const auto& member : members)
        has_ada = has_ada || member.first == kAda;
    // Ada is added when no member has her address, so a test can name her to give her another role
    // than owner.
    if (!has_ada) members.insert(members.begin(), {kAda, "owner"});
    Json list = Json::array();
    for (const auto& [email, role] : members)
        list.push_back({{"email", email}, {"role", role}});
    return server.control("POST", "/_control/workspaces", {{"name", name}, {"members", list}})["id"];
}

std::string SyncWorld::user(const std::string& email) {
    return server.user_with_token(email).second;
}

Json SyncWorld::put_remote(const std::string& workspace_id, server::records::DocKind kind,
                           const Json& doc) const {
    // The control call takes the kind in the singular, unlike the paths, so table() does not fit
    // here.
    return server.control("POST", "/_control/documents",
                          {{"workspaceId", workspace_id},
                           {"kind", kind == server::records::DocKind::project ? "project" : "environment"},
                           {"doc", doc}});
}

Json SyncWorld::get_remote(server::records::DocKind kind, const std::string& id) const {
    return server.call("GET", "/api/v1/" + table(kind) + "/" + id, nullptr, ada_token).json();
}

void SyncWorld::put_local(server::records::DocKind kind, const std::string& id, const Json& doc,
                          std::optional<std::string> workspace, std::optional<std::int64_t> version,
                          bool dirty, std::optional<std::string> project) {
    std::string sql = "INSERT INTO " + table(kind) + " (id, doc, workspace_id, server_version, dirty";
    // Names and values are built in step: project_id comes last in both lists, and for
    // environments alone. For a project the argument is ignored.
    if (kind == server::records::DocKind::environment) sql += ", project_id";
    sql += ") VALUES (" + quoted(id) + ", " + quoted(doc.dump()) + ", " + sql_value(workspace) + ", " +
           (version ? std::to_string(*version) : "NULL") + ", " + (dirty ? "1" : "0");
    if (kind == server::records::DocKind::environment) sql += ", " + sql_value(project);
    host->exec(sql + ")");
}

void SyncWorld::edit_local(server::records::DocKind kind, const std::string& id, const Json& doc) {
    // Workspace and server version stay untouched, so the row still tells which version the edit
    // was based on.
    host->exec("UPDATE " + table(kind) + " SET doc = " + quoted(doc.dump()) +
               ", dirty = 1 WHERE id = " + quoted(id));
}

Rows SyncWorld::rows(server::records::DocKind kind) {
    return host->query("SELECT id, doc, workspace_id, server_version, dirty FROM " + table(kind) +
                       " ORDER BY id");
}

Json SyncWorld::local_doc(server::records::DocKind kind, const std::string& id) {
    return Json::parse(host->query_one("SELECT doc FROM " + table(kind) + " WHERE id = " + quoted(id)));
}

std::vector<std::string> SyncWorld::requests() const {
    std::vector<std::string> out;
    for (const Json& entry : log())
        out.push_back(entry["method"].get<std::string>() + " " + entry["path"].get<std::string>());
    return out;
}

Json project_doc(const std::string& id, const std::string& name) {
    return {{"id", id}, {"name", name}, {"items", Json::array()}};
}

Json environment_doc(const std::string& id, const std::string& name, const std::string& project_id) {
    // This projectId is inside the document; the row's project_id column is filled from
    // put_local's own argument, and a test that needs both to agree passes the id twice.
    return {{"id", id}, {"name", name}, {"projectId", project_id}, {"variables", Json::array()}};
}

}  // namespace quorvane::sync::testing
