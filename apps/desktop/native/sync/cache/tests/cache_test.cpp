// The sync cache over a real store file: the statements' effects on the sync
// columns, both forms of a conflicted copy, the removal of a project gone
// from the server, the version rule of a move, and rollbacks.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "apps/desktop/native/sync/cache/locked_cache.h"
#include "apps/desktop/native/sync/testing/store_host.h"
#include "core/json/text_reader.h"

namespace quorvane::sync::cache {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// The ids share a prefix and differ at the end, so text order is known: the id ending in a1 sorts
// before the one ending in b1. Tests that read rows("environments")[0] as environment A rely on
// that order.
const char* const kProject = "0190aaaa-0000-7000-8000-000000000001";
const char* const kEnvA = "0190aaaa-0000-7000-8000-0000000000a1";
const char* const kEnvB = "0190aaaa-0000-7000-8000-0000000000b1";
const char* const kWorkspace = "0190bbbb-0000-7000-8000-000000000001";
const char* const kOtherWorkspace = "0190bbbb-0000-7000-8000-000000000002";

text::Uuid uuid(const char* text) {
    return text::parse_uuid(text).value();
}

// An absent value becomes the bare word NULL, so the column holds SQL NULL; inside quotes it would
// be the four-letter text instead.
std::string sql_text(const std::optional<std::string>& v) {
    return v ? "'" + *v + "'" : "NULL";
}

// Googletest builds a new fixture for each test, so every test starts with its own host. The
// helpers write rows with plain SQL instead of the statements under test, which lets a test set up
// any mix of workspace, version and dirty mark, even mixes the statements would not produce.
class CacheTest : public ::testing::Test {
  protected:
    // `project` fills the project_id column of an environment and is ignored for a project. The
    // column is set apart from the document's "projectId", so the caller has to pass both when
    // they should agree. An environment put with no workspace, no version and dirty 1 ends in
    // "NULL, NULL, 1, " and then the quoted project id.
    void put(DocKind kind, const char* id, const std::string& doc, std::optional<std::string> workspace,
             std::optional<int> version, int dirty, std::optional<std::string> project = std::nullopt) {
        std::string sql = kind == DocKind::project
                              ? "INSERT INTO projects (id, doc, workspace_id, server_version, dirty) VALUES ("
                              : "INSERT INTO environments (id, doc, workspace_id, server_version, dirty, "
                                "project_id) VALUES (";
        sql += sql_text(id) + ", '" + doc + "', " + sql_text(workspace) + ", " +
               (version ? std::to_string(*version) : "NULL") + ", " + std::to_string(dirty);
        if (kind == DocKind::environment) sql += ", " + sql_text(project);
        host.exec(sql + ")");
    }
    // The INSERT names no columns, so the four values go by position: scope, owner, key, value. A
    // change to the table's column order or count has to be followed here.
    void local_value(const char* scope, const std::string& owner, const char* key) {
        host.exec(std::string("INSERT INTO local_values VALUES ('") + scope + "', '" + owner + "', '" + key +
                  "', 'v')");
    }
    // The text is compact and "id" precedes "name", the same form the store writes. A document
    // built here can therefore be compared as text with one that has been through a store
    // statement.
    std::string project_doc(const char* id, const char* name) {
        return std::string(R"({"id":")") + id + R"(","name":")" + name + R"("})";
    }
    // The keys are again in byte order: "id", "name", "projectId". The document names kProject in
    // every case, so a test that needs an environment without a project writes its own text.
    std::string env_doc(const char* id, const char* name) {
        return std::string(R"({"id":")") + id + R"(","name":")" + name + R"(","projectId":")" + kProject +
               R"("})";
    }
    // Each row comes back as text in a fixed order that the tests index by number: 0 id, 1
    // document, 2 workspace, 3 version, 4 dirty. SQL NULL reads as "NULL". The project_id column
    // is not among them and is queried separately where it matters.
    Rows rows(const char* table) {
        return host.query(std::string("SELECT id, doc, workspace_id, server_version, dirty FROM ") + table +
                          " ORDER BY id");
    }
    // Leaves out the value column, so comparisons show which owner holds which key and not what is
    // stored. The sort puts "environment" ahead of "project", and expected lists must follow it.
    Rows values() {
        return host.query("SELECT scope, owner_id, key FROM local_values ORDER BY scope, owner_id, key");
    }
    // Parses the stored text, for tests that check single members of a document whose full text
    // they can't predict, such as a copy with a generated id and a time in its name.
    json::Value doc_of(const char* table, const std::string& id) {
        return json::parse_value(
                   host.query_one(std::string("SELECT doc FROM ") + table + " WHERE id = '" + id + "'"))
            .value();
    }
    // The rows of a table other than the given ids: the copies made.
    Rows copies(const char* table, std::vector<std::string> known) {
        // A copy gets a new id that no test can know beforehand, so copies are found by leaving
        // out the ids the test put in itself.
        Rows out;
        for (auto& row : rows(table))
            if (std::find(known.begin(), known.end(), row[0]) == known.end()) out.push_back(row);
        return out;
    }

    // The record's id, workspace and version are independent of what `doc_text` says. Tests use
    // this to send documents without an "id" or "projectId", or one whose project is shared in
    // another workspace.
    RemoteDoc remote(const char* id, std::int64_t version, const std::string& doc_text,
                     const char* workspace = kWorkspace) {
        return RemoteDoc{uuid(id), uuid(workspace), version, json::parse_value(doc_text).value()};
    }

    testing::StoreHost host;
};

TEST_F(CacheTest, ReadsFindRowsByIdKindWorkspaceAndDirtiness) {
    // Three states side by side: a shared dirty project, a shared clean environment, and a dirty
    // environment that is local only. Each read below has to pick by a different pair of these
    // columns.
    put(DocKind::project, kProject, project_doc(kProject, "P"), kWorkspace, 3, 1);
    put(DocKind::environment, kEnvA, env_doc(kEnvA, "A"), kWorkspace, 2, 0, kProject);
    put(DocKind::environment, kEnvB, env_doc(kEnvB, "B"), std::nullopt, std::nullopt, 1, kProject);

    auto row = db_select_cached_row(host, DocKind::project, uuid(kProject)).value();
    ASSERT_TRUE(row);
    EXPECT_EQ(*row, (CachedDocument{uuid(kProject), project_doc(kProject, "P"), uuid(kWorkspace), 3, true}));
    // The id exists, but in the other table: a lookup must not reach beyond the table of its kind.
    EXPECT_FALSE(db_select_cached_row(host, DocKind::project, uuid(kEnvA)).value())
        << "an environment id as a project";
    EXPECT_FALSE(db_select_cached_row(host, DocKind::project, uuid(kOtherWorkspace)).value());

    EXPECT_EQ(db_select_dirty_shared_rows(host, DocKind::project).value().rows.size(), 1u);
    EXPECT_TRUE(db_select_dirty_shared_rows(host, DocKind::environment).value().rows.empty())
        << "a dirty local-only environment is not shared; a shared one is clean";
    // Environment B has no workspace, so it counts neither among the workspace's rows nor as a
    // workspace of its own in the distinct list.
    EXPECT_EQ(db_select_workspace_rows(host, DocKind::environment, uuid(kWorkspace)).value().size(), 1u);
    EXPECT_EQ(db_cached_workspace_ids(host, DocKind::environment).value(),
              std::vector<text::Uuid>{uuid(kWorkspace)});
    auto with_envs = db_select_project_with_environments(host, uuid(kProject)).value();
    EXPECT_TRUE(with_envs.project);
    // Loading by project takes both environments, including the local-only one, which a read by
    // workspace would miss.
    EXPECT_EQ(with_envs.environments.size(), 2u);

    // A stored id that is no UUID fails a whole read, with no partial list,
    // except the read of rows to upload, which sets the row apart.
    put(DocKind::project, "not-a-uuid", "{}", kWorkspace, 1, 1);
    auto broken = db_select_workspace_rows(host, DocKind::project, uuid(kWorkspace));
    ASSERT_FALSE(broken.ok());
    EXPECT_NE(broken.error().message.find("conversion error"), std::string::npos) << broken.error().message;
    // The bad row is shared and dirty, so this read meets it as well. The good project must still
    // be returned next to it, or one bad id would hold up all uploads.
    auto dirty = db_select_dirty_shared_rows(host, DocKind::project).value();
    EXPECT_EQ(dirty.rows.size(), 1u);
    ASSERT_EQ(dirty.unreadable.size(), 1u);
    EXPECT_EQ(dirty.unreadable[0].id, "not-a-uuid");
    EXPECT_NE(dirty.unreadable[0].error.message.find("conversion error"), std::string::npos);
}

TEST_F(CacheTest, ServerCopiesAreStoredCleanWithSortedKeysUnlessTheRowIsDirty) {
    put(DocKind::project, kProject, project_doc(kProject, "P"), kWorkspace, 1, 0);
    // The keys are out of order and the text has spaces on purpose. The stored form must be
    // compact with the keys as b, id, name, projectId, while the numbers 1 and 2.5 keep their
    // form.
    const std::string server_env = std::string(R"({ "projectId": ")") + kProject +
                                   R"(", "name": "Env", "id": ")" + kEnvA + R"(", "b": [1, 2.5] })";
    EXPECT_TRUE(db_store_remote_if_clean(host, DocKind::environment, remote(kEnvA, 4, server_env)).value());
    EXPECT_EQ(rows("environments"), (Rows{{kEnvA,
                                           std::string(R"({"b":[1,2.5],"id":")") + kEnvA +
                                               R"(","name":"Env","projectId":")" + kProject + R"("})",
                                           kWorkspace, "4", "0"}}));
    // The column is filled from the document's "projectId"; the remote record itself has no field
    // for it.
    EXPECT_EQ(host.query_one("SELECT project_id FROM environments"), kProject);

    // Without "projectId" the environment belongs to no project.
    EXPECT_TRUE(
        db_store_remote_if_clean(host, DocKind::environment, remote(kEnvB, 1, R"({"name":"B"})")).value());
    EXPECT_EQ(host.query_one(std::string("SELECT project_id FROM environments WHERE id = '") + kEnvB + "'"),
              "NULL");

    // A clean row is overwritten; a dirty one is left exactly as it was.
    EXPECT_TRUE(db_store_remote_if_clean(host, DocKind::environment,
                                         remote(kEnvA, 5, R"({"name":"v5"})", kOtherWorkspace))
                    .value());
    EXPECT_EQ(rows("environments")[0],
              (Rows::value_type{kEnvA, R"({"name":"v5"})", kOtherWorkspace, "5", "0"}));
    // There is no WHERE, so environment B is changed too; the checks below look at row 0,
    // environment A, alone.
    host.exec("UPDATE environments SET doc = '{\"name\":\"local\"}', dirty = 1");
    EXPECT_FALSE(
        db_store_remote_if_clean(host, DocKind::environment, remote(kEnvA, 6, R"({"name":"v6"})")).value());
    EXPECT_EQ(rows("environments")[0],
              (Rows::value_type{kEnvA, R"({"name":"local"})", kOtherWorkspace, "5", "1"}));
}

TEST_F(CacheTest, ServerCopiesNeverReplaceARowThatIsNotSharedNorGoUnderAProjectThatIsNot) {
    // remote_document_place is called directly on the connection under the host's lock, so the
    // test sees the reason for a refusal and not just the false that the stores return.
    const auto place = [&](DocKind kind, const RemoteDoc& copy) {
        return locked(host, [&](Connection& db) { return remote_document_place(db, kind, copy); }).value();
    };
    // A local project, clean or dirty, is the user's whatever the server says.
    const RemoteDoc over_local = remote(kProject, 3, project_doc(kProject, "theirs"));
    // Both dirty marks are tried to show that the missing workspace decides. With dirty 0, a guard
    // that looked at the mark alone would let the server's copy overwrite the user's project.
    for (const int dirty : {0, 1}) {
        SCOPED_TRACE(dirty);
        host.exec("DELETE FROM projects");
        put(DocKind::project, kProject, project_doc(kProject, "mine"), std::nullopt, std::nullopt, dirty);
        const Rows before = rows("projects");
        EXPECT_EQ(place(DocKind::project, over_local), RemotePlace::local_row);
        EXPECT_FALSE(db_store_remote_if_clean(host, DocKind::project, over_local).value());
        EXPECT_FALSE(
            db_keep_version_conflict_copy(host, DocKind::project, uuid(kProject), over_local).value())
            << "no conflict, and no copy";
        // The unconditional store may overwrite dirty rows, but a row that is not shared is
        // refused here as well.
        EXPECT_FALSE(locked(host, [&](Connection& db) {
                         return store_remote_document(db, DocKind::project, over_local);
                     }).value());
        EXPECT_EQ(rows("projects"), before);
    }

    // An environment under that local project, or under one shared in
    // another workspace, is not stored; under none, or under one shared in
    // its own workspace, it is.
    const RemoteDoc under = remote(kEnvA, 1, env_doc(kEnvA, "A"));
    EXPECT_EQ(place(DocKind::environment, under), RemotePlace::project_not_shared);
    EXPECT_FALSE(db_store_remote_if_clean(host, DocKind::environment, under).value());
    host.exec(std::string("UPDATE projects SET workspace_id = '") + kOtherWorkspace + "'");
    EXPECT_EQ(place(DocKind::environment, under), RemotePlace::project_not_shared);
    EXPECT_FALSE(db_store_remote_if_clean(host, DocKind::environment, under).value());
    EXPECT_TRUE(rows("environments").empty());
    // The document has no "projectId", so the workspace of the stored project plays no part in the
    // answer.
    const RemoteDoc alone = remote(kEnvB, 1, std::string(R"({"id":")") + kEnvB + R"(","name":"B"})");
    EXPECT_EQ(place(DocKind::environment, alone), RemotePlace::open);
    EXPECT_TRUE(db_store_remote_if_clean(host, DocKind::environment, alone).value());
    host.exec(std::string("UPDATE projects SET workspace_id = '") + kWorkspace + "'");
    EXPECT_EQ(place(DocKind::environment, under), RemotePlace::open);
    // This store also creates the shared environment row that the refused move below must leave
    // untouched.
    EXPECT_TRUE(db_store_remote_if_clean(host, DocKind::environment, under).value());

    // A shared environment is not moved under a project that is not shared
    // in the copy's workspace either; the row stays as it was.
    const Rows before = rows("environments");
    // The version is newer and the stored row is clean, so neither can cause the refusal. It comes
    // from the document naming kProject, which is shared in kWorkspace, while the copy belongs to
    // the other workspace.
    const RemoteDoc moved = remote(kEnvA, 2, env_doc(kEnvA, "A2"), kOtherWorkspace);
    EXPECT_EQ(place(DocKind::environment, moved), RemotePlace::project_not_shared);
    EXPECT_FALSE(db_store_remote_if_clean(host, DocKind::environment, moved).value());
    EXPECT_FALSE(db_keep_version_conflict_copy(host, DocKind::environment, uuid(kEnvA), moved).value());
    EXPECT_EQ(rows("environments"), before);
    // Nor is a copy of another document taken as this one's.
    EXPECT_FALSE(db_keep_version_conflict_copy(host, DocKind::environment, uuid(kEnvB), under).value());
    EXPECT_EQ(rows("environments"), before);
}

TEST_F(CacheTest, SyncColumnTransitions) {
    const std::string doc = project_doc(kProject, "P");
    put(DocKind::project, kProject, doc, kWorkspace, std::nullopt, 1);
    // Stands for the row as it was read before an upload began. Its document is what the row is
    // compared with when the upload ends, so it is deliberately not refreshed after the edits
    // below.
    const CachedDocument read{uuid(kProject), doc, uuid(kWorkspace), std::nullopt, true};

    // Uploaded while unchanged: clean. Edited during the upload: stays dirty.
    ASSERT_TRUE(db_mark_uploaded(host, DocKind::project, read, uuid(kWorkspace), 1).ok());
    EXPECT_EQ(rows("projects")[0], (Rows::value_type{kProject, doc, kWorkspace, "1", "0"}));
    host.exec("UPDATE projects SET doc = '{\"edited\":true}', dirty = 1");
    // The stored text now differs from the uploaded one, so dirty stays 1 and the edit still
    // counts as unsent. Workspace and version are taken all the same, since the server did accept
    // the earlier text.
    ASSERT_TRUE(db_mark_uploaded(host, DocKind::project, read, uuid(kOtherWorkspace), 2).ok());
    EXPECT_EQ(rows("projects")[0],
              (Rows::value_type{kProject, R"({"edited":true})", kOtherWorkspace, "2", "1"}));
    // No row: nothing, and no failure.
    ASSERT_TRUE(db_mark_uploaded(host, DocKind::environment, read, uuid(kWorkspace), 2).ok());

    // Only a shared row that was never uploaded can be unshared.
    EXPECT_FALSE(db_unshare_unuploaded_row(host, DocKind::project, read).value());
    EXPECT_EQ(rows("projects")[0][2], kOtherWorkspace);
    host.exec("UPDATE projects SET server_version = NULL");
    EXPECT_TRUE(db_unshare_unuploaded_row(host, DocKind::project, read).value());
    EXPECT_EQ(rows("projects")[0], (Rows::value_type{kProject, R"({"edited":true})", "NULL", "NULL", "1"}));

    // Attaching leaves environments of another workspace alone.
    put(DocKind::environment, kEnvA, env_doc(kEnvA, "A"), std::nullopt, 7, 0, kProject);
    put(DocKind::environment, kEnvB, env_doc(kEnvB, "B"), kOtherWorkspace, 3, 0, kProject);
    // The text passed equals the stored document, so the project comes out clean at version 1.
    // Both environments are returned, including the one in the other workspace that attaching
    // leaves as it was.
    auto environments = locked(host, [&](Connection& db) {
                            return cache_transaction_a(db, DocKind::project, uuid(kProject), uuid(kWorkspace),
                                                       1, R"({"edited":true})");
                        }).value();
    EXPECT_EQ(environments.size(), 2u);
    EXPECT_EQ(rows("projects")[0], (Rows::value_type{kProject, R"({"edited":true})", kWorkspace, "1", "0"}));
    EXPECT_EQ(rows("environments"), (Rows{{kEnvA, env_doc(kEnvA, "A"), kWorkspace, "NULL", "1"},
                                          {kEnvB, env_doc(kEnvB, "B"), kOtherWorkspace, "3", "0"}}));

    // Detaching makes the project and every environment local only.
    ASSERT_TRUE(db_cache_transaction_b(host, uuid(kProject)).ok());
    // Ids and documents are left out of the comparison. Environment B was clean at version 3 in
    // another workspace, and it must lose both workspace and version and become dirty like the
    // others.
    for (const char* table : {"projects", "environments"})
        for (auto& row : rows(table))
            EXPECT_EQ((Rows::value_type{row[2], row[3], row[4]}), (Rows::value_type{"NULL", "NULL", "1"}));
}

TEST_F(CacheTest, DeletingACleanDocumentTakesOnlyItsOwnLocalValues) {
    put(DocKind::environment, kEnvA, env_doc(kEnvA, "A"), kWorkspace, 1, 1, kProject);
    put(DocKind::environment, kEnvB, env_doc(kEnvB, "B"), kWorkspace, 1, 0, kProject);
    local_value("environment", kEnvA, "k");
    local_value("environment", kEnvB, "k");
    // Owner ids alone do not identify a local value. This one has environment B's id under the
    // project scope, and a delete that matched on the id alone would take it too.
    local_value("project", kEnvB, "same id, other scope");
    // Environment A is dirty: the refusal must keep its local value along with its row, as the
    // final check of values() shows.
    EXPECT_FALSE(db_delete_clean_document(host, DocKind::environment, uuid(kEnvA)).value());
    EXPECT_TRUE(db_delete_clean_document(host, DocKind::environment, uuid(kEnvB)).value());
    EXPECT_EQ(rows("environments").size(), 1u);
    EXPECT_EQ(values(), (Rows{{"environment", kEnvA, "k"}, {"project", kEnvB, "same id, other scope"}}));
}

TEST_F(CacheTest, AConflictedCopyWithTheServerCopyKeepsLocalValuesOnTheRow) {
    put(DocKind::project, kProject, project_doc(kProject, "P"), kWorkspace, 1, 0);
    put(DocKind::environment, kEnvA, env_doc(kEnvA, "Orders"), kWorkspace, 4, 1, kProject);
    local_value("environment", kEnvA, "token");
    // The keys are already sorted and the text is compact, so the row can be compared with this
    // exact string after the store has parsed and rewritten it.
    const std::string server =
        std::string(R"({"id":")") + kEnvA + R"(","name":"Orders","projectId":")" + kProject + R"(","v":5})";
    auto conflict =
        db_keep_version_conflict_copy(host, DocKind::environment, uuid(kEnvA), remote(kEnvA, 5, server))
            .value();
    ASSERT_TRUE(conflict);
    // The original id now holds the server's text at version 5 and is clean; the local text lives
    // on in the copy.
    EXPECT_EQ(rows("environments")[0], (Rows::value_type{kEnvA, server, kWorkspace, "5", "0"}));
    const Rows made = copies("environments", {kEnvA});
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ((Rows::value_type{made[0][2], made[0][3], made[0][4]}),
              (Rows::value_type{"NULL", "NULL", "1"}));
    const json::Value copy = doc_of("environments", made[0][0]);
    // The new id must be inside the document as well as in the column, or the copy would still
    // present itself as the original.
    EXPECT_EQ(copy["id"], made[0][0]);
    EXPECT_EQ(copy["projectId"], kProject) << "the copy stays under its project";
    // Only the start of the name is compared, because the rest holds the time at which the copy
    // was made.
    EXPECT_TRUE(copy["name"].get<std::string>().starts_with("Orders (conflicted copy ")) << copy["name"];
    // The values stay with the original id, since that row still exists. In the next test the row
    // goes, and they move to the copy instead.
    EXPECT_EQ(values(), (Rows{{"environment", kEnvA, "token"}}));

    EXPECT_EQ(conflict->kind, DocKind::environment);
    EXPECT_EQ(conflict->item_id, uuid(kEnvA));
    EXPECT_EQ(conflict->name, "Orders");
    EXPECT_EQ(conflict->copy_id, uuid(made[0][0].c_str()));
    EXPECT_EQ(conflict->reason, ConflictReason::version_conflict);
    EXPECT_NE(conflict->id, *conflict->copy_id);
}

TEST_F(CacheTest, AConflictedCopyWithoutTheServerCopyTakesTheLocalValuesAndTheRowGoes) {
    put(DocKind::environment, kEnvA, env_doc(kEnvA, "Orders"), kWorkspace, 4, 1, kProject);
    local_value("environment", kEnvA, "token");
    auto conflict = db_keep_deleted_copy(host, DocKind::environment, uuid(kEnvA)).value();
    ASSERT_TRUE(conflict);
    const Rows made = rows("environments");
    ASSERT_EQ(made.size(), 1u);
    // One row remains and its id is new: the original is gone, and its local value has been given
    // to the copy's id so that it is not left without an owner.
    EXPECT_NE(made[0][0], kEnvA);
    EXPECT_EQ(values(), (Rows{{"environment", made[0][0], "token"}}));
    EXPECT_EQ(conflict->reason, ConflictReason::deleted_on_server);

    // No local row: the server copy is stored, and there is no conflict.
    EXPECT_FALSE(db_keep_version_conflict_copy(host, DocKind::project, uuid(kProject),
                                               remote(kProject, 2, project_doc(kProject, "P")))
                     .value());
    EXPECT_EQ(rows("projects"), (Rows{{kProject, project_doc(kProject, "P"), kWorkspace, "2", "0"}}));
}

TEST_F(CacheTest, CopyNamesAndIdentityRewrites) {
    // The 59 seconds and the fraction show that the time is cut to the minute and not rounded:
    // 09:05:59 gives 09:05, not 09:06.
    const text::DateTime time(std::chrono::sys_days(std::chrono::year(2025) / 3 / 4) + std::chrono::hours(9) +
                                  std::chrono::minutes(5) + std::chrono::seconds(59),
                              999'000'000);
    EXPECT_EQ(conflicted_copy_name("Orders", time), "Orders (conflicted copy 2025-03-04 09:05)");
    struct Case {
        const char* doc;
        const char* name;
    };
    // The name is that of the outermost object, and the last of duplicate keys counts: "a" then
    // "b" gives "b", and "a" then 1 gives an empty name because the last value is no string. A
    // nested "name" is passed over. Text that is cut off or has something after the object gives
    // an empty name even when a name was already read.
    const Case names[] = {
        {R"({"name":"Orders"})", "Orders"},
        {R"({"name":7})", ""},
        {R"({"other":"x"})", ""},
        {R"(["name"])", ""},
        {"not json", ""},
        {R"({"name":"a\"b"})", "a\"b"},
        {R"({"name":"a","items":[{"name":"inner"}],"name":"b"})", "b"},
        {R"({"name":"a","name":1})", ""},
        {R"({"name":"a","items":[})", ""},
        {R"({"name":"a"} x)", ""},
    };
    for (const Case& c : names)
        EXPECT_EQ(document_name(c.doc), c.name) << c.doc;
    // With no name to start from, the suffix keeps its leading space, so the result begins with a
    // blank.
    EXPECT_EQ(conflicted_copy_name(document_name("{}"), time), " (conflicted copy 2025-03-04 09:05)");

    // Only objects are rewritten; other documents are copied as they are.
    const text::Uuid id = uuid(kEnvB);
    EXPECT_EQ(rewrite_document_identity("[1,2]", id, "n", uuid(kProject)).value(),
              json::parse_value("[1,2]").value());
    EXPECT_EQ(rewrite_document_identity("7", id, "n", std::nullopt).value(), json::Value(7));
    // A given project id is added even where the document had no "projectId", the old id is
    // replaced, and other members such as "x" stay. The name passed is none, so no "name" appears.
    EXPECT_EQ(
        rewrite_document_identity(R"({"id":"old","x":1})", id, std::nullopt, uuid(kProject)).value(),
        json::parse_value(std::string(R"({"id":")") + kEnvB + R"(","projectId":")" + kProject + R"(","x":1})")
            .value());
    auto broken = rewrite_document_identity("{oops", id, std::nullopt, std::nullopt);
    ASSERT_FALSE(broken.ok());
    EXPECT_FALSE(broken.error().message.empty());
}

TEST_F(CacheTest, RemovingAGoneProjectCopiesWhatHeldLocalWork) {
    // The counts are of rows left after the removal. Since the original rows go, these are the
    // copies.
    struct Case {
        const char* name;
        bool project_row;
        int project_dirty;
        // Per environment: dirty, shared.
        std::vector<std::pair<int, bool>> environments;
        std::size_t project_copies;
        std::size_t environment_copies;
        std::vector<DocKind> conflicts;
    };
    // A dirty project keeps everything: itself and both environments, clean or not, with one
    // conflict for the project. Under a clean project just the environments with local work are
    // copied, and the project is copied too, so they have a parent, though the conflict names the
    // environment. A local-only environment counts as local work even with dirty 0, because the
    // server does not hold it.
    const Case cases[] = {
        {"no project row", false, 0, {}, 0, 0, {}},
        {"clean project, clean shared environments", true, 0, {{0, true}, {0, true}}, 0, 0, {}},
        {"dirty project, two environments", true, 1, {{0, true}, {0, true}}, 1, 2, {DocKind::project}},
        {"clean project, one dirty and one clean environment",
         true,
         0,
         {{1, true}, {0, true}},
         1,
         1,
         {DocKind::environment}},
        {"clean project, a local-only environment", true, 0, {{0, false}}, 1, 1, {DocKind::environment}},
    };
    const char* const env_ids[] = {kEnvA, kEnvB};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.exec("DELETE FROM projects; DELETE FROM environments; DELETE FROM local_values;");
        if (c.project_row)
            put(DocKind::project, kProject, project_doc(kProject, "Shop"), kWorkspace, 2, c.project_dirty);
        // The value is added even in the case without a project row, to show that nothing is
        // cleaned up when there is no row to remove.
        local_value("project", kProject, "p");
        for (std::size_t i = 0; i < c.environments.size(); ++i) {
            const auto [dirty, shared] = c.environments[i];
            put(DocKind::environment, env_ids[i], env_doc(env_ids[i], "Env"),
                shared ? std::optional<std::string>(kWorkspace) : std::nullopt, 1, dirty, kProject);
            local_value("environment", env_ids[i], "e");
        }

        std::vector<DocKind> kinds;
        // The conflicts are checked by kind and order, so a project copied just to hold an
        // environment must not show up as a conflict of its own.
        const std::vector<SyncConflict> conflicts = db_remove_gone_project(host, uuid(kProject)).value();
        for (const SyncConflict& conflict : conflicts) {
            kinds.push_back(conflict.kind);
            EXPECT_EQ(conflict.reason, ConflictReason::deleted_on_server);
        }
        EXPECT_EQ(kinds, c.conflicts);

        const Rows project_copies = rows("projects");
        const Rows environment_copies = rows("environments");
        EXPECT_EQ(project_copies.size(), c.project_copies);
        EXPECT_EQ(environment_copies.size(), c.environment_copies);
        for (const auto& row : environment_copies) {
            // at(0) throws when no project copy was made, so an environment copy without a parent
            // fails the test instead of reading past the end.
            EXPECT_EQ(doc_of("environments", row[0])["projectId"], project_copies.at(0)[0]);
            EXPECT_EQ(doc_of("environments", row[0])["name"], "Env") << "environment copies keep their names";
            // The document and the project_id column must both name the new project; reads by
            // project go by the column.
            EXPECT_EQ(host.query_one("SELECT project_id FROM environments WHERE id = '" + row[0] + "'"),
                      project_copies[0][0]);
        }
        // Local values went with the copies, or with the rows.
        std::size_t expected_values = c.project_copies + c.environment_copies;
        if (!c.project_row) expected_values = 1 + c.environments.size();  // nothing to remove
        EXPECT_EQ(values().size(), expected_values);
        if (c.project_row) {
            for (const auto& value : values())
                EXPECT_NE(value[1], kProject);
        }
    }
}

TEST_F(CacheTest, AFailedRemovalLeavesEveryRowAsItWas) {
    put(DocKind::project, kProject, project_doc(kProject, "Shop"), kWorkspace, 2, 1);
    put(DocKind::environment, kEnvA, env_doc(kEnvA, "A"), kWorkspace, 1, 0, kProject);
    // The dirty project forces copies of all its environments, and this document can't be parsed
    // to receive a new id. The removal therefore fails after the project was found to need
    // copying, and whatever had been written by then must be undone.
    put(DocKind::environment, kEnvB, "not json", kWorkspace, 1, 0, kProject);
    local_value("project", kProject, "p");
    local_value("environment", kEnvA, "a");
    const Rows projects = rows("projects");
    const Rows environments = rows("environments");
    const Rows local = values();

    SyncReport report;
    auto removed = with_app_state_db_b(host, DocKind::project, uuid(kProject), report);
    ASSERT_FALSE(removed.ok());
    EXPECT_EQ(removed.error().kind, CacheError::Kind::Sqlite);
    EXPECT_TRUE(cache_error_display(removed.error()).starts_with("local cache error: "))
        << cache_error_display(removed.error());
    // The report stays empty as well: a conflict recorded for a copy that was rolled back would
    // point to a row that does not exist.
    EXPECT_EQ(report, SyncReport{});
    EXPECT_EQ(rows("projects"), projects);
    EXPECT_EQ(rows("environments"), environments);
    EXPECT_EQ(values(), local);
}

TEST_F(CacheTest, GoneDocumentsAreCountedOrRecorded) {
    put(DocKind::environment, kEnvA, env_doc(kEnvA, "clean"), kWorkspace, 1, 0, kProject);
    put(DocKind::environment, kEnvB, env_doc(kEnvB, "dirty"), kWorkspace, 1, 1, kProject);
    SyncReport report;
    ASSERT_TRUE(with_app_state_db_b(host, DocKind::environment, uuid(kEnvA), report).ok());
    ASSERT_TRUE(with_app_state_db_b(host, DocKind::environment, uuid(kEnvB), report).ok());
    // A project without a row counts as removed: the server has nothing left of it either.
    ASSERT_TRUE(with_app_state_db_b(host, DocKind::project, uuid(kProject), report).ok());
    // The two are the clean environment and the project without a row. The dirty environment was
    // kept as a copy, so it counts as a conflict and not as removed.
    EXPECT_EQ(report.removed, 2u);
    ASSERT_EQ(report.conflicts.size(), 1u);
    EXPECT_EQ(report.conflicts[0].name, "dirty");

    // With a server copy, the reason given is recorded.
    put(DocKind::project, kProject, project_doc(kProject, "Shop"), kWorkspace, 2, 1);
    // The same report is passed on, so the new conflict is appended as the second entry after the
    // one for the environment.
    ASSERT_TRUE(with_app_state_db(host, DocKind::project, uuid(kProject),
                                  remote(kProject, 3, project_doc(kProject, "S")), ConflictReason::forbidden,
                                  report)
                    .ok());
    ASSERT_EQ(report.conflicts.size(), 2u);
    EXPECT_EQ(report.conflicts[1].reason, ConflictReason::forbidden);
}

TEST_F(CacheTest, MovedEnvironmentsTakeTheAnswerVersionOnlyWhenItIsTheNextOne) {
    struct Case {
        std::optional<int> local_version;
        std::int64_t answered;
        const char* stored;
    };
    // From version 4, the answer 5 is the next one and is taken. The answer 7 skips 5 and 6, and 4
    // is no step forward, so in both cases the row keeps 4. A row without a version has nothing to
    // compare with and takes the answer, 9.
    const Case cases[] = {{4, 5, "5"}, {4, 7, "4"}, {4, 4, "4"}, {std::nullopt, 9, "9"}};
    for (const Case& c : cases) {
        host.exec("DELETE FROM projects; DELETE FROM environments;");
        put(DocKind::project, kProject, project_doc(kProject, "P"), kWorkspace, 3, 0);
        put(DocKind::environment, kEnvA, env_doc(kEnvA, "A"), kWorkspace, c.local_version, 0, kProject);
        // Holds the environments as they were before the move, by id. The version rule compares
        // the server's answer with the versions in these rows.
        std::map<text::Uuid, CachedDocument> local;
        const ProjectWithEnvironments loaded =
            db_select_project_with_environments(host, uuid(kProject)).value();
        for (const CachedDocument& row : loaded.environments)
            local.emplace(row.id, row);
        // The server also answers for environment B, which has no row here. That must neither fail
        // the move nor create a row, as the comparison with a single environment shows.
        const std::vector<server::records::MovedDoc> moved{{uuid(kEnvA), c.answered}, {uuid(kEnvB), 2}};
        ASSERT_TRUE(with_app_state_db_e(host, uuid(kProject), uuid(kOtherWorkspace), 4,
                                        project_doc(kProject, "P"), moved, local)
                        .ok());
        EXPECT_EQ(rows("projects")[0],
                  (Rows::value_type{kProject, project_doc(kProject, "P"), kOtherWorkspace, "4", "0"}));
        // The workspace changes in every case, whether or not the version was taken, and the row
        // stays clean. In the message, -1 stands for a row without a version.
        EXPECT_EQ(rows("environments"), (Rows{{kEnvA, env_doc(kEnvA, "A"), kOtherWorkspace, c.stored, "0"}}))
            << "answered " << c.answered << " over " << (c.local_version ? *c.local_version : -1);
    }
}

TEST_F(CacheTest, LoadingASharedProjectForMovingNeedsARowInAWorkspace) {
    // The three steps go from no row, to a row without a workspace, to a shared one, so each error
    // is seen with just its own condition missing. A caller can tell a project that is absent from
    // one that is merely local.
    EXPECT_EQ(with_app_state_db_c(host, uuid(kProject)).error().kind, CacheError::Kind::NotFound);
    put(DocKind::project, kProject, project_doc(kProject, "P"), std::nullopt, std::nullopt, 1);
    EXPECT_EQ(with_app_state_db_c(host, uuid(kProject)).error().kind, CacheError::Kind::NotShared);
    host.exec(std::string("UPDATE projects SET workspace_id = '") + kWorkspace + "'");
    put(DocKind::environment, kEnvA, env_doc(kEnvA, "A"), kWorkspace, 1, 0, kProject);
    auto shared = with_app_state_db_c(host, uuid(kProject));
    ASSERT_TRUE(shared.ok());
    EXPECT_EQ(shared->environments.size(), 1u);
}

}  // namespace
}  // namespace quorvane::sync::cache
